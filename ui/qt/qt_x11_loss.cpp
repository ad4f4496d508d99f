#include "ui/qt/qt_x11_loss.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace ui::qt {

namespace {

// The X library ends the process if this returns, so it ends it here, as
// the toolkit's own path does.
[[noreturn]] int SayTheXServerWentAway(Display*) {
  std::fputs("The X11 connection broke: the X server went away\n", stderr);
  std::exit(1);
}

}  // namespace

void EndInOneLineWhenTheXServerGoes() { XSetIOErrorHandler(SayTheXServerWentAway); }

}  // namespace ui::qt
