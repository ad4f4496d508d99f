#pragma once

// The one seam between the component layer and a desktop. A desktop creates
// native "peers" that show components; components push property changes to
// their peers, and peers report what the user or the clock did through the
// listener interfaces below. Listener calls never throw.

#include <cstdint>
#include <memory>
#include <string>

#include "ui/color.h"

namespace ui {

struct Bounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

enum class FontStyle : unsigned { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

// Colours of a window and of its text go to the desktop as stored: a system
// colour (IsSystemColor) is the desktop's own, which it resolves and follows
// when the user changes theme or contrast while the program runs.
struct FontSpec {
  std::string name;
  int height = 0;  // negative: character height in pixels, as stored
  int charset = 1;
  TColor color = 0;     // as stored, possibly a system colour
  unsigned styles = 0;  // FontStyle bits
};

enum class BorderKind { None, Single, Sizeable, Dialog };
enum class ShapeKind { Rectangle, Square, RoundRect, RoundSquare, Ellipse, Circle };

struct WindowSpec {
  std::string name;
  std::string caption;
  int left = 0;
  int top = 0;
  int clientWidth = 0;
  int clientHeight = 0;
  BorderKind border = BorderKind::Sizeable;
  TColor color = 0;  // the face, as stored, possibly a system colour
  FontSpec font;
  // The screen density the layout (of the window and its controls) was made
  // for; a desktop scales it to the screen's.
  int pixelsPerInch = 96;
};

struct ShapeSpec {
  std::string name;
  Bounds bounds;
  ShapeKind kind = ShapeKind::Rectangle;
  TColor brushColor = 0;
  TColor penColor = 0;
  int penWidth = 1;
};

struct TrackBarSpec {
  std::string name;
  std::string accessibleName;  // what assistive technology calls it
  Bounds bounds;
  int min = 0;
  int max = 10;
  int position = 0;
  int lineSize = 1;
  int pageSize = 2;
  int frequency = 1;
  int thumbLength = 20;
  int tabOrder = 0;
};

struct StaticTextSpec {
  std::string name;
  Bounds bounds;
  std::string caption;
  FontSpec font;
  int tabOrder = 0;
};

class TimerListener {
 public:
  virtual void TimerFired() noexcept = 0;

 protected:
  ~TimerListener() = default;
};

class TrackBarListener {
 public:
  // The user moved the thumb; `position` is what the control now shows.
  virtual void UserMoved(int position) noexcept = 0;

 protected:
  ~TrackBarListener() = default;
};

class WindowListener {
 public:
  // The user or the window manager asked the window to close.
  virtual void CloseRequested() noexcept = 0;

 protected:
  ~WindowListener() = default;
};

class ShapePeer {
 public:
  virtual ~ShapePeer() = default;
  virtual void SetBrushColor(TColor color) = 0;
  virtual void SetPen(TColor color, int width) = 0;
};

class TrackBarPeer {
 public:
  virtual ~TrackBarPeer() = default;
  virtual void SetRange(int min, int max) = 0;
  virtual void SetPosition(int position) = 0;
  virtual void Focus() = 0;
};

class StaticTextPeer {
 public:
  virtual ~StaticTextPeer() = default;
  virtual void SetCaption(const std::string& caption) = 0;
};

class TimerPeer {
 public:
  virtual ~TimerPeer() = default;
  // Starts (or restarts) a repeating timer whose first firing comes `periodMs`
  // from now. Returns false when the desktop has no timer to give.
  [[nodiscard]] virtual bool Start(std::uint32_t periodMs) = 0;
  virtual void Stop() = 0;
};

// A top-level window and the factory of the controls placed on it. Child
// peers must be destroyed before their window peer.
class WindowPeer {
 public:
  virtual ~WindowPeer() = default;
  virtual std::unique_ptr<ShapePeer> AddShape(const ShapeSpec& spec) = 0;
  virtual std::unique_ptr<TrackBarPeer> AddTrackBar(const TrackBarSpec& spec,
                                                    TrackBarListener& listener) = 0;
  virtual std::unique_ptr<StaticTextPeer> AddStaticText(const StaticTextSpec& spec) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void Show() = 0;
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual std::unique_ptr<WindowPeer> OpenWindow(const WindowSpec& spec,
                                                 WindowListener& listener) = 0;
  virtual std::unique_ptr<TimerPeer> CreateTimer(TimerListener& listener) = 0;
  // Resolves a system colour (see IsSystemColor) to a real one, as it is now.
  virtual TColor SystemColor(int index) const = 0;
  // Runs the message loop until QuitLoop is called.
  virtual void RunLoop() = 0;
  virtual void QuitLoop() = 0;
  // Shows an error message to the user and returns when it is dismissed.
  virtual void ShowError(const std::string& message) = 0;
};

}  // namespace ui
