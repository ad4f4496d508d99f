// Reads the program's window as the system and assistive technology see it,
// from a process of its own, for the end-to-end tests under Wine. Prints
// lines of `key=value` words; exits 1 when the window is not there.
//
//   inspect.exe window       its place, its client area, its state,
//                            points on its caption and caption buttons, in
//                            the desktop's pixels; the face colour; whether
//                            a menu is open
//   inspect.exe accessible   the accessible object of its client area and
//                            its children, and which of them are objects
//                            of their own (whose window); where the
//                            slider's label stands
//   inspect.exe events SECONDS   for that long, the description changes
//                            the window announces (a WinEvent hook, as
//                            screen readers set), from the first it hears on,
//                            with what each child says; when it began, on
//                            the performance counter
//   inspect.exe set-face RRGGBB   sets the system's face colour, as a
//                            theme or a contrast setting does

#include <windows.h>
// After windows.h, which it needs.
#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace {

std::string Narrow(const wchar_t* text) {
  if (!text) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? static_cast<std::size_t>(size - 1) : 0, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

// A text property, as "(none)" when it has none.
std::string Text(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*), IAccessible& object,
                 long id) {
  VARIANT child;
  child.vt = VT_I4;
  child.lVal = id;
  BSTR text = nullptr;
  const HRESULT result = (object.*get)(child, &text);
  // Appended, not concatenated: g++ 12 warns wrongly on `"\"" + text`.
  std::string value = "(none)";
  if (result == S_OK) value.assign("\"").append(Narrow(text)).append("\"");
  SysFreeString(text);
  return value;
}

const char* RoleName(long role) {
  switch (role) {
    case ROLE_SYSTEM_CLIENT:
      return "client";
    case ROLE_SYSTEM_GRAPHIC:
      return "graphic";
    case ROLE_SYSTEM_SLIDER:
      return "slider";
    case ROLE_SYSTEM_STATICTEXT:
      return "statictext";
    default:
      return "other";
  }
}

std::string Describe(IAccessible& object, long id) {
  VARIANT child;
  child.vt = VT_I4;
  child.lVal = id;
  VARIANT role;
  VariantInit(&role);
  object.get_accRole(child, &role);
  LONG left = 0, top = 0, width = 0, height = 0;
  object.accLocation(&left, &top, &width, &height, child);
  char line[512];
  std::snprintf(line, sizeof line,
                "element id=%ld role=%s name=%s description=%s value=%s at=%ld,%ld,%ld,%ld\n", id,
                role.vt == VT_I4 ? RoleName(role.lVal) : "none",
                Text(&IAccessible::get_accName, object, id).c_str(),
                Text(&IAccessible::get_accDescription, object, id).c_str(),
                Text(&IAccessible::get_accValue, object, id).c_str(), left, top, width, height);
  return line;
}

// The object and all its children at one moment: each property is its own
// call, and a tick between two of them would mix two moments. Read until
// two readings in a row agree.
std::string Reading(IAccessible& object, long count) {
  const auto read = [&] {
    std::string all;
    for (long id = CHILDID_SELF; id <= count; ++id) all += Describe(object, id);
    return all;
  };
  std::string last = read();
  for (int tries = 1; tries < 20; ++tries) {
    std::string now = read();
    if (now == last) return now + "reading settled=1\n";
    last = std::move(now);
  }
  return last + "reading settled=0\n";
}

// What a child answer names: "child" (a simple element, by id), "dispatch"
// (an object of its own, with the class of its window) or "none".
std::string Kind(VARIANT& answer) {
  std::string kind = "none";
  if (answer.vt == VT_I4) kind = "child";
  if (answer.vt == VT_DISPATCH && answer.pdispVal) {
    kind = "dispatch";
    IAccessible* accessible = nullptr;
    HWND own = nullptr;
    if (SUCCEEDED(answer.pdispVal->QueryInterface(__uuidof(IAccessible),
                                                  reinterpret_cast<void**>(&accessible)))) {
      WindowFromAccessibleObject(accessible, &own);
      accessible->Release();
    }
    wchar_t name[64] = L"";
    if (own) GetClassNameW(own, name, 64);
    kind += " class=" + Narrow(name);
  }
  VariantClear(&answer);
  return kind;
}

int Accessible(HWND window) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  IAccessible* object = nullptr;
  const HRESULT result =
      AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                 reinterpret_cast<void**>(&object));
  if (FAILED(result) || !object) {
    std::printf("no-object error=0x%08lx\n", static_cast<unsigned long>(result));
    return 1;
  }
  LONG count = 0;
  object->get_accChildCount(&count);
  std::printf("children count=%ld\n%s", count, Reading(*object, count).c_str());
  // Children that are objects of their own: the system's objects of their
  // windows.
  for (long id = 1; id <= count; ++id) {
    VARIANT child;
    child.vt = VT_I4;
    child.lVal = id;
    IDispatch* own = nullptr;
    if (object->get_accChild(child, &own) != S_OK || !own) continue;
    IAccessible* accessible = nullptr;
    HWND ownWindow = nullptr;
    if (SUCCEEDED(
            own->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&accessible)))) {
      WindowFromAccessibleObject(accessible, &ownWindow);
      accessible->Release();
    }
    wchar_t kind[64] = L"";
    if (ownWindow) GetClassNameW(ownWindow, kind, 64);
    std::printf("child-object id=%ld window-class=%s\n", id, Narrow(kind).c_str());
    own->Release();
  }
  // Where readers meet the slider otherwise: the focus, and a point on it.
  VARIANT answer;
  VariantInit(&answer);
  object->get_accFocus(&answer);
  std::printf("focus kind=%s\n", Kind(answer).c_str());
  HWND control = FindWindowExW(window, nullptr, L"msctls_trackbar32", nullptr);
  RECT area{};
  if (control) GetWindowRect(control, &area);
  VariantInit(&answer);
  object->accHitTest((area.left + area.right) / 2, (area.top + area.bottom) / 2, &answer);
  std::printf("hit-slider kind=%s\n", Kind(answer).c_str());
  object->Release();

  // The system's own object of a control takes its name from the static
  // text just before it.
  HWND slider = FindWindowExW(window, nullptr, L"msctls_trackbar32", nullptr);
  HWND before = slider ? GetWindow(slider, GW_HWNDPREV) : nullptr;
  wchar_t kind[64] = L"", text[64] = L"";
  if (before) {
    GetClassNameW(before, kind, 64);
    GetWindowTextW(before, text, 64);
  }
  std::printf("before-slider class=%s text=\"%s\"\n", Narrow(kind).c_str(), Narrow(text).c_str());
  CoUninitialize();
  return 0;
}

// What the window says lies at a point of the screen; nowhere when it does
// not answer within 2 s, so that a window that stopped reading its messages
// cannot hold the reader.
LRESULT HitTest(HWND window, LONG x, LONG y) {
  DWORD_PTR hit = HTNOWHERE;
  if (!SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 2000,
                           &hit)) {
    return HTNOWHERE;
  }
  return static_cast<LRESULT>(hit);
}

int Place(HWND window) {
  RECT frame, client;
  GetWindowRect(window, &frame);
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  std::printf("window left=%ld top=%ld width=%ld height=%ld\n", frame.left, frame.top,
              frame.right - frame.left, frame.bottom - frame.top);
  std::printf("client left=%ld top=%ld width=%ld height=%ld\n", origin.x, origin.y, client.right,
              client.bottom);
  std::printf("state maximised=%d minimised=%d\n", IsZoomed(window) ? 1 : 0,
              IsIconic(window) ? 1 : 0);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  std::printf("face r=%d g=%d b=%d\n", GetRValue(face), GetGValue(face), GetBValue(face));
  // A popup menu, the system menu among them, is a window of this class.
  HWND menu = FindWindowW(L"#32768", nullptr);
  std::printf("menu open=%d\n", menu && IsWindowVisible(menu) ? 1 : 0);
  // The caption and its buttons, where the system's hit test finds them
  // along the caption's middle row (all of a minimised window is caption).
  // One pass: each hit test is a round trip to the program, which an
  // emulated program on a busy machine makes slow.
  const LONG row = (frame.top + (IsIconic(window) ? frame.bottom : origin.y)) / 2;
  struct Box {
    const char* name;
    LRESULT hit;
    std::optional<LONG> first = std::nullopt;
    LONG last = 0;
  } boxes[] = {{"minimise", HTMINBUTTON}, {"maximise", HTMAXBUTTON}, {"close", HTCLOSE}};
  std::optional<LONG> caption;
  for (LONG x = frame.left; x < frame.right; ++x) {
    const LRESULT hit = HitTest(window, x, row);
    if (hit == HTCAPTION && !caption) caption = x;
    for (Box& box : boxes) {
      if (hit != box.hit) continue;
      if (!box.first) box.first = x;
      box.last = x;
    }
  }
  if (caption) {
    std::printf("caption x=%ld y=%ld\n", *caption + 20, row);  // past its start, clear of the icon
  }
  for (const Box& box : boxes) {
    if (box.first) {
      std::printf("%s-box x=%ld y=%ld\n", box.name, (*box.first + box.last) / 2, row);
    }
  }
  return 0;
}

// The description changes the window announces, as a screen reader's hook
// hears them, each with what the child says then.
DWORD watchedProcess = 0;
IAccessible* described = nullptr;
bool listening = false, pastSpan = false;
std::optional<DWORD> heardBefore;       // when the last change before listening was
DWORD listenFrom = 0, listenUntil = 0;  // the events counted came between

std::map<LONG, int> readings;                     // of each child, how often it was read
std::map<LONG, std::set<std::string>> saidSoFar;  // and what it said

void CALLBACK Heard(HWINEVENTHOOK /*hook*/, DWORD /*event*/, HWND /*window*/, LONG object,
                    LONG child, DWORD /*thread*/, DWORD time) {
  if (object != OBJID_CLIENT) return;
  if (!listening) {
    heardBefore = time;
    return;
  }
  // The other lamp's part of the change heard before: the pacing puts at
  // least 250 ms between two announcements of a lamp.
  if (heardBefore && time - *heardBefore < 100) return;
  if (static_cast<LONG>(time - listenUntil) > 0) pastSpan = true;
  if (time - listenFrom > listenUntil - listenFrom) return;
  // What it says is read until it has said two colours, a few times at
  // most: each reading is a call into the program, which keeps this thread
  // from the events behind, and a thread held back reads late, maybe the
  // same colour more than once.
  std::string says = "-";
  if (described && saidSoFar[child].size() < 2 && readings[child]++ < 12) {
    says = Text(&IAccessible::get_accDescription, *described, child);
    saidSoFar[child].insert(says);
  }
  std::printf("event description child=%ld says=%s\n", child, says.c_str());
}

int Events(HWND window, int seconds) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                        __uuidof(IAccessible),
                                        reinterpret_cast<void**>(&described)))) {
    std::printf("no-object\n");
    return 1;
  }
  GetWindowThreadProcessId(window, &watchedProcess);
  HWINEVENTHOOK hook =
      SetWinEventHook(EVENT_OBJECT_DESCRIPTIONCHANGE, EVENT_OBJECT_DESCRIPTIONCHANGE, nullptr,
                      Heard, watchedProcess, 0, WINEVENT_OUTOFCONTEXT);
  if (!hook) {
    std::printf("no-hook\n");
    return 1;
  }
  MSG message;
  // The program learns of a new hook only when it next asks the system for
  // its messages, which may come after a change it then keeps to itself:
  // the time listened begins once it has told of one.
  const DWORD giveUp = GetTickCount() + 10'000;
  while (!heardBefore && GetTickCount() < giveUp) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  if (!heardBefore) {
    UnhookWinEvent(hook);
    std::printf("no-event in 10 s\n");
    return 1;
  }
  listening = true;
  listenFrom = GetTickCount();
  listenUntil = listenFrom + static_cast<DWORD>(seconds) * 1000;
  // When it began, on the counter the program stamps its ticks with: the
  // changes due are those the program made while it listened, however
  // long a busy machine held it back. Read after the tick count, which is
  // coarser: the time listened then starts no later than the counter's
  // span, so no change in it is missed at its start (and it ends no later,
  // which the test allows for).
  LARGE_INTEGER counter, frequency;
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  std::printf("listening seconds=%d counter=%lld frequency=%lld\n", seconds, counter.QuadPart,
              frequency.QuadPart);
  std::fflush(stdout);
  // Events of the time listened are taken, by when they came, also after
  // it: reading what each says takes a while, and they wait in the queue,
  // in order, until one comes from after it, or none for a while.
  const DWORD drained = listenUntil + 10'000;
  for (DWORD now = GetTickCount(); now < drained && !pastSpan; now = GetTickCount()) {
    const DWORD wait = now < listenUntil ? listenUntil - now : 500;
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT) == WAIT_TIMEOUT &&
        GetTickCount() >= listenUntil) {
      break;
    }
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  UnhookWinEvent(hook);
  if (described) described->Release();
  CoUninitialize();
  std::printf("done\n");
  return 0;
}

int SetFace(const std::string& hex) {
  const unsigned long rgb = std::strtoul(hex.c_str(), nullptr, 16);
  const int element = COLOR_BTNFACE;
  const COLORREF colour = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  if (!SetSysColors(1, &element, &colour)) return 1;
  std::printf("face-set\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "set-face" && argc > 2) return SetFace(argv[2]);  // with or without the window
  HWND window = FindWindowW(L"BeatForm", L"super :)");
  if (!window) {
    std::printf("no-window\n");
    return 1;
  }
  if (mode == "window") return Place(window);
  if (mode == "accessible") return Accessible(window);
  if (mode == "events" && argc > 2) return Events(window, std::atoi(argv[2]));
  std::fprintf(stderr, "usage: inspect.exe window|accessible|events SECONDS|set-face RRGGBB\n");
  return 2;
}
