/*
 * Brackets a program's run between creating and freeing the global Application, and turns an
 * escaping std::exception into exit code 1.
 */
#include "ui/platform.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

#include "ui/application.h"

namespace ui {

PlatformScope::PlatformScope(Desktop& desktop) {
  if (Application) throw std::logic_error("the platform is already started");
  application_ = std::make_unique<TApplication>(desktop);
  Application = application_.get();
}

PlatformScope::~PlatformScope() {
  // Forms and their components are freed while Application still answers.
  application_.reset();
  Application = nullptr;
}

int RunProgramOn(Desktop& desktop, const std::function<void()>& mainRoutine) {
  // Declared outside the try, so Application still exists while the error is shown.
  PlatformScope platform(desktop);
  try {
    mainRoutine();
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    // The text is already on stderr, so a failing dialog does not change the exit code.
    try {
      desktop.ShowError(error.what());
    } catch (...) {
    }
    return 1;
  }
}

}  // namespace ui
