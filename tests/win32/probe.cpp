// The program as it ships, plus one thing it cannot do by itself, for the
// end-to-end tests under Wine:
//
//   probe.exe error-box    raises an error through the layer's dispatch
//                          2.5 s after the start, as a failing event handler
//                          would: the error box is open while the beat goes
//                          on; and every tick makes and frees a timer, as a
//                          handler may, inside the box's loop too
//   probe.exe dpi-before-show   tells the window, before it is shown, that
//                          it has moved to a screen of 192 pixels per inch
//   probe.exe dpi-change   tells the window, once it is shown and the first
//                          tick has lit a lamp, that it has moved to a screen
//                          of 192 pixels per inch, as Windows does (Wine
//                          never does)
//   probe.exe dpi-change-maximised, dpi-change-minimised
//                          the same once the window is maximised, or
//                          minimised, and says so on standard output
//   probe.exe set-face     once the first tick has lit a lamp, sets the
//                          system's face colour to 200, 0, 200, as a theme
//                          or contrast setting does, and says so on
//                          standard output with the colour it replaced
//                          (from its own process: under
//                          Wine a process keeps the system colours it read
//                          first, whoever changes them later); and says when
//                          the track bar is told of the change, which only
//                          the form passes on to it
//   probe.exe slow-tick    sets the slider to its fastest (1 ms) and makes
//                          every tick take 3 ms: the timer is always due
//                          again before its tick has been served
//   probe.exe beat         nothing more: the program as it ships, with the
//                          reports below
//   probe.exe              the same, as a shortcut starts it: the
//                          installer's tests install it in the program's
//                          place
//
// In every mode it tells on standard output when it arms a timer, stamped
// with the performance counter just before the call, for what period and
// which timer it is (a number, in the order they were made), so that the tests
// measure the first period from the program's side of the machine. And but
// for slow-tick (a thousand a second) it tells of every tick, stamped just
// before the program serves it, with the colours the lamps then have: the
// program's own account of its beat, which the screen may show late or,
// where Wine paints two ticks at once, not at all.

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/Unit1.h"
#include "ui/application.h"
#include "ui/platform.h"

// After the layer's headers: it defines some of their names as macros.
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include "ui/win32/win32_desktop.h"

namespace {

bool reportTicks = true;

// Between the desktop's timer and the component it serves: tells of each tick.
class ReportingListener : public ui::TimerListener {
 public:
  ReportingListener(ui::TimerListener& served, unsigned id) : served_(served), id_(id) {}

  void TimerFired() noexcept override {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    served_.TimerFired();
    if (!reportTicks || !Form1) return;
    std::printf(
        "beat-test: tick at QueryPerformanceCounter %lld of %lld a second, lamps %06lx %06lx, "
        "timer %u\n",
        static_cast<long long>(now.QuadPart), static_cast<long long>(frequency.QuadPart),
        static_cast<unsigned long>(Form1->Shape1->Brush().Color()),
        static_cast<unsigned long>(Form1->Shape2->Brush().Color()), id_);
    std::fflush(stdout);
  }

 private:
  ui::TimerListener& served_;
  const unsigned id_;  // which timer's tick, as its armings name it
};

class ReportingTimer : public ui::TimerPeer {
 public:
  ReportingTimer(ui::Desktop& desktop, ui::TimerListener& served)
      : listener_(served, id_), timer_(desktop.CreateTimer(listener_)) {}

  bool Start(std::uint32_t periodMs) override {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    std::printf(
        "beat-test: timer started at QueryPerformanceCounter %lld of %lld a second, period %lu "
        "ms, timer %u\n",
        static_cast<long long>(now.QuadPart), static_cast<long long>(frequency.QuadPart),
        static_cast<unsigned long>(periodMs), id_);
    std::fflush(stdout);
    return timer_->Start(periodMs);
  }
  void Stop() override { timer_->Stop(); }

 private:
  static inline unsigned made_ = 0;
  const unsigned id_ = ++made_;  // which timer, in the report
  ReportingListener listener_;   // before the timer, which calls it
  std::unique_ptr<ui::TimerPeer> timer_;
};

// The Windows desktop, but for the report of every timer's start.
class ReportingDesktop : public ui::Desktop {
 public:
  std::unique_ptr<ui::WindowPeer> OpenWindow(const ui::WindowSpec& spec,
                                             ui::WindowListener& listener) override {
    return windows_.OpenWindow(spec, listener);
  }
  std::unique_ptr<ui::TimerPeer> CreateTimer(ui::TimerListener& listener) override {
    return std::make_unique<ReportingTimer>(windows_, listener);
  }
  ui::TColor SystemColor(int index) const override { return windows_.SystemColor(index); }
  void RunLoop() override { windows_.RunLoop(); }
  void QuitLoop() override { windows_.QuitLoop(); }
  void ShowError(const std::string& message) override { windows_.ShowError(message); }

 private:
  ui::win32::Win32Desktop windows_;
};

constexpr UINT kPollMs = 20;

void CALLBACK RaiseOnce(HWND /*window*/, UINT /*message*/, UINT_PTR id, DWORD /*time*/) {
  KillTimer(nullptr, id);
  ui::Dispatch([] { throw std::runtime_error("an error shown while the beat goes on"); });
}

// What Windows sends when the window reaches a screen of `dpi`: the new
// density and the place it suggests, the old corner scaled.
void MoveToDensity(int dpi) {
  HWND window = FindWindowW(L"BeatForm", L"super :)");
  if (!window) throw std::runtime_error("the probe found no window");
  RECT suggested{0, 0, MulDiv(198, dpi, 96), MulDiv(136, dpi, 96)};
  AdjustWindowRectExForDpi(&suggested, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)),
                           FALSE, 0, static_cast<UINT>(dpi));
  OffsetRect(&suggested, MulDiv(192, dpi, 96) - suggested.left,
             MulDiv(124, dpi, 96) - suggested.top);
  SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

// Waits, polling, for the first tick (the left lamp lit), then moves.
void CALLBACK MoveAfterFirstTick(HWND /*window*/, UINT /*message*/, UINT_PTR id, DWORD /*time*/) {
  if (Form1->Shape1->Brush().Color() == ui::clBlack) return;
  KillTimer(nullptr, id);
  ui::Dispatch([] { MoveToDensity(192); });
}

// Waits, polling, until the window is maximised (or minimised), then moves.
template <BOOL (*Away)(HWND)>
void CALLBACK MoveWhenAway(HWND /*window*/, UINT /*message*/, UINT_PTR id, DWORD /*time*/) {
  HWND form = FindWindowW(L"BeatForm", L"super :)");
  if (!form || !Away(form)) return;
  KillTimer(nullptr, id);
  ui::Dispatch([] {
    MoveToDensity(192);
    std::printf("beat-test: moved to 192 ppi\n");
    std::fflush(stdout);
  });
}

LRESULT CALLBACK TellsOfColourChanges(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR /*id*/, DWORD_PTR /*data*/) {
  if (message == WM_SYSCOLORCHANGE) {
    std::printf("beat-test: track bar told\n");
    std::fflush(stdout);
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

void CALLBACK SetFaceAfterFirstTick(HWND /*window*/, UINT /*message*/, UINT_PTR id,
                                    DWORD /*time*/) {
  if (Form1->Shape1->Brush().Color() == ui::clBlack) return;
  KillTimer(nullptr, id);
  HWND form = FindWindowW(L"BeatForm", L"super :)");
  HWND trackBar = form ? FindWindowExW(form, nullptr, TRACKBAR_CLASSW, nullptr) : nullptr;
  if (trackBar) SetWindowSubclass(trackBar, TellsOfColourChanges, 1, 0);
  const int element = COLOR_BTNFACE;
  // The colour it replaces, said by the process that replaces it: the test
  // cannot read it off the screen without racing this change.
  const COLORREF old = GetSysColor(element);
  const COLORREF face = RGB(200, 0, 200);
  if (SetSysColors(1, &element, &face)) {
    std::printf("beat-test: face set from %02x%02x%02x\n", GetRValue(old), GetGValue(old),
                GetBValue(old));
    std::fflush(stdout);
  }
}

BOOL Maximised(HWND window) { return IsZoomed(window); }
BOOL Minimised(HWND window) { return IsIconic(window); }

void MakeATimerEachTick() {
  Form1->Timer1->SetOnTimer([](ui::TObject* sender) {
    Form1->Timer1Timer(sender);
    ui::TTimer passing(nullptr);
    passing.SetOnTimer([](ui::TObject*) {});
  });
}

void SlowDownTicks() {
  Form1->TrackBar1->SetPosition(Form1->TrackBar1->Max());
  Form1->Timer1->SetOnTimer([](ui::TObject* sender) {
    Form1->Timer1Timer(sender);
    // Busy, as a tick on a loaded machine would be: it does not sleep.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(3);
    while (std::chrono::steady_clock::now() < end) {
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "beat";
  if (mode != "error-box" && mode != "dpi-before-show" && mode != "dpi-change" &&
      mode != "dpi-change-maximised" && mode != "dpi-change-minimised" && mode != "set-face" &&
      mode != "slow-tick" && mode != "beat") {
    MessageBoxA(nullptr,
                "usage: probe.exe error-box|dpi-before-show|dpi-change|dpi-change-maximised|"
                "dpi-change-minimised|set-face|slow-tick|beat",
                nullptr, MB_OK);
    return 2;
  }
  try {
    ReportingDesktop desktop;
    return ui::RunProgramOn(desktop, [&mode] {
      ui::Application->Initialize();
      ui::Application->CreateForm(Form1);
      if (mode == "error-box") {
        MakeATimerEachTick();
        SetTimer(nullptr, 0, 2500, RaiseOnce);
      }
      if (mode == "dpi-before-show") MoveToDensity(192);
      if (mode == "dpi-change") SetTimer(nullptr, 0, kPollMs, MoveAfterFirstTick);
      if (mode == "dpi-change-maximised") SetTimer(nullptr, 0, kPollMs, MoveWhenAway<Maximised>);
      if (mode == "dpi-change-minimised") SetTimer(nullptr, 0, kPollMs, MoveWhenAway<Minimised>);
      if (mode == "set-face") SetTimer(nullptr, 0, kPollMs, SetFaceAfterFirstTick);
      if (mode == "slow-tick") {
        reportTicks = false;
        SlowDownTicks();
      }
      ui::Application->Run();
    });
  } catch (const std::exception& error) {  // the desktop itself failed
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
