/*
 * Finds screen density and outer window size through per-density functions where user32 has them,
 * and through older calls where it lacks them or they fail.
 */
#include "ui/win32/win32_scale.h"

namespace ui::win32 {

namespace {

// Functions of newer Windows, looked up so the program still starts on
// older ones.
template <class Function>
Function UserFunction(const char* name) {
  const FARPROC found = GetProcAddress(GetModuleHandleW(L"user32.dll"), name);
  return reinterpret_cast<Function>(reinterpret_cast<void*>(found));
}

}  // namespace

int DpiOf(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = UserFunction<GetDpiForWindowFunction>("GetDpiForWindow");
  if (getDpiForWindow) {
    // Zero means no valid window, as with the null handle passed before one exists; the screen's
    // density then stands in.
    if (const UINT dpi = getDpiForWindow(window)) return static_cast<int>(dpi);
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

SIZE FrameSize(SIZE client, DWORD style, int dpi) {
  using AdjustFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = UserFunction<AdjustFunction>("AdjustWindowRectExForDpi");
  RECT frame{0, 0, client.cx, client.cy};
  if (!adjustForDpi || !adjustForDpi(&frame, style, FALSE, 0, static_cast<UINT>(dpi))) {
    AdjustWindowRectEx(&frame, style, FALSE, 0);
  }
  // The rectangle grows outwards from 0,0: a client 300 wide with 8-pixel borders runs from -8 to
  // 308, so 316.
  return {frame.right - frame.left, frame.bottom - frame.top};
}

}  // namespace ui::win32
