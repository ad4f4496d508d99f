#include "ui/application.h"

#include <cstdio>
#include <stdexcept>

namespace ui {

TApplication* Application = nullptr;

TApplication::TApplication(ui::Desktop& desktop) : TComponent(nullptr), desktop_(desktop) {}

TApplication::~TApplication() {
  // Forms go before the application object they report to.
  DestroyComponents();
}

void TApplication::Run() {
  if (!mainForm_) return;
  mainForm_->Show();
  if (!terminated_) desktop_.RunLoop();
}

void TApplication::Terminate() {
  if (terminated_) return;
  terminated_ = true;
  desktop_.QuitLoop();
}

void TApplication::HandleException(const std::exception& error) {
  // A box runs a loop of its own, in which a timer may fail again: one box
  // at a time, not one more every period.
  if (showingError_) return;
  showingError_ = true;
  const struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{showingError_};
  desktop_.ShowError(error.what());
}

TColor TApplication::ResolveColor(TColor color) const {
  return IsSystemColor(color) ? desktop_.SystemColor(SystemColorIndex(color)) : color;
}

TApplication& CurrentApplication() {
  if (!Application) throw std::logic_error("the platform has not been started");
  return *Application;
}

void Dispatch(const std::function<void()>& work) noexcept {
  // Once the application is ending, nothing a desktop still delivers (a
  // queued timer message, say) reaches the program.
  if (Application && Application->Terminated()) return;
  try {
    work();
    return;
  } catch (const std::exception& error) {
    try {
      CurrentApplication().HandleException(error);
      return;
    } catch (...) {
    }
  } catch (...) {
    try {
      CurrentApplication().HandleException(std::runtime_error("unknown error"));
      return;
    } catch (...) {
    }
  }
  // Even the handler failed: say so where a developer can see it, and go on.
  std::fputs("an error could not be shown to the user\n", stderr);
}

}  // namespace ui
