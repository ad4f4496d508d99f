#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <oleacc.h>

#include <string>
#include <vector>

namespace ui::win32 {

// What assistive technology reads of one thing on a form.
class AccessibleElement {
 public:
  // No exception may leave these: they answer the system's COM calls. The
  // texts may fail to be made, which the form's object answers for.
  virtual LONG AccessibleRole() const noexcept = 0;  // ROLE_SYSTEM_...
  virtual std::wstring AccessibleName() const = 0;
  virtual std::wstring AccessibleDescription() const { return {}; }
  virtual std::wstring AccessibleValue() const { return {}; }
  // Where it lies on the form's client area.
  virtual RECT AccessibleArea() const noexcept = 0;
  // Its own window, for those that have one: it can take the focus.
  virtual HWND AccessibleWindow() const noexcept { return nullptr; }

 protected:
  ~AccessibleElement() = default;
};

// The object a form answers for its client area (WM_GETOBJECT): the form's
// things as its children, in the order they were made. The lamps have no
// window of their own, so without it they would not be there at all. A
// control with a window of its own is a child object: the system's object
// of its window, where the system gives one, so that the tree agrees with
// the windows' tree, whose objects raise the control's focus and value
// events. By its child id it is answered for here too, named as the form
// names it (the slider after its label). Reference-counted, as the protocol
// wants: a reader may hold it after the form is gone, when every call says
// it is disconnected.
class FormAccessible final : public IAccessible {
 public:
  // `elements` is the form's own list, read as it stands at each call.
  FormAccessible(HWND window, const std::vector<AccessibleElement*>& elements);
  FormAccessible(const FormAccessible&) = delete;
  FormAccessible& operator=(const FormAccessible&) = delete;

  // The form is going.
  void Disconnect();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override;

  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override;
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT id, IDispatch** child) override;
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT id, BSTR* name) override;
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT id, BSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT id, BSTR* description) override;
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT id, VARIANT* role) override;
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT id, VARIANT* state) override;
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT id, BSTR* help) override;
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT id, LONG* topic) override;
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT id, BSTR* shortcut) override;
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* id) override;
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* ids) override;
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT id, BSTR* action) override;
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT id) override;
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                        VARIANT id) override;
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override;
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* id) override;
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT id) override;
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT id, BSTR name) override;
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT id, BSTR value) override;

 private:
  ~FormAccessible() = default;
  enum class Target { Self, Element, Invalid };
  // What a child id names; `element` is set for an element.
  Target Find(const VARIANT& id, const AccessibleElement** element) const;
  // Answers a text of the form itself or of one element.
  HRESULT Text(const VARIANT& id, BSTR* text, std::wstring (AccessibleElement::*of)() const) const;
  RECT OnScreen(RECT area) const;
  // The system's object of an element's own window; false when it has none.
  static bool SystemObject(const AccessibleElement& element, IDispatch** object);
  // Names child `id` in `out`: as the system's object where it is one.
  static void SetChild(VARIANT* out, LONG id, const AccessibleElement& element);

  HWND window_;
  const std::vector<AccessibleElement*>* elements_;
  LONG references_ = 1;
};

}  // namespace ui::win32
