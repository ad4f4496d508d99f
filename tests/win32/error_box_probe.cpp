// The program as it ships, plus one error raised through the layer's
// dispatch 2.5 s after the start, as a failing event handler would: the
// error box is then open while the beat goes on.

#include <stdexcept>

#include "app/Unit1.h"
#include "ui/application.h"
#include "ui/platform.h"

// After the layer's headers: it defines some of their names as macros.
#include <windows.h>

namespace {

void CALLBACK RaiseOnce(HWND /*window*/, UINT /*message*/, UINT_PTR id, DWORD /*time*/) {
  KillTimer(nullptr, id);
  ui::Dispatch([] { throw std::runtime_error("an error shown while the beat goes on"); });
}

}  // namespace

int main(int argc, char** argv) {
  return ui::RunProgram(argc, argv, [] {
    ui::Application->Initialize();
    ui::Application->CreateForm(Form1);
    SetTimer(nullptr, 0, 2500, RaiseOnce);
    ui::Application->Run();
  });
}
