#pragma once

// A client of the test's X server that looks at and drives other programs'
// windows as a person and a window manager would.

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace e2e {

struct Rgb {
  int r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
  }
};

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct Point {
  int x = 0, y = 0;
};

// A picture of a window's client area, taken at one moment.
class Capture {
 public:
  explicit Capture(XImage* image) : image_(image) {}
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  Capture(Capture&& other) noexcept : image_(std::exchange(other.image_, nullptr)) {}
  Capture& operator=(Capture&& other) noexcept {
    std::swap(image_, other.image_);
    return *this;
  }
  bool Taken() const { return image_ != nullptr; }
  int Width() const;
  int Height() const;
  Rgb At(int x, int y) const;  // black outside the picture

 private:
  XImage* image_;
};

class XDisplay {
 public:
  XDisplay();  // the display named by DISPLAY
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // The client window titled `title`, or 0 when none appears in time.
  Window WaitForWindow(const std::string& title, std::chrono::milliseconds timeout,
                       std::chrono::milliseconds poll = std::chrono::milliseconds(20));
  // The shown window of a program, known by the instance name of its
  // WM_CLASS (Wine's: the executable's name), whatever its title; 0 when
  // none appears in time. Windows of a pixel or two (Wine's input-method
  // windows carry the program's class too) are not its window.
  Window WaitForWindowOfInstance(const std::string& instance, std::chrono::milliseconds timeout);
  // Its title (WM_NAME), empty when it has none.
  std::string Title(Window window);
  bool IsShown(Window window);
  // Client area on the screen.
  Rect ClientRect(Window window);
  // Left, right, top and bottom widths of the frame the window manager added.
  Rect FrameExtents(Window window);
  // The place the window asks for in its size hints, if it names one.
  std::optional<Point> AskedPosition(Window window);
  // The class of its WM_CLASS property, by which desktops match it to its
  // desktop entry (the entry's StartupWMClass); empty when it has none.
  std::string WindowClass(Window window);
  // The colours at two points of the client area, read from one image.
  std::pair<Rgb, Rgb> Pixels(Window window, int x1, int y1, int x2, int y2);
  Capture CaptureClient(Window window);
  // A part of a window, `area` in the window's own pixels.
  Capture CaptureArea(Window window, const Rect& area);
  // A part of the screen as it shows, whatever windows make it up.
  Capture CaptureScreen(const Rect& area);
  // Keeps the window's contents off screen from now on, so that they can be
  // read where another window (a menu, say) covers it.
  void KeepContents(Window window);

  // Mapped windows the window manager does not manage (menus, tooltips).
  int ShownPopups();

  void Activate(Window window);
  void PressKey(const char* keysymName);
  // A key pressed while a modifier (Alt_L, say) is held.
  void PressKeyWith(const char* modifierName, const char* keysymName);
  void RequestResize(Window window, int width, int height);
  void DragMouse(int fromX, int fromY, int toX, int toY);
  // The pointer and its buttons one step at a time (1 left, 3 right), at
  // the screen's coordinates, for a button held while something is watched.
  void MoveMouse(int x, int y);
  void PressButton(unsigned button);
  void ReleaseButton(unsigned button);
  void Click(unsigned button, int x, int y);
  void Iconify(Window window);
  // Restores it and gives it the focus, as a click on its entry does.
  void Restore(Window window);
  // Restores it only, at once.
  void Map(Window window);
  // The window manager's close request (what its close button does).
  void RequestClose(Window window);

 private:
  // The first window below `root`, depth first, that `wanted` accepts.
  Window FindWhere(Window root, const std::function<bool(Window)>& wanted);
  void SendToRoot(Window window, const char* message, long d0, long d1 = 0, long d2 = 0,
                  long d3 = 0, long d4 = 0);

  Display* display_;
};

}  // namespace e2e
