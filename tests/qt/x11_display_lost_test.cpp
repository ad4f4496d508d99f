// The X server lost while the program makes a call of the X library's own,
// the path the program's end-to-end test meets only now and then: it must
// still end with status 1 and one line. Needs an X server of its own
// (tests/e2e/with_desktop.sh): the program's connection to it is cut, not
// the server.

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#include "ui/platform.h"

// Last: its macros (None, Status, Bool) clash with names above.
#include <X11/Xlib.h>

namespace {

void CutTheConnectionAndCallTheXLibrary() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) {
    std::fputs("not on X11\n", stderr);
    std::_Exit(3);
  }
  Display* display = x11->display();
  shutdown(ConnectionNumber(display), SHUT_RDWR);
  // On this thread, before the toolkit's loop can notice it its own way.
  XSync(display, False);
  std::fputs("the X library returned from a lost connection\n", stderr);
  std::_Exit(4);
}

TEST(X11DisplayLost, TheXLibrarysPathEndsWithOneLine) {
  char name[] = "beat";
  char* argv[] = {name, nullptr};
  // The whole of what it says: the one line, after the toolkit's note on a
  // session with no runtime directory, which a bare test run may have.
  EXPECT_EXIT(ui::RunProgram(1, argv, "org.example.beat.test", CutTheConnectionAndCallTheXLibrary),
              ::testing::ExitedWithCode(1),
              "^(QStandardPaths: [^\n]*\n)?"
              "The X11 connection broke: the X server went away\n$");
}

}  // namespace
