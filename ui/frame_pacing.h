#pragma once

#include <algorithm>
#include <cmath>

namespace ui {

// The shortest time between two repaints of a window, in milliseconds, for
// a display refreshed `hertz` times a second (0 or 1 when the desktop does
// not know: 60 is assumed). A beat faster than the screen then costs a
// paint per frame, not one per tick.
inline int FrameMilliseconds(double hertz) {
  const double rate = hertz > 1 ? std::clamp(hertz, 24.0, 240.0) : 60.0;
  return static_cast<int>(std::floor(1000.0 / rate));
}

}  // namespace ui
