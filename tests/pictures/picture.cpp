/*
 * Compares a kept picture of a window showing two lamps with one taken today, and returns the
 * differences as sentences, an empty list meaning none. Lamps are found as the largest patch of
 * their exact colour, and their places are compared without tolerance. The other pixels are
 * matched in both directions, loosely at edges and more strictly in place on flat areas. A picture
 * after the second tick is checked only by its lamps, against where the kept picture has them.
 */
#include "tests/pictures/picture.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace pictures {

namespace {

// Boxes include both ends: a first pixel at (5, 7) gives 5..5 and 7..7, and adding (3, 9) gives
// 3..5 and 7..9. A width is therefore right - left + 1.
Box Grow(std::optional<Box> box, int x, int y) {
  if (!box) return {x, y, x, y};
  return {std::min(box->left, x), std::min(box->top, y), std::max(box->right, x),
          std::max(box->bottom, y)};
}

bool Close(const Rgb& a, const Rgb& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// Whether `picture` has a colour close to `colour` near (x, y).
bool HasNear(const Picture& picture, int x, int y, const Rgb& colour) {
  for (int dy = -kShiftTolerance; dy <= kShiftTolerance; ++dy) {
    for (int dx = -kShiftTolerance; dx <= kShiftTolerance; ++dx) {
      const int px = x + dx, py = y + dy;
      if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) continue;
      if (Close(picture.At(px, py), colour, kShadeTolerance)) return true;
    }
  }
  return false;
}

// Whether (x, y) lies on an edge of `picture`: a neighbour has another colour.
bool OnEdge(const Picture& picture, int x, int y) {
  // Any difference in shade counts, so the pixels on both sides of a boundary are edges, as are
  // those of smoothed text. The picture's own border is not an edge in itself.
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int px = x + dx, py = y + dy;
      if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) continue;
      if (!(picture.At(px, py) == picture.At(x, y))) return true;
    }
  }
  return false;
}

// The pixels of `from` that `to` has nothing like: near by for an edge's,
// at the same place for the rest.
std::optional<Box> Unmatched(const Picture& from, const Picture& to, int& count) {
  std::optional<Box> box;
  for (int y = 0; y < from.height; ++y) {
    for (int x = 0; x < from.width; ++x) {
      // `to` must be as large as `from`, since flat pixels are read at the same place; Differences
      // checks the sizes first. `count` is added to and not reset, so two calls can share it.
      const bool matched = OnEdge(from, x, y) ? HasNear(to, x, y, from.At(x, y))
                                              : Close(to.At(x, y), from.At(x, y), kFlatTolerance);
      if (matched) continue;
      ++count;
      box = Grow(box, x, y);
    }
  }
  return box;
}

// The box of the largest patch of `colour`, its pixels joined side by side.
std::optional<Box> LargestPatch(const Picture& picture, const Rgb& colour) {
  std::vector<char> seen(picture.pixels.size(), 0);
  std::optional<Box> best;
  std::size_t bestSize = 0;
  std::vector<int> stack;
  for (int start = 0; start < static_cast<int>(picture.pixels.size()); ++start) {
    if (seen[static_cast<std::size_t>(start)] ||
        !(picture.pixels[static_cast<std::size_t>(start)] == colour)) {
      continue;
    }
    std::optional<Box> box;
    std::size_t size = 0;
    stack.assign(1, start);
    // Marked when pushed, not when popped, so that no pixel enters the stack twice and `size`
    // stays true.
    seen[static_cast<std::size_t>(start)] = 1;
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      // Pixels lie row by row: in a picture 10 wide, index 23 is x 3, y 2.
      const int x = at % picture.width, y = at / picture.width;
      box = Grow(box, x, y);
      ++size;
      const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& [nx, ny] : next) {
        if (nx < 0 || ny < 0 || nx >= picture.width || ny >= picture.height) continue;
        const int n = ny * picture.width + nx;
        if (seen[static_cast<std::size_t>(n)] || !(picture.At(nx, ny) == colour)) continue;
        seen[static_cast<std::size_t>(n)] = 1;
        stack.push_back(n);
      }
    }
    // On a tie the patch met first, from the top row down, is kept.
    if (size > bestSize) {
      bestSize = size;
      best = box;
    }
  }
  return best;
}

std::string Describe(const std::optional<Box>& box) { return box ? Describe(*box) : "nowhere"; }

void CompareLamp(const char* what, const std::optional<Box>& kept, const std::optional<Box>& today,
                 std::vector<std::string>& out) {
  // Two missing lamps are equal and add nothing; one missing is described as "nowhere".
  if (kept == today) return;
  out.push_back(std::string(what) + " stands " + Describe(kept) + " in the kept picture, " +
                Describe(today) + " today");
}

}  // namespace

std::string Describe(const Box& box) {
  return "at " + std::to_string(box.left) + ".." + std::to_string(box.right) + " across, " +
         std::to_string(box.top) + ".." + std::to_string(box.bottom) + " down";
}

// The product is taken as int, and LargestPatch indexes with int as well, so w * h must fit one.
Picture::Picture(int w, int h, Rgb fill)
    : width(w), height(h), pixels(static_cast<std::size_t>(w * h), fill) {}

// The whole picture is searched, caption and frame included, so a colour may turn up as a small
// patch that is no lamp. Callers that need a lamp must check the size.
LitLamps FindLamps(const Picture& picture) {
  return {LargestPatch(picture, kLampRed), LargestPatch(picture, kLampBlack),
          LargestPatch(picture, kLampGreen)};
}

bool ShowsFirstTick(const Picture& picture) {
  const LitLamps lamps = FindLamps(picture);
  // A lamp is a disc some tens of pixels wide; a few red pixels are not one.
  const auto disc = [](const std::optional<Box>& box) {
    return box && box->right - box->left >= 20 && box->bottom - box->top >= 20;
  };
  // The size test subtracts inclusive ends, so a disc is at least 21 pixels each way: 10..30
  // passes, 10..29 does not. It also proves the boxes are set before they are dereferenced. Stray
  // green below that size is allowed.
  return disc(lamps.red) && disc(lamps.dark) && !disc(lamps.green) &&
         lamps.dark->left > lamps.red->right;
}

std::vector<std::string> Differences(const Picture& kept, const Picture& today) {
  if (kept.width != today.width || kept.height != today.height) {
    return {"the window with its frame is " + std::to_string(kept.width) + " x " +
            std::to_string(kept.height) + " pixels in the kept picture, " +
            std::to_string(today.width) + " x " + std::to_string(today.height) + " today"};
  }
  std::vector<std::string> out;
  if (kept.caption != today.caption) {
    out.push_back("the caption is \"" + kept.caption + "\" in the kept picture, \"" +
                  today.caption + "\" today");
  }
  const LitLamps keptLamps = FindLamps(kept), todayLamps = FindLamps(today);
  // Compared apart from the pixels, because a lamp moved by no more than the shift tolerance could
  // pass as matched there.
  CompareLamp("the lit (red) lamp", keptLamps.red, todayLamps.red, out);
  CompareLamp("the dark lamp", keptLamps.dark, todayLamps.dark, out);
  int count = 0;
  std::optional<Box> box = Unmatched(kept, today, count);
  // The second direction catches what the first lets through: a red dot drawn today beside a white
  // edge goes unseen from the kept side, as white is still near by, but its red has no match in
  // the kept picture. Two corners of the other box are enough to join them: 5..10 and 2..8 across
  // give 2..10.
  if (const auto other = Unmatched(today, kept, count)) {
    box = Grow(Grow(box, other->left, other->top), other->right, other->bottom);
  }
  // A count above zero means some pixel was boxed, so `box` is set. Both directions add up: a
  // block of 100 pixels in a wholly new colour can be reported as 200.
  if (count > 0) {
    out.push_back(std::to_string(count) +
                  " pixels differ by more than fonts and anti-aliasing may, " + Describe(*box));
  }
  return out;
}

bool ShowsSecondTick(const Picture& picture) {
  const LitLamps lamps = FindLamps(picture);
  const auto disc = [](const std::optional<Box>& box) {
    return box && box->right - box->left >= 20 && box->bottom - box->top >= 20;
  };
  // The reverse of the first tick: the dark lamp now stands wholly to the left of the lit one.
  return disc(lamps.green) && disc(lamps.dark) && !disc(lamps.red) &&
         lamps.dark->right < lamps.green->left;
}

std::vector<std::string> SecondTickDifferences(const Picture& kept, const Picture& second) {
  // This must come first, as it guarantees the green box dereferenced below.
  if (!ShowsSecondTick(second)) {
    return {"after the second tick the right lamp is not lit green alone"};
  }
  const LitLamps before = FindLamps(kept), after = FindLamps(second);
  if (!before.red || !before.dark) return {"the kept picture shows no lamps after the first tick"};
  // Lit, a lamp's colour fills it inside its outline: the green disc is the
  // red one's size, in the middle of where the kept picture has the right
  // lamp dark, outline and all.
  const Box& green = *after.green;
  const Box& red = *before.red;
  const Box& dark = *before.dark;
  const bool sameSize = green.right - green.left == red.right - red.left &&
                        green.bottom - green.top == red.bottom - red.top;
  // Sums of the ends are compared, not halves, so that rounding hides nothing: 41..61 and 40..63
  // add up to 102 and 103, though both halve to 51 in whole numbers. Green at 42..61 would be
  // centred.
  const bool centred = green.left + green.right == dark.left + dark.right &&
                       green.top + green.bottom == dark.top + dark.bottom;
  if (sameSize && centred) return {};
  return {"after the second tick the green lamp stands " + Describe(green) +
          ", not as the kept picture's lamps say (red " + Describe(red) + ", the right lamp " +
          Describe(dark) + ")"};
}

}  // namespace pictures
