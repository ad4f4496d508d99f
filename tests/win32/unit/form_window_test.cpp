// The form's window as other programs and readers may treat it: messages
// naming windows that are not its own, and questions asked while it is
// still being made.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/win32/unit/test_desktop.h"
#include "ui/win32/win32_controls.h"
#include "ui/win32/win32_window.h"

// After windows.h, which they need.
#include <commctrl.h>
#include <oleacc.h>

namespace {

using ui::win32::Win32WindowPeer;

class FormWindow : public ::testing::Test, public ui::WindowListener, public ui::TrackBarListener {
 protected:
  void CloseRequested() noexcept override {}
  void UserMoved(int position) noexcept override { moved.push_back(position); }

  static ui::WindowSpec Spec() {
    ui::WindowSpec spec;
    spec.name = "Form1";
    spec.caption = "super :)";
    spec.left = 192;
    spec.top = 124;
    spec.clientWidth = 198;
    spec.clientHeight = 136;
    spec.border = ui::BorderKind::Single;
    spec.font = {"MS Sans Serif", -11, 1, 0, 0};
    return spec;
  }

  static ui::TrackBarSpec Slider() {
    ui::TrackBarSpec spec;
    spec.name = "TrackBar1";
    spec.accessibleName = "bpm";
    spec.bounds = {8, 96, 145, 33};
    spec.min = 1;
    spec.max = 1000;
    spec.position = 700;
    return spec;
  }

  std::unique_ptr<Win32WindowPeer> Open() {
    return std::make_unique<Win32WindowPeer>(GetModuleHandleW(nullptr), win32_tests::Desktop(),
                                             Spec(), *this);
  }

  std::vector<int> moved;
};

TEST_F(FormWindow, AScrollNamingATrackBarNotItsOwnIsIgnored) {
  const auto form = Open();
  const auto slider = form->AddTrackBar(Slider(), *this);
  // A track bar of this process that is not the form's, whose data is not
  // one of ours, as another program's would be.
  HWND foreign = CreateWindowExW(0, TRACKBAR_CLASSW, L"", WS_CHILD, 0, 0, 100, 30, form->Handle(),
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(foreign, nullptr);
  SetWindowLongPtrW(foreign, GWLP_USERDATA, 0x10);
  SendMessageW(form->Handle(), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 5),
               reinterpret_cast<LPARAM>(foreign));
  EXPECT_TRUE(moved.empty()) << "a scroll of another track bar moved the form's";
  SendMessageW(form->Handle(), WM_HSCROLL, 0, 0);
  EXPECT_TRUE(moved.empty()) << "a scroll naming no window moved the form's";

  // The form's own is served.
  HWND own = static_cast<ui::win32::Win32TrackBarPeer&>(*slider).Window();
  SendMessageW(form->Handle(), WM_HSCROLL, TB_ENDTRACK, reinterpret_cast<LPARAM>(own));
  EXPECT_EQ(moved, std::vector<int>{700});
  DestroyWindow(foreign);
}

// A reader's question that comes while CreateWindowExW still runs, and
// the answer it got.
LRESULT earlyAnswer = 0;

LRESULT CALLBACK AskWhileCreated(int code, WPARAM wParam, LPARAM lParam) {
  const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && message->message == WM_CREATE) {
    earlyAnswer = SendMessageW(message->hwnd, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(FormWindow, AnAccessibilityRequestWhileTheWindowIsMadeGetsAWorkingObject) {
  HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, AskWhileCreated, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  const auto form = Open();
  UnhookWindowsHookEx(hook);

  // The object the early reader got works, now that the window is made.
  IAccessible* object = nullptr;
  ASSERT_EQ(
      ObjectFromLresult(earlyAnswer, __uuidof(IAccessible), 0, reinterpret_cast<void**>(&object)),
      S_OK)
      << "the early reader got no object";
  VARIANT self;
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  EXPECT_EQ(object->get_accName(self, &name), S_OK) << "the object made early is not connected";
  EXPECT_EQ(std::wstring(name ? name : L""), L"super :)");
  SysFreeString(name);
  object->Release();
}

}  // namespace
