#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>
#include <optional>

#include "ui/desktop.h"

namespace ui::qt {

inline QColor ToQColor(TColor color) { return QColor(RedOf(color), GreenOf(color), BlueOf(color)); }

inline TColor FromQColor(const QColor& color) {
  return MakeColor(color.red(), color.green(), color.blue());
}

// The application palette's role that stands for a system colour, or
// nothing for one it has no role for (or a real colour).
inline std::optional<QPalette::ColorRole> SystemRole(TColor color) {
  if (!IsSystemColor(color)) return std::nullopt;
  if (SystemColorIndex(color) == SystemColorIndex(clBtnFace)) return QPalette::Button;
  if (SystemColorIndex(color) == SystemColorIndex(clWindowText)) return QPalette::WindowText;
  return std::nullopt;
}

// Shows `widget`'s face (`role` Window) or text (WindowText) in `color`. A
// system colour is taken through the application palette's role for it,
// never fixed on the widget, so that it follows the desktop's theme while
// the program runs; a real colour is fixed.
inline void ApplyColor(QWidget& widget, QPalette::ColorRole role, TColor color) {
  if (IsSystemColor(color)) {
    const auto system = SystemRole(color);
    if (system && role == QPalette::Window) widget.setBackgroundRole(*system);
    if (system && role != QPalette::Window) widget.setForegroundRole(*system);
    return;  // one without a role keeps the palette's own
  }
  // The role too: a child inherits its parent's roles, and a face given
  // the button role would leave a label's text in the button's.
  QPalette palette = widget.palette();
  palette.setColor(role, ToQColor(color));
  widget.setPalette(palette);
  if (role == QPalette::Window) {
    widget.setBackgroundRole(role);
  } else {
    widget.setForegroundRole(role);
  }
}

// A stored font: a negative height is the character height in pixels, a
// positive one the cell height, which Qt does not distinguish; 0 asks for
// the usual 11 pixels.
inline QFont ToQFont(const FontSpec& spec) {
  QFont font(QString::fromStdString(spec.name));
  font.setPixelSize(spec.height < 0 ? -spec.height : (spec.height > 0 ? spec.height : 11));
  const auto has = [&spec](FontStyle style) {
    return (spec.styles & static_cast<unsigned>(style)) != 0;
  };
  font.setBold(has(FontStyle::Bold));
  font.setItalic(has(FontStyle::Italic));
  font.setUnderline(has(FontStyle::Underline));
  font.setStrikeOut(has(FontStyle::StrikeOut));
  return font;
}

}  // namespace ui::qt
