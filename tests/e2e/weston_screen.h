#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "tests/e2e/lamps.h"

struct wl_buffer;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_shm;
struct weston_screenshooter;

namespace e2e {

// Weston's output as it repaints it, read through its screenshot interface
// on one connection kept open: a reading is one request and a copy of the
// next repaint into memory shared with the test. Starting a screenshot
// client for each reading, and going through a PNG file, took tens of
// milliseconds quietly and over a period of the beat on a busy machine,
// which lost ticks between readings.
class WestonScreen {
 public:
  WestonScreen();  // on WAYLAND_DISPLAY; Error() says what failed
  ~WestonScreen();
  WestonScreen(const WestonScreen&) = delete;
  WestonScreen& operator=(const WestonScreen&) = delete;

  // Empty once the screen can be read.
  const std::string& Error() const { return error_; }
  // Copies the output's next repaint, waiting at most `limit` for it.
  bool Shoot(std::chrono::milliseconds limit);
  // A pixel of the last shot; magenta outside the output.
  Rgb PixelAt(int x, int y) const;

 private:
  bool Fail(const std::string& why);
  bool CreateBuffer();
  // Waits for the compositor to answer all asked so far, at most 5 s.
  bool Sync(const char* what);
  // Dispatches the compositor's events until `done`, at most `limit`.
  bool DispatchUntil(const bool& done, std::chrono::milliseconds limit, const char* what);

  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version);
  static void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
  static void Mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                   std::int32_t height, std::int32_t refresh);
  static void Done(void* data, weston_screenshooter*);

  std::string error_;
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_shm* shm_ = nullptr;
  wl_output* output_ = nullptr;
  weston_screenshooter* shooter_ = nullptr;
  wl_buffer* buffer_ = nullptr;
  int width_ = 0, height_ = 0;
  void* pixels_ = nullptr;
  std::size_t size_ = 0;
  bool shot_ = false;
};

}  // namespace e2e
