#pragma once

#include <functional>
#include <string>

#include "ui/color.h"

namespace ui {

// Fill of a shape. Tells its owner (through OnChange) when it changes.
class TBrush {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor color);

  std::function<void()> OnChange;

 private:
  TColor color_ = clWhite;
};

// Outline of a shape: solid, `Width` pixels.
class TPen {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  int Width() const { return width_; }
  void SetWidth(int width);

  std::function<void()> OnChange;

 private:
  void Changed();

  TColor color_ = clBlack;
  int width_ = 1;
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };

inline constexpr int ANSI_CHARSET = 0;
inline constexpr int DEFAULT_CHARSET = 1;
inline constexpr int SYMBOL_CHARSET = 2;

// A font as stored: a negative height is the character height in pixels.
struct TFont {
  int Charset = DEFAULT_CHARSET;
  TColor Color = clWindowText;
  int Height = -11;
  std::string Name = "MS Sans Serif";
  unsigned Style = 0;  // bit (1 << TFontStyle) per style
};

}  // namespace ui
