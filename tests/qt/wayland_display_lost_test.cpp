// A lost Wayland connection is heard by the toolkit on two threads at once,
// each of which prints its line and then ends the process: the user must
// read the line once, and every other message as before.

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "ui/qt/qt_wayland_loss.h"

namespace {

// A slow terminal: a line takes a while to be out, long enough for the
// other thread to end the process first if nothing holds it back.
void PrintSlowly(QtMsgType, const QMessageLogContext&, const QString& message) {
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::fprintf(stderr, "%s\n", qPrintable(message));
}

// As the toolkit's threads do: each says the loss, then ends the process.
void TwoThreadsHearTheLoss() {
  qInstallMessageHandler(PrintSlowly);
  ui::qt::SayOnceThatTheWaylandConnectionBroke();
  std::barrier bothHeard(2);
  auto hear = [&] {
    qWarning("another note");
    bothHeard.arrive_and_wait();
    qWarning("The Wayland connection broke. Did the Wayland compositor die?");
    std::_Exit(1);
  };
  std::thread other(hear);
  hear();
}

TEST(WaylandDisplayLost, TwoThreadsSayTheLossInOneLine) {
  EXPECT_EXIT(TwoThreadsHearTheLoss(), ::testing::ExitedWithCode(1),
              "^another note\nanother note\n"
              "The Wayland connection broke. Did the Wayland compositor die\\?\n$");
}

}  // namespace
