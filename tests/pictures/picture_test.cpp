// How a kept picture of the window is told from today's: what fonts and
// anti-aliasing may vary passes, a change in what the program draws fails.

#include "tests/pictures/picture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using pictures::Picture;
using pictures::Rgb;

constexpr Rgb kFace{212, 208, 200};
constexpr Rgb kInk{20, 20, 20};

// Fills each pixel whose centre lies within the circle inscribed in the square. With 16, 30 and 65
// the centre is 48.5, 62.5 and the disc spans columns 16 to 80 and rows 30 to 94. Nothing is
// clipped, so the square must lie inside the picture.
void Disc(Picture& p, int left, int top, int size, Rgb fill) {
  const double r = size / 2.0, cx = left + r, cy = top + r;
  for (int y = top; y < top + size; ++y) {
    for (int x = left; x < left + size; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      if (dx * dx + dy * dy <= r * r) p.Set(x, y, fill);
    }
  }
}

void Block(Picture& p, int left, int top, int w, int h, Rgb fill) {
  for (int y = top; y < top + h; ++y) {
    for (int x = left; x < left + w; ++x) p.Set(x, y, fill);
  }
}

// A window after its first tick: the left lamp red in a black outline, the
// right one dark, and a caption's worth of text.
Picture Window() {
  Picture p(200, 150, kFace);
  p.caption = "super :)";
  Disc(p, 16, 30, 65, pictures::kLampBlack);
  // One pixel further in and two less in size keeps the centre at 48.5, 62.5, so a thin black ring
  // stays round the red.
  Disc(p, 17, 31, 63, pictures::kLampRed);
  Disc(p, 120, 30, 65, pictures::kLampBlack);
  Block(p, 10, 8, 2, 9, kInk);   // a glyph's stem
  Block(p, 14, 12, 5, 2, kInk);  // and another's bar
  return p;
}

// One change made to today's window. Only the first difference is searched for `said`, so a case
// also fixes which difference is told first.
struct Case {
  const char* what;
  std::function<void(Picture&)> change;
  const char* said;  // a word of the difference told, or nothing where none
};

TEST(Pictures, TellsChangesInWhatIsDrawnFromWhatFontsMayVary) {
  const Case cases[] = {
      {"the same picture", [](Picture&) {}, nullptr},
      {"an edge shaded differently",
       [](Picture& p) {
         p.Set(10, 8, {70, 70, 70});
       },
       nullptr},
      {"a stem a pixel to the right",
       [](Picture& p) {
         // Erased before it is redrawn: the old stem covers columns 10 and 11, the new one 11 and
         // 12, so the other order would wipe column 11.
         Block(p, 10, 8, 2, 9, kFace);
         Block(p, 11, 8, 2, 9, kInk);
       },
       nullptr},
      {"a stem shaded differently along its whole length",
       [](Picture& p) {
         Block(p, 10, 8, 2, 9, {60, 60, 60});
       },
       nullptr},
      {"the face a shade lighter",
       [](Picture& p) {
         // 20 on each channel is past the 8 allowed on flat ground, though an edge may differ by
         // as much as 64.
         for (Rgb& c : p.pixels) {
           if (c == kFace) c = {kFace.r + 20, kFace.g + 20, kFace.b + 20};
         }
       },
       "pixels differ"},
      {"a lamp moved by a pixel",
       [](Picture& p) {
         // One pixel is within what an edge may shift, so this case demands that a lamp's place be
         // held more strictly than that.
         Disc(p, 120, 30, 65, kFace);
         Disc(p, 121, 30, 65, pictures::kLampBlack);
       },
       "the dark lamp"},
      {"the lit lamp drawn green", [](Picture& p) { Disc(p, 17, 31, 63, pictures::kLampGreen); },
       "the lit (red) lamp"},
      {"a glyph of the caption changed", [](Picture& p) { Block(p, 24, 9, 3, 4, kInk); },
       "pixels differ"},
      {"a glyph gone", [](Picture& p) { Block(p, 14, 12, 5, 2, kFace); }, "pixels differ"},
      {"another caption", [](Picture& p) { p.caption = "super :("; }, "the caption"},
      {"a window of another size",
       [](Picture& p) {
         p = Picture(201, 150, kFace);
         p.caption = "super :)";
       },
       "201 x 150"},
  };
  for (const Case& c : cases) {
    Picture today = Window();
    c.change(today);
    const auto said = pictures::Differences(Window(), today);
    if (!c.said) {
      // The message is built only when the check fails, so front() is not called on an empty list.
      EXPECT_TRUE(said.empty()) << c.what << ": " << said.front();
      continue;
    }
    ASSERT_FALSE(said.empty()) << c.what;
    EXPECT_NE(said.front().find(c.said), std::string::npos) << c.what << ": " << said.front();
  }
}

TEST(Pictures, TheSecondTickLightsTheRightLampGreenWhereTheKeptPictureHasIt) {
  // Blackens the left lamp, red and all, then lights the right one. `left` is where the right
  // outline is taken to start: 120 puts the colour in columns 121 to 183, 121 puts it a pixel off.
  const auto second = [](int left, Rgb colour) {
    Picture p = Window();
    Disc(p, 16, 30, 65, pictures::kLampBlack);
    Disc(p, left + 1, 31, 63, colour);
    return p;
  };
  EXPECT_TRUE(pictures::SecondTickDifferences(Window(), second(120, pictures::kLampGreen)).empty());
  EXPECT_FALSE(pictures::SecondTickDifferences(Window(), second(121, pictures::kLampGreen)).empty())
      << "the green lamp a pixel off";
  EXPECT_FALSE(pictures::SecondTickDifferences(Window(), second(120, {0, 255, 0})).empty())
      << "lit another green";
  EXPECT_FALSE(pictures::SecondTickDifferences(Window(), Window()).empty()) << "still the first";
}

TEST(Pictures, ShowsTheFirstTickOnlyWithTheLeftLampLitAlone) {
  EXPECT_TRUE(pictures::ShowsFirstTick(Window()));
  Picture dark = Window();
  // The outline is already black, so filling the inside leaves a black disc on each side and no
  // red.
  Disc(dark, 17, 31, 63, pictures::kLampBlack);
  EXPECT_FALSE(pictures::ShowsFirstTick(dark)) << "both lamps dark: before the first tick";
  Picture right = Window();
  Disc(right, 17, 31, 63, pictures::kLampBlack);
  Disc(right, 121, 31, 63, pictures::kLampGreen);
  EXPECT_FALSE(pictures::ShowsFirstTick(right)) << "the right lamp lit";
}

}  // namespace
