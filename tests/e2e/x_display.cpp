/*
 * Finds, reads and drives other programs' windows over one Xlib connection, opened by the
 * constructor and shared by the XDisplay methods. A test first waits for a window: the tree is
 * polled until a shown one matches, and its id is then passed to the reading, capturing and
 * driving methods. Keys and the pointer are faked through XTEST, while activating and closing are
 * asked of the window manager by a message to the root window. X errors are swallowed, so callers
 * must look for 0, an empty value or a Capture that is not Taken.
 */
#include "tests/e2e/x_display.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xcomposite.h>

#include <stdexcept>
#include <thread>

namespace e2e {

using namespace std::chrono_literals;

namespace {
// A window that goes away between two calls is an ordinary event here, not
// a reason for Xlib's default handler to end the test.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }
}  // namespace

XDisplay::XDisplay() : display_(XOpenDisplay(nullptr)) {
  if (!display_) throw std::runtime_error("cannot open the X display named by DISPLAY");
  // The handler is one per process, not per connection. Because it returns, a call on a vanished
  // window comes back with a failure status, which the methods below test for.
  XSetErrorHandler(IgnoreErrors);
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
    throw std::runtime_error("the X server has no XTEST extension");
  }
}

XDisplay::~XDisplay() { XCloseDisplay(display_); }

// Tests each child before going below it, so an outer window wins over one inside it; `root`
// itself is not tested. XQueryTree lists siblings from the bottom of the stack up, so among
// siblings the lowest match wins. A window that vanished during the walk yields 0 and the search
// goes on with its next sibling.
Window XDisplay::FindWhere(Window root, const std::function<bool(Window)>& wanted) {
  Window rootReturn = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display_, root, &rootReturn, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    if (wanted(children[i])) found = children[i];
    if (!found) found = FindWhere(children[i], wanted);
  }
  if (children) XFree(children);
  return found;
}

Window XDisplay::WaitForWindow(const std::string& title, std::chrono::milliseconds timeout,
                               std::chrono::milliseconds poll) {
  // Shown, in the same walk: a window of that title not shown (one being
  // made, or one the toolkit keeps unmapped) must not hide the one that is.
  const auto titled = [this, &title](Window window) {
    return Title(window) == title && IsShown(window);
  };
  const auto end = std::chrono::steady_clock::now() + timeout;
  // The clock is read before each walk, so a timeout of zero returns 0 without looking once.
  while (std::chrono::steady_clock::now() < end) {
    if (const Window window = FindWhere(DefaultRootWindow(display_), titled)) return window;
    std::this_thread::sleep_for(poll);
  }
  return 0;
}

Window XDisplay::WaitForWindowOfInstance(const std::string& instance,
                                         std::chrono::milliseconds timeout) {
  const auto ofInstance = [this, &instance](Window window) {
    XClassHint hint{};
    if (!XGetClassHint(display_, window, &hint)) return false;
    // Compared before the strings are freed below; both belong to the caller, whether or not the
    // name matches.
    const bool named = hint.res_name && instance == hint.res_name;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    XWindowAttributes attributes;
    return named && XGetWindowAttributes(display_, window, &attributes) &&
           attributes.map_state == IsViewable && attributes.width > 2 && attributes.height > 2;
  };
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (const Window window = FindWhere(DefaultRootWindow(display_), ofInstance)) return window;
    std::this_thread::sleep_for(20ms);
  }
  return 0;
}

// A window without a name and one that is gone both give "", so waiting for an empty title would
// match any shown window without one.
std::string XDisplay::Title(Window window) {
  char* name = nullptr;
  if (!XFetchName(display_, window, &name) || !name) return "";
  std::string title = name;
  XFree(name);
  return title;
}

bool XDisplay::IsShown(Window window) {
  XWindowAttributes attributes;
  // IsViewable needs every ancestor mapped too: a mapped window inside an unmapped frame does not
  // count as shown.
  return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
}

Rect XDisplay::ClientRect(Window window) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display_, window, &attributes);
  int x = 0, y = 0;
  Window child = 0;
  // The x and y among the attributes are relative to the parent, which is often the window
  // manager's frame. Translating the window's own (0, 0) to the root gives its place on the
  // screen.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

Rect XDisplay::FrameExtents(Window window) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  Rect extents;
  if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_FRAME_EXTENTS", False), 0, 4,
                         False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
      data && items == 4) {
    // Xlib hands out 32-bit property items as an array of long, even where long has 64 bits. The
    // property's order is left, right, top, bottom, hence the crossed indices: 4, 5, 30, 6 becomes
    // x 4, y 30, width 5, height 6. Without the property the extents stay zero.
    const auto* values = reinterpret_cast<const long*>(data);
    extents = {static_cast<int>(values[0]), static_cast<int>(values[2]),
               static_cast<int>(values[1]), static_cast<int>(values[3])};
  }
  if (data) XFree(data);
  return extents;  // x: left, y: top, width: right, height: bottom
}

std::optional<Point> XDisplay::AskedPosition(Window window) {
  XSizeHints hints{};
  long supplied = 0;
  if (!XGetWMNormalHints(display_, window, &hints, &supplied)) return std::nullopt;
  // Either flag will do, whether the user or the program chose the place. With neither set, x and
  // y mean nothing and must not be read as a wish for (0, 0).
  if (!(hints.flags & (USPosition | PPosition))) return std::nullopt;
  return Point{hints.x, hints.y};
}

std::string XDisplay::WindowClass(Window window) {
  XClassHint hint{};
  if (!XGetClassHint(display_, window, &hint)) return "";
  const std::string name = hint.res_class ? hint.res_class : "";
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return name;
}

// The image lies in this process's memory, so a Capture may outlive the XDisplay that took it. One
// that was moved from holds null and frees nothing.
Capture::~Capture() {
  if (image_) XDestroyImage(image_);
}

int Capture::Width() const { return image_ ? image_->width : 0; }
int Capture::Height() const { return image_ ? image_->height : 0; }

Rgb Capture::At(int x, int y) const {
  if (!image_ || x < 0 || y < 0 || x >= image_->width || y >= image_->height) return {};
  // The shifts expect eight bits a channel with red on top, as on the usual 24-bit visual:
  // 0x336699 gives 51, 102, 153. Another layout needs shifts derived from the masks.
  const unsigned long pixel = XGetPixel(image_, x, y);
  return Rgb{static_cast<int>((pixel & image_->red_mask) >> 16),
             static_cast<int>((pixel & image_->green_mask) >> 8),
             static_cast<int>(pixel & image_->blue_mask)};
}

Capture XDisplay::CaptureClient(Window window) {
  const Rect client = ClientRect(window);
  if (client.width <= 0 || client.height <= 0) return Capture(nullptr);
  // The origin is the window's own corner, so only the size of ClientRect is used. XGetImage
  // returns null when the window is not viewable, or has shrunk since it was measured, and the
  // Capture is then not Taken.
  return Capture(XGetImage(display_, window, 0, 0, static_cast<unsigned>(client.width),
                           static_cast<unsigned>(client.height), AllPlanes, ZPixmap));
}

Capture XDisplay::CaptureArea(Window window, const Rect& area) {
  if (area.width <= 0 || area.height <= 0) return Capture(nullptr);
  return Capture(XGetImage(display_, window, area.x, area.y, static_cast<unsigned>(area.width),
                           static_cast<unsigned>(area.height), AllPlanes, ZPixmap));
}

Capture XDisplay::CaptureScreen(const Rect& area) {
  return CaptureArea(DefaultRootWindow(display_), area);
}

void XDisplay::KeepContents(Window window) {
  int event = 0, error = 0;
  if (!XCompositeQueryExtension(display_, &event, &error)) {
    throw std::runtime_error("the X server has no Composite extension");
  }
  // Automatic leaves the server painting the window on the screen as before. The redirection
  // belongs to this connection and ends with it. The sync makes sure the server has handled it
  // before the caller goes on.
  XCompositeRedirectWindow(display_, window, CompositeRedirectAutomatic);
  XSync(display_, False);
}

std::pair<Rgb, Rgb> XDisplay::Pixels(Window window, int x1, int y1, int x2, int y2) {
  const Capture capture = CaptureClient(window);
  // Both points are black if the capture failed, so black alone does not prove that the window was
  // drawn.
  return {capture.At(x1, y1), capture.At(x2, y2)};
}

// The event names the window it is about but goes to the root with the substructure masks, which
// is where a window manager listens. Format 32 makes the five longs the payload; their meaning and
// order depend on the message.
void XDisplay::SendToRoot(Window window, const char* message, long d0, long d1, long d2, long d3,
                          long d4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, message, False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = d0;
  event.xclient.data.l[1] = d1;
  event.xclient.data.l[2] = d2;
  event.xclient.data.l[3] = d3;
  event.xclient.data.l[4] = d4;
  XSendEvent(display_, DefaultRootWindow(display_), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display_);
}

void XDisplay::Activate(Window window) {
  SendToRoot(window, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
  // Wait until the keyboard focus is in the window, as a person would.
  const auto end = std::chrono::steady_clock::now() + 3s;
  while (std::chrono::steady_clock::now() < end) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    // Only focus on this very window ends the wait; focus on a child of it does not. After three
    // seconds the method goes on without an error, so a caller that depends on the focus must
    // check it.
    if (focus == window) break;
    std::this_thread::sleep_for(20ms);
  }
  std::this_thread::sleep_for(200ms);
}

int XDisplay::ShownPopups() {
  Window rootReturn = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display_, DefaultRootWindow(display_), &rootReturn, &parent, &children, &count)) {
    return 0;
  }
  int popups = 0;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    // Only direct children of the root are looked at: override-redirect windows stay there, as the
    // window manager does not reparent them into frames.
    if (XGetWindowAttributes(display_, children[i], &attributes) &&
        attributes.map_state == IsViewable && attributes.override_redirect) {
      ++popups;
    }
  }
  if (children) XFree(children);
  return popups;
}

void XDisplay::PressKeyWith(const char* modifierName, const char* keysymName) {
  const KeyCode modifier = XKeysymToKeycode(display_, XStringToKeysym(modifierName));
  XTestFakeKeyEvent(display_, modifier, True, CurrentTime);
  XFlush(display_);
  std::this_thread::sleep_for(30ms);
  // The modifier goes down first and up last, so the whole key press falls within it.
  PressKey(keysymName);
  XTestFakeKeyEvent(display_, modifier, False, CurrentTime);
  XFlush(display_);
}

void XDisplay::PressKey(const char* keysymName) {
  // A key is sent, not a character: the keycode carries no Shift, so a keysym from the shifted
  // level needs PressKeyWith and a Shift key.
  const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysymName));
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XFlush(display_);
  std::this_thread::sleep_for(30ms);  // held briefly, as by a finger
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XFlush(display_);
}

void XDisplay::RequestResize(Window window, int width, int height) {
  // Under a window manager this is a request it may alter or refuse, so read ClientRect later for
  // the real size. Both numbers must be above zero.
  XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(display_);
}

void XDisplay::DragMouse(int fromX, int fromY, int toX, int toY) {
  XTestFakeMotionEvent(display_, -1, fromX, fromY, CurrentTime);
  XFlush(display_);
  std::this_thread::sleep_for(100ms);
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XFlush(display_);
  // Moves in ten steps so that the program sees a drag and not a jump. Multiplying before dividing
  // keeps the steps even and the end exact: from 100 to 205 the first step is 110 and the last
  // 205.
  for (int step = 1; step <= 10; ++step) {
    std::this_thread::sleep_for(20ms);
    XTestFakeMotionEvent(display_, -1, fromX + (toX - fromX) * step / 10,
                         fromY + (toY - fromY) * step / 10, CurrentTime);
    XFlush(display_);
  }
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XFlush(display_);
}

void XDisplay::MoveMouse(int x, int y) {
  // Screen -1 means the one the pointer is already on.
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  XFlush(display_);
  std::this_thread::sleep_for(50ms);
}

void XDisplay::PressButton(unsigned button) {
  XTestFakeButtonEvent(display_, button, True, CurrentTime);
  XFlush(display_);
  std::this_thread::sleep_for(50ms);
}

void XDisplay::ReleaseButton(unsigned button) {
  XTestFakeButtonEvent(display_, button, False, CurrentTime);
  XFlush(display_);
  std::this_thread::sleep_for(50ms);
}

void XDisplay::Click(unsigned button, int x, int y) {
  MoveMouse(x, y);
  PressButton(button);
  ReleaseButton(button);
}

void XDisplay::Iconify(Window window) {
  // This too is a message to the window manager, and nothing here waits for the window to go.
  XIconifyWindow(display_, window, DefaultScreen(display_));
  XFlush(display_);
}

void XDisplay::Restore(Window window) {
  // Mapping comes first because a window that is not viewable cannot take the focus.
  Map(window);
  Activate(window);
}

void XDisplay::Map(Window window) {
  XMapRaised(display_, window);
  XFlush(display_);
}

void XDisplay::RequestClose(Window window) {
  // This message takes the time first and the source second, the reverse of _NET_ACTIVE_WINDOW in
  // Activate.
  SendToRoot(window, "_NET_CLOSE_WINDOW", CurrentTime, 2);
}

}  // namespace e2e
