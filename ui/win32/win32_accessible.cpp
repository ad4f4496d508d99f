/*
 * Answers the accessibility calls a screen reader makes on a form, so the form and its things can
 * be read, walked and hit-tested. A child id is the key to it all: 0 is the form, 1 to n are
 * places in the form's list, and Find turns an id into one or the other. Queries on the form first
 * check the out pointers, then window_, and only then touch the list, since Disconnect clears both
 * pointers. Texts go through Text, which keeps exceptions in. Where a child is handed back,
 * SetChild chooses between its id and the system's object for its window.
 */
#include "ui/win32/win32_accessible.h"

#include <new>
#include <string_view>

namespace ui::win32 {

namespace {

// Writes over the variant without releasing what it held, so callers pass one that is freshly
// initialised.
void SetId(VARIANT* variant, LONG id) {
  variant->vt = VT_I4;
  variant->lVal = id;
}

// No exception may leave a method of the interface: the system's COM and
// RPC frames that call them cannot be unwound through (on 32-bit Windows the
// process ends). A text that cannot be made is out of memory.
template <class Answering>
HRESULT Guarded(Answering&& answer) noexcept {
  try {
    return answer();
  } catch (const std::bad_alloc&) {
    // Must stand before the catch-all, which would otherwise turn a lack of memory into E_FAIL.
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

// A text answered, or S_FALSE and no text when there is none.
HRESULT Answer(std::wstring_view text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The out pointer is already null here, so a caller that treats S_FALSE as success still finds
  // no stale text.
  if (text.empty()) return S_FALSE;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  // The caller owns the string and frees it with SysFreeString. Null for a text that was not empty
  // can only mean the allocation failed.
  return *out ? S_OK : E_OUTOFMEMORY;
}

// The buffer has one place more than the length, for the terminator that GetWindowTextW writes. It
// returns the count without it, and the second resize cuts back to that: for "Beat" 5 places are
// made, 4 is returned and 4 characters remain. A window without a title gives an empty string.
std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

// Keeps the address of the list, not a copy, so the list must outlive this object or Disconnect
// must come first. The count starts at 1: that reference is the creator's to release.
FormAccessible::FormAccessible(HWND window, const std::vector<AccessibleElement*>& elements)
    : window_(window), elements_(&elements) {}

// Both go together, which is why a test of window_ alone is enough before elements_ is used. No
// reference is released here; the creator still has to give up its own.
void FormAccessible::Disconnect() {
  window_ = nullptr;
  elements_ = nullptr;
}

HRESULT FormAccessible::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  // The three interfaces are one inheritance chain, so the same pointer serves for each of them,
  // and a reader that compares IUnknown pointers sees one object.
  if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
    *object = static_cast<IAccessible*>(this);
    // Each pointer handed out counts as a reference, which the caller gives back with Release.
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG FormAccessible::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

ULONG FormAccessible::Release() {
  // The count is kept in a local because the member is gone once the object has deleted itself.
  const LONG left = InterlockedDecrement(&references_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

// No type library: readers call the interface's methods directly.
HRESULT FormAccessible::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}
HRESULT FormAccessible::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT FormAccessible::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
HRESULT FormAccessible::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                               UINT*) {
  return E_NOTIMPL;
}

// Callers check window_ first, since the list is read here without a test. With 3 elements, id 1
// is index 0, id 3 is index 2, and 4 or -1 is Invalid. `element` is written only for
// Target::Element.
FormAccessible::Target FormAccessible::Find(const VARIANT& id,
                                            const AccessibleElement** element) const {
  if (id.vt != VT_I4) return Target::Invalid;
  if (id.lVal == CHILDID_SELF) return Target::Self;
  if (id.lVal < 1 || static_cast<std::size_t>(id.lVal) > elements_->size()) return Target::Invalid;
  *element = (*elements_)[static_cast<std::size_t>(id.lVal) - 1];
  return Target::Element;
}

// `of` points to a virtual method, so the call reaches the element's own override. One body thus
// serves name, value and description, with the same checks for each.
HRESULT FormAccessible::Text(const VARIANT& id, BSTR* text,
                             std::wstring (AccessibleElement::*of)() const) const {
  // A null `text` is passed over here and refused later by Answer. Clearing it first means that
  // the disconnected and invalid-id answers leave no stale pointer either.
  if (text) *text = nullptr;
  if (!window_) return CO_E_OBJNOTCONNECTED;
  return Guarded([&]() -> HRESULT {
    const AccessibleElement* element = nullptr;
    switch (Find(id, &element)) {
      case Target::Self:
        return Answer(of == &AccessibleElement::AccessibleName ? WindowText(window_) : L"", text);
      case Target::Element:
        // The string is a temporary that lives until Answer returns, by which time its characters
        // are copied into the BSTR.
        return Answer((element->*of)(), text);
      case Target::Invalid:
        break;
    }
    return E_INVALIDARG;
  });
}

// On true the caller holds a reference to the object and must release it or pass it on. An element
// without a window ends at the first test, and no call to the system is made.
bool FormAccessible::SystemObject(const AccessibleElement& element, IDispatch** object) {
  *object = nullptr;
  HWND own = element.AccessibleWindow();
  return own &&
         SUCCEEDED(AccessibleObjectFromWindow(own, static_cast<DWORD>(OBJID_WINDOW),
                                              __uuidof(IDispatch),
                                              reinterpret_cast<void**>(object))) &&
         *object;
}

void FormAccessible::SetChild(VARIANT* out, LONG id, const AccessibleElement& element) {
  IDispatch* object = nullptr;
  if (SystemObject(element, &object)) {
    // The reference from SystemObject passes to the variant; the reader releases it when it clears
    // the variant.
    out->vt = VT_DISPATCH;
    out->pdispVal = object;
  } else {
    SetId(out, id);
  }
}

RECT FormAccessible::OnScreen(RECT area) const {
  // The RECT is passed as two points, its corners. With the client area's origin at (100, 200) on
  // the screen, a corner at (10, 10) becomes (110, 210).
  MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&area), 2);
  return area;
}

HRESULT FormAccessible::get_accParent(IDispatch** parent) {
  if (!parent) return E_POINTER;
  *parent = nullptr;
  if (!window_) return CO_E_OBJNOTCONNECTED;
  // The window's own object, where the system gives one.
  return SUCCEEDED(AccessibleObjectFromWindow(window_, static_cast<DWORD>(OBJID_WINDOW),
                                              __uuidof(IDispatch),
                                              reinterpret_cast<void**>(parent)))
             ? S_OK
             : S_FALSE;
}

HRESULT FormAccessible::get_accChildCount(LONG* count) {
  if (!count) return E_POINTER;
  if (!window_) return CO_E_OBJNOTCONNECTED;
  *count = static_cast<LONG>(elements_->size());
  return S_OK;
}

// A lamp is a simple element, answered for here; a control with a window
// is the system's object of that window.
HRESULT FormAccessible::get_accChild(VARIANT id, IDispatch** child) {
  if (!child) return E_POINTER;
  *child = nullptr;
  if (!window_) return CO_E_OBJNOTCONNECTED;
  const AccessibleElement* element = nullptr;
  // The form's own id is refused here as well: only an element can be a child.
  if (Find(id, &element) != Target::Element) return E_INVALIDARG;
  // S_FALSE tells the reader that the id is good but has no object, so it goes on asking this one
  // by that id.
  return SystemObject(*element, child) ? S_OK : S_FALSE;
}

HRESULT FormAccessible::get_accName(VARIANT id, BSTR* name) {
  return Text(id, name, &AccessibleElement::AccessibleName);
}

HRESULT FormAccessible::get_accValue(VARIANT id, BSTR* value) {
  return Text(id, value, &AccessibleElement::AccessibleValue);
}

HRESULT FormAccessible::get_accDescription(VARIANT id, BSTR* description) {
  return Text(id, description, &AccessibleElement::AccessibleDescription);
}

HRESULT FormAccessible::get_accRole(VARIANT id, VARIANT* role) {
  if (!role) return E_POINTER;
  // Marks the variant empty before anything can fail, so an error never leaves the reader with an
  // undefined type.
  VariantInit(role);
  if (!window_) return CO_E_OBJNOTCONNECTED;
  const AccessibleElement* element = nullptr;
  switch (Find(id, &element)) {
    case Target::Self:
      SetId(role, ROLE_SYSTEM_CLIENT);
      return S_OK;
    case Target::Element:
      // The role is noexcept, so it needs no Guarded around it as the texts do.
      SetId(role, element->AccessibleRole());
      return S_OK;
    case Target::Invalid:
      break;
  }
  return E_INVALIDARG;
}

HRESULT FormAccessible::get_accState(VARIANT id, VARIANT* state) {
  if (!state) return E_POINTER;
  VariantInit(state);
  if (!window_) return CO_E_OBJNOTCONNECTED;
  const AccessibleElement* element = nullptr;
  const Target target = Find(id, &element);
  if (target == Target::Invalid) return E_INVALIDARG;
  HWND own = target == Target::Self ? window_ : element->AccessibleWindow();
  LONG flags = own ? STATE_SYSTEM_FOCUSABLE : STATE_SYSTEM_READONLY;
  // Without the test of `own`, an element with no window would count as focused whenever GetFocus
  // returns null.
  if (own && GetFocus() == own) flags |= STATE_SYSTEM_FOCUSED;
  SetId(state, flags);
  return S_OK;
}

HRESULT FormAccessible::get_accHelp(VARIANT, BSTR* help) { return Answer(L"", help); }

HRESULT FormAccessible::get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) {
  if (file) *file = nullptr;
  if (topic) *topic = 0;
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT FormAccessible::get_accKeyboardShortcut(VARIANT, BSTR* shortcut) {
  return Answer(L"", shortcut);
}

// The focus is looked for among the elements first, then on the form's own window. If it is
// elsewhere, or nowhere, the answer is S_FALSE with an empty variant.
HRESULT FormAccessible::get_accFocus(VARIANT* id) {
  if (!id) return E_POINTER;
  VariantInit(id);
  if (!window_) return CO_E_OBJNOTCONNECTED;
  HWND focused = GetFocus();
  for (std::size_t i = 0; i < elements_->size(); ++i) {
    // Elements without a window answer null, so a null focus must not be compared with them: it
    // would match the first lamp.
    if (focused && (*elements_)[i]->AccessibleWindow() == focused) {
      SetChild(id, static_cast<LONG>(i + 1), *(*elements_)[i]);
      return S_OK;
    }
  }
  if (focused != window_) return S_FALSE;
  SetId(id, CHILDID_SELF);
  return S_OK;
}

HRESULT FormAccessible::get_accSelection(VARIANT* ids) {
  if (!ids) return E_POINTER;
  VariantInit(ids);
  return window_ ? S_FALSE : CO_E_OBJNOTCONNECTED;
}

HRESULT FormAccessible::get_accDefaultAction(VARIANT, BSTR* action) { return Answer(L"", action); }

HRESULT FormAccessible::accSelect(LONG, VARIANT) { return DISP_E_MEMBERNOTFOUND; }

HRESULT FormAccessible::accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT id) {
  if (!left || !top || !width || !height) return E_POINTER;
  if (!window_) return CO_E_OBJNOTCONNECTED;
  const AccessibleElement* element = nullptr;
  RECT area{};
  // Both cases give a rectangle in the form's client coordinates, so one conversion to the screen
  // serves for either.
  switch (Find(id, &element)) {
    case Target::Self:
      GetClientRect(window_, &area);
      break;
    case Target::Element:
      area = element->AccessibleArea();
      break;
    case Target::Invalid:
      return E_INVALIDARG;
  }
  const RECT screen = OnScreen(area);
  *left = screen.left;
  *top = screen.top;
  *width = screen.right - screen.left;
  *height = screen.bottom - screen.top;
  return S_OK;
}

HRESULT FormAccessible::accNavigate(LONG direction, VARIANT start, VARIANT* end) {
  if (!end) return E_POINTER;
  VariantInit(end);
  if (!window_) return CO_E_OBJNOTCONNECTED;
  const AccessibleElement* element = nullptr;
  const Target from = Find(start, &element);
  if (from == Target::Invalid) return E_INVALIDARG;
  const auto count = static_cast<LONG>(elements_->size());
  // 0 stands for no move, and stays for directions not handled below. The range test then catches
  // every end: of 3 elements, next from 3 gives 4 and previous from 1 gives 0, both S_FALSE. An
  // empty form also ends there, since its first child would be 1 of 0.
  LONG to = 0;
  if (from == Target::Self && direction == NAVDIR_FIRSTCHILD) to = 1;
  if (from == Target::Self && direction == NAVDIR_LASTCHILD) to = count;
  if (from == Target::Element && direction == NAVDIR_NEXT) to = start.lVal + 1;
  if (from == Target::Element && direction == NAVDIR_PREVIOUS) to = start.lVal - 1;
  if (to < 1 || to > count) return S_FALSE;
  SetChild(end, to, *(*elements_)[static_cast<std::size_t>(to) - 1]);
  return S_OK;
}

HRESULT FormAccessible::accHitTest(LONG x, LONG y, VARIANT* id) {
  if (!id) return E_POINTER;
  VariantInit(id);
  if (!window_) return CO_E_OBJNOTCONNECTED;
  POINT point{x, y};
  // The reader's point is in screen coordinates, the elements' areas are in client ones.
  ScreenToClient(window_, &point);
  RECT client;
  GetClientRect(window_, &client);
  if (!PtInRect(&client, point)) return S_FALSE;
  // The first element in list order wins where areas overlap. PtInRect leaves out the right and
  // bottom edges, so a point on the border of two touching areas belongs to one of them.
  for (std::size_t i = 0; i < elements_->size(); ++i) {
    const RECT area = (*elements_)[i]->AccessibleArea();
    if (PtInRect(&area, point)) {
      SetChild(id, static_cast<LONG>(i + 1), *(*elements_)[i]);
      return S_OK;
    }
  }
  // Inside the client area but on no element: the form itself was hit.
  SetId(id, CHILDID_SELF);
  return S_OK;
}

HRESULT FormAccessible::accDoDefaultAction(VARIANT) { return DISP_E_MEMBERNOTFOUND; }
HRESULT FormAccessible::put_accName(VARIANT, BSTR) { return DISP_E_MEMBERNOTFOUND; }
HRESULT FormAccessible::put_accValue(VARIANT, BSTR) { return DISP_E_MEMBERNOTFOUND; }

}  // namespace ui::win32
