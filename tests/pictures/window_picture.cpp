// Takes a picture of the program's window as a person sees it, frame and
// all, once the first tick has lit a lamp; writes it as a PNG file, or
// tells how it differs from a kept one.
//
//   window_picture --frame=window-manager|own --instance=NAME --out=PNG [--kept=PNG] COMMAND...
//
// The window is the program's, known by its WM_CLASS instance NAME (the
// program's name; under Wine the executable's), not by its title, which
// the picture records.
// --frame says who draws the frame: the X window manager (the picture is the
// window with the frame it put around it), or the program's own desktop
// (Wine's, which draws it inside the window's X window). With --kept, the
// picture taken is still written to --out, to be looked at; the exit status
// is 1 where the two differ by more than fonts and anti-aliasing may.
// Every wait has a bound, and the program is ended before the tool ends.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/child_process.h"
#include "tests/e2e/temporary_folder.h"
#include "tests/e2e/x_display.h"
#include "tests/pictures/picture.h"
#include "tests/pictures/png_file.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

pictures::Picture FromCapture(const e2e::Capture& capture) {
  pictures::Picture picture(capture.Width(), capture.Height(), {});
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const e2e::Rgb c = capture.At(x, y);
      picture.Set(x, y, {c.r, c.g, c.b});
    }
  }
  return picture;
}

// Where the window and its frame stand on the screen, or nothing once the
// window manager has not framed it within a few seconds.
std::optional<e2e::Rect> FramedArea(e2e::XDisplay& x, Window window, bool windowManagerFrame) {
  const auto end = Clock::now() + 10s;
  while (Clock::now() < end) {
    const e2e::Rect client = x.ClientRect(window);
    if (!windowManagerFrame) return client;
    const e2e::Rect frame = x.FrameExtents(window);  // left, top, right, bottom
    if (frame.y > 0) {
      return e2e::Rect{client.x - frame.x, client.y - frame.y, client.width + frame.x + frame.width,
                       client.height + frame.y + frame.height};
    }
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

// The window as it shows once `shows` holds (the first tick has lit the
// left lamp, say) and two readings in a row agree (nothing is being
// painted). `lit` says whether it did within the bound; the picture is the
// last reading anyway.
pictures::Picture TakeLit(e2e::XDisplay& x, const e2e::Rect& area,
                          bool (*shows)(const pictures::Picture&), bool& lit) {
  std::optional<pictures::Picture> last;
  pictures::Picture now;
  const auto end = Clock::now() + 20s;
  lit = false;
  while (Clock::now() < end) {
    now = FromCapture(x.CaptureScreen(area));
    if (shows(now)) {
      if (last && last->pixels == now.pixels) {
        lit = true;
        break;
      }
      last = now;
    } else {
      last.reset();
    }
    std::this_thread::sleep_for(30ms);
  }
  return now;
}

int Fail(const std::string& why, const e2e::ChildProcess& program) {
  std::fprintf(stderr, "window_picture: %s; the program's output:\n%s\n", why.c_str(),
               program.Output().c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string frame, instance, out, kept;
  int first = 1;
  for (; first < argc; ++first) {
    const std::string arg = argv[first];
    if (arg.rfind("--frame=", 0) == 0) {
      frame = arg.substr(8);
    } else if (arg.rfind("--instance=", 0) == 0) {
      instance = arg.substr(11);
    } else if (arg.rfind("--out=", 0) == 0) {
      out = arg.substr(6);
    } else if (arg.rfind("--kept=", 0) == 0) {
      kept = arg.substr(7);
    } else {
      break;
    }
  }
  if ((frame != "window-manager" && frame != "own") || instance.empty() || out.empty() ||
      first == argc) {
    std::fprintf(stderr,
                 "usage: %s --frame=window-manager|own --instance=NAME --out=PNG [--kept=PNG] "
                 "COMMAND...\n",
                 argv[0]);
    return 2;
  }
  std::optional<pictures::Picture> keptPicture;
  if (!kept.empty() && !(keptPicture = pictures::ReadPng(kept))) {
    std::fprintf(stderr, "window_picture: cannot read the kept picture %s\n", kept.c_str());
    return 2;
  }

  // The program's look as the desktop gives it by default: none of the
  // caller's settings of the toolkit, its theme or its fonts.
  const e2e::TemporaryFolder temporary("window-picture");
  const std::filesystem::path& home = temporary.Path();
  const std::map<std::string, std::string> pinned = {
      {"HOME", home.string()},
      {"XDG_CONFIG_HOME", (home / "config").string()},
      {"FONTCONFIG_FILE", ""},
      {"QT_STYLE_OVERRIDE", ""},
      {"QT_SCALE_FACTOR", ""},
      {"QT_SCREEN_SCALE_FACTORS", ""},
      {"QT_FONT_DPI", ""},
      {"QT_QPA_PLATFORMTHEME", ""},
      {"QT_AUTO_SCREEN_SCALE_FACTOR", ""},
      {"XDG_CURRENT_DESKTOP", ""}};
  e2e::XDisplay x;
  e2e::ChildProcess program(std::vector<std::string>(argv + first, argv + argc), pinned);
  const Window window = x.WaitForWindowOfInstance(instance, 60s);
  if (!window) return Fail("no window of " + instance + " appeared within 60 s", program);
  const bool windowManagerFrame = frame == "window-manager";
  // The window manager draws an active window's frame in other colours:
  // the picture shows it active, as a person who just opened it sees it.
  if (windowManagerFrame) x.Activate(window);
  const auto area = FramedArea(x, window, windowManagerFrame);
  if (!area) return Fail("the window manager gave the window no frame within 10 s", program);
  bool lit = false;
  pictures::Picture picture = TakeLit(x, *area, pictures::ShowsFirstTick, lit);
  picture.caption = x.Title(window);
  // The next state too, to see the right lamp lit, which the picture does
  // not show.
  bool litAgain = false;
  const pictures::Picture second =
      lit && keptPicture ? TakeLit(x, *area, pictures::ShowsSecondTick, litAgain) : picture;
  if (windowManagerFrame) {
    x.RequestClose(window);
    program.WaitForExit(10s);
  }
  if (!pictures::WritePng(picture, out)) {
    std::fprintf(stderr, "window_picture: cannot write %s\n", out.c_str());
    return 2;
  }
  if (!lit) {
    return Fail("the window did not show its first tick within 20 s (what it showed: " + out + ")",
                program);
  }
  if (!keptPicture) return 0;

  auto differences = pictures::Differences(*keptPicture, picture);
  if (differences.empty()) differences = pictures::SecondTickDifferences(*keptPicture, second);
  if (differences.empty()) {
    std::printf("%s is what the program draws today\n", kept.c_str());
    return 0;
  }
  std::fprintf(stderr, "%s is not what the program draws today (today's picture: %s):\n",
               kept.c_str(), out.c_str());
  for (const auto& difference : differences) std::fprintf(stderr, "  %s\n", difference.c_str());
  std::fprintf(stderr,
               "Make the pictures again with scripts/screenshots, look at them, and commit "
               "them with the change.\n");
  return 1;
}
