#pragma once

// A picture of the window as a person sees it, and how two such pictures are
// told apart: the one kept with the project and the one the program draws
// today. Fonts and anti-aliasing may move an edge by a pixel or shade it a
// little; anything more is a change in what the program draws.

#include <optional>
#include <string>
#include <vector>

namespace pictures {

struct Rgb {
  int r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;  // inclusive
  friend bool operator==(const Box&, const Box&) = default;
};
std::string Describe(const Box& box);

struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;  // row by row
  // The window's caption, as the desktop was told it. Fonts may draw it a
  // pixel this way or that, so its text is kept beside its pixels.
  std::string caption;

  Picture() = default;
  Picture(int w, int h, Rgb fill);
  Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
  void Set(int x, int y, Rgb colour) { pixels[static_cast<std::size_t>(y * width + x)] = colour; }
};

inline constexpr Rgb kLampRed{255, 0, 0};
inline constexpr Rgb kLampGreen{0, 128, 0};
inline constexpr Rgb kLampBlack{0, 0, 0};

// The lamps as the picture shows them: the box of the largest patch of
// each lamp colour, or nothing where it has none. After the first tick the
// left lamp is lit red and the right one dark; a few pixels of the lamps'
// colours elsewhere (the icon's, say) make smaller patches.
struct LitLamps {
  std::optional<Box> red, dark, green;
};
LitLamps FindLamps(const Picture& picture);
// Whether the picture shows the lamps as after the first tick.
bool ShowsFirstTick(const Picture& picture);

// How a pixel may differ. Fonts and anti-aliasing move an edge by a pixel
// or shade it: a pixel on an edge (its neighbours not all of its colour)
// matches where the other picture has a colour this close, channel by
// channel, at most this many pixels away. Elsewhere, where nothing is
// drawn but a face, the same place must have nearly the same colour.
inline constexpr int kShadeTolerance = 64;
inline constexpr int kShiftTolerance = 1;
inline constexpr int kFlatTolerance = 8;

// What differs between the kept picture and today's, in words; empty where
// they agree to within what fonts and anti-aliasing may vary. What it cannot
// see: a control moved by one pixel, or the slider's thumb a few positions
// off (the window tests check the slider's value and the controls' places).
std::vector<std::string> Differences(const Picture& kept, const Picture& today);

// What is wrong with `second`, today's picture after the second tick,
// against the kept picture (after the first): the right lamp must be lit
// green where the kept picture shows it dark, the left one dark where it
// shows it red. Empty where all is right.
std::vector<std::string> SecondTickDifferences(const Picture& kept, const Picture& second);
// Whether the picture shows the lamps as after the second tick: the right
// lamp lit green, the left one dark.
bool ShowsSecondTick(const Picture& picture);

}  // namespace pictures
