/*
 * Takes screenshots of a compositor's output over one Wayland connection and lets single pixels be
 * read from them. The constructor binds the needed globals, learns the output's size from its mode
 * event and sets up one buffer backed by mapped memory. Shoot then has the compositor fill that
 * buffer, and PixelAt reads the same memory, so each shot overwrites the last. The listener
 * callbacks run inside DispatchUntil, on the caller's thread, and hand over their results through
 * members. The first failure is kept in error_, after which Shoot refuses to ask again.
 */
#include "tests/e2e/weston_screen.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "weston-screenshooter-client-protocol.h"

namespace e2e {

// Runs once for each global announced. The null checks keep the first of each kind, so a second
// output is ignored and nothing bound is overwritten and leaked.
void WestonScreen::Global(void* data, wl_registry* registry, std::uint32_t name,
                          const char* interface, std::uint32_t) {
  auto* self = static_cast<WestonScreen*>(data);
  const std::string_view bound = interface;
  if (bound == wl_shm_interface.name && !self->shm_) {
    self->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (bound == wl_output_interface.name && !self->output_) {
    // The headless back end has the one output.
    self->output_ =
        static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
    static const wl_output_listener listener = {
        [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
           const char*, const char*, std::int32_t) {},
        WestonScreen::Mode,
        nullptr,
        nullptr,
        nullptr,
        nullptr};  // a version 1 output
    // Attached right after the bind, before any further dispatch, so the output's first mode event
    // cannot be missed.
    wl_output_add_listener(self->output_, &listener, self);
  } else if (bound == weston_screenshooter_interface.name && !self->shooter_) {
    self->shooter_ = static_cast<weston_screenshooter*>(
        wl_registry_bind(registry, name, &weston_screenshooter_interface, 1));
    static const weston_screenshooter_listener listener = {WestonScreen::Done};
    weston_screenshooter_add_listener(self->shooter_, &listener, self);
  }
}

void WestonScreen::Mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                        std::int32_t height, std::int32_t) {
  // An output may also list modes it is not using; their sizes would give the buffer the wrong
  // shape.
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  auto* self = static_cast<WestonScreen*>(data);
  self->width_ = width;
  self->height_ = height;
}

void WestonScreen::Done(void* data, weston_screenshooter*) {
  static_cast<WestonScreen*>(data)->shot_ = true;
}

WestonScreen::WestonScreen() {
  display_ = wl_display_connect(nullptr);
  if (!display_) {
    Fail("cannot connect to the Wayland display");
    return;
  }
  registry_ = wl_display_get_registry(display_);
  static const wl_registry_listener listener = {Global, GlobalRemove};
  // Global sends its bind requests while the first Sync dispatches, so the output's answer to them
  // is certain to be in only after a second round trip. The listener is static because libwayland
  // keeps the pointer, not a copy.
  wl_registry_add_listener(registry_, &listener, this);
  // The globals, then the output's mode.
  if (!Sync("the compositor's globals") || !Sync("the output's mode")) return;
  if (!shooter_) {
    Fail("the compositor offers no screenshots (is its debug protocol on?)");
  } else if (!shm_ || !output_ || width_ <= 0 || height_ <= 0) {
    Fail("the compositor offers no shared memory or no output with a mode");
  } else {
    CreateBuffer();
  }
}

WestonScreen::~WestonScreen() {
  // The proxies go before the connection they belong to, which must be closed last.
  if (buffer_) wl_buffer_destroy(buffer_);
  if (pixels_) munmap(pixels_, size_);
  if (shooter_) weston_screenshooter_destroy(shooter_);
  if (output_) wl_output_destroy(output_);
  if (shm_) wl_shm_destroy(shm_);
  if (registry_) wl_registry_destroy(registry_);
  if (display_) wl_display_disconnect(display_);
}

// Keeps the earliest reason, as later failures tend to follow from it. Returning false lets
// callers write "return Fail(...)".
bool WestonScreen::Fail(const std::string& why) {
  if (error_.empty()) error_ = why;
  return false;
}

bool WestonScreen::CreateBuffer() {
  // Four bytes a pixel with no padding between rows: 1024 by 640 gives a stride of 4096 and a size
  // of 2621440 bytes.
  const int stride = width_ * 4;
  size_ = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height_);
  const int fd = memfd_create("weston-screen", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(size_)) != 0) {
    if (fd >= 0) close(fd);
    return Fail(std::string("no shared memory for a shot: ") + std::strerror(errno));
  }
  void* mapped = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) {
    close(fd);
    return Fail(std::string("cannot map a shot's memory: ") + std::strerror(errno));
  }
  pixels_ = mapped;
  wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(size_));
  buffer_ = wl_shm_pool_create_buffer(pool, 0, width_, height_, stride, WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's memory alive, so the pool's own handle can go at once.
  wl_shm_pool_destroy(pool);
  close(fd);  // the pool keeps its own
  return true;
}

bool WestonScreen::Shoot(std::chrono::milliseconds limit) {
  if (!error_.empty()) return false;
  // Cleared before the request, since Done sets it during the dispatch below; a flag left from the
  // previous shot would end the wait immediately.
  shot_ = false;
  weston_screenshooter_take_shot(shooter_, output_, buffer_);
  return DispatchUntil(shot_, limit, "a shot");
}

bool WestonScreen::Sync(const char* what) {
  bool synced = false;
  wl_callback* callback = wl_display_sync(display_);
  static const wl_callback_listener listener = {
      [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
  wl_callback_add_listener(callback, &listener, &synced);
  const bool done = DispatchUntil(synced, std::chrono::seconds(5), what);
  // The listener writes to a local variable, so the callback must be gone before this returns,
  // even after a timeout.
  wl_callback_destroy(callback);
  return done;
}

// `done` is a reference because the listeners run by this loop change it while it waits.
bool WestonScreen::DispatchUntil(const bool& done, std::chrono::milliseconds limit,
                                 const char* what) {
  const auto end = std::chrono::steady_clock::now() + limit;
  const auto broken = [this] {
    return Fail("the connection to the compositor failed: " +
                std::string(std::strerror(wl_display_get_error(display_))));
  };
  while (!done) {
    // Preparing to read is refused while events are queued, so those are dispatched first. Once it
    // succeeds, it must be matched by a read or a cancel, hence the cancels on the ways out below.
    while (wl_display_prepare_read(display_) != 0) {
      if (wl_display_dispatch_pending(display_) < 0) return broken();
    }
    // What is left unsent (a full socket) goes once the socket can take it.
    const bool unsent = wl_display_flush(display_) < 0;
    if (unsent && errno != EAGAIN) {
      wl_display_cancel_read(display_);
      return broken();
    }
    // Rounded up so that a last 0.4 ms waits 1 ms rather than counting as a timeout early.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd ready{wl_display_get_fd(display_), static_cast<short>(POLLIN | (unsent ? POLLOUT : 0)),
                 0};
    const int polled = left.count() > 0 ? poll(&ready, 1, static_cast<int>(left.count())) : 0;
    // A signal does not extend the limit: the next round works out the time left from the same
    // `end`.
    if (polled < 0 && errno == EINTR) {
      wl_display_cancel_read(display_);
      continue;
    }
    if (polled <= 0) {
      wl_display_cancel_read(display_);
      return Fail(polled == 0
                      ? "the compositor gave no " + std::string(what) + " within " +
                            std::to_string(limit.count()) + " ms"
                      : std::string("cannot wait for the compositor: ") + std::strerror(errno));
    }
    // With no input, a read is not due; if the socket became writable, the next round flushes the
    // rest.
    if (!(ready.revents & POLLIN)) {
      wl_display_cancel_read(display_);
      continue;
    }
    if (wl_display_read_events(display_) < 0 || wl_display_dispatch_pending(display_) < 0) {
      return broken();
    }
  }
  return true;
}

Rgb WestonScreen::PixelAt(int x, int y) const {
  // Outside the output no lamp shows: a colour no lamp has, not black.
  if (!pixels_ || x < 0 || y < 0 || x >= width_ || y >= height_) return {255, 0, 255};
  // Copied out by memcpy, which needs no aligned or typed pointer. In an output 1024 wide, pixel
  // (3, 2) starts at byte (2 * 1024 + 3) * 4 = 8204, and a value of 0x00FF8000 there gives {255,
  // 128, 0}.
  std::uint32_t pixel = 0;  // XRGB, as the buffer was made
  std::memcpy(&pixel,
              static_cast<const char*>(pixels_) + (static_cast<std::size_t>(y) * width_ + x) * 4,
              sizeof pixel);
  return {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
          static_cast<int>(pixel & 0xFF)};
}

}  // namespace e2e
