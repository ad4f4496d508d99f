// The form's accessible object at the COM edge: whatever fails inside a
// method, the caller gets an error code, never an exception.

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "ui/win32/win32_accessible.h"

namespace {

using ui::win32::AccessibleElement;
using ui::win32::FormAccessible;

// An element whose texts cannot be made: the memory is gone.
class OutOfMemory : public AccessibleElement {
 public:
  // Role and area give plain values and cannot throw, so a failure in the test can come only from
  // the three texts.
  LONG AccessibleRole() const noexcept override { return ROLE_SYSTEM_GRAPHIC; }
  std::wstring AccessibleName() const override { throw std::bad_alloc(); }
  std::wstring AccessibleDescription() const override { throw std::bad_alloc(); }
  std::wstring AccessibleValue() const override { throw std::bad_alloc(); }
  RECT AccessibleArea() const noexcept override { return {0, 0, 10, 10}; }
};

using TextMethod = HRESULT (STDMETHODCALLTYPE IAccessible::*)(VARIANT, BSTR*);

// One text getter to try; the name becomes the suffix of the test's name, as in
// IsOutOfMemoryAndNoText/Value.
struct TextCase {
  const char* name;
  TextMethod method;
};

class TextThatCannotBeMade : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextThatCannotBeMade, IsOutOfMemoryAndNoText) {
  HWND window = CreateWindowExW(0, L"STATIC", L"form", 0, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  OutOfMemory element;
  const std::vector<AccessibleElement*> elements{&element};
  auto* object = new FormAccessible(window, elements);
  VARIANT child;
  child.vt = VT_I4;
  // Child ids count from 1, as 0 is the object itself (CHILDID_SELF), so 1 picks the only element.
  child.lVal = 1;
  // Not null beforehand, so the null check below proves that the method cleared the caller's
  // pointer.
  BSTR text = SysAllocString(L"left from before");
  // The call overwrites text without owning the old string; this second pointer keeps it so that
  // it can be freed.
  BSTR given = text;
  HRESULT result = S_OK;
  // The pointer names an IAccessible method, but the call is virtual and so reaches
  // FormAccessible's own.
  EXPECT_NO_THROW(result = (object->*GetParam().method)(child, &text));
  EXPECT_EQ(result, E_OUTOFMEMORY);
  EXPECT_EQ(text, nullptr);
  SysFreeString(given);
  object->Release();
  DestroyWindow(window);
}

INSTANTIATE_TEST_SUITE_P(Accessible, TextThatCannotBeMade,
                         ::testing::Values(TextCase{"Name", &IAccessible::get_accName},
                                           TextCase{"Value", &IAccessible::get_accValue},
                                           TextCase{"Description",
                                                    &IAccessible::get_accDescription}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
