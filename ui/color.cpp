/*
 * Turns a colour into words by looking it up in a small table, falling back to its hex digits.
 */
#include "ui/color.h"

#include <array>
#include <cstdio>
#include <utility>

namespace ui {

std::string ColorName(TColor color) {
  constexpr std::array<std::pair<TColor, const char*>, 10> kNames{{{clBlack, "black"},
                                                                   {clMaroon, "maroon"},
                                                                   {clGreen, "green"},
                                                                   {clNavy, "navy"},
                                                                   {clGray, "gray"},
                                                                   {clRed, "red"},
                                                                   {clLime, "lime"},
                                                                   {clYellow, "yellow"},
                                                                   {clBlue, "blue"},
                                                                   {clWhite, "white"}}};
  for (const auto& [named, name] : kNames) {
    // The whole value is compared, flag bit included, so a system colour matches no entry.
    if (named == color) return name;
  }
  // Seven characters and the terminating null. Each channel is masked to 0..255, so two digits
  // suffice: 0x00A5FF, stored blue first, comes out as #ffa500.
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x", RedOf(color), GreenOf(color), BlueOf(color));
  return hex;
}

}  // namespace ui
