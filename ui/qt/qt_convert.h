#pragma once

#include <QColor>
#include <QFont>

#include "ui/desktop.h"

namespace ui::qt {

inline QColor ToQColor(TColor color) { return QColor(RedOf(color), GreenOf(color), BlueOf(color)); }

inline TColor FromQColor(const QColor& color) {
  return MakeColor(color.red(), color.green(), color.blue());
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
