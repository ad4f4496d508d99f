#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "ui/color.h"
#include "ui/component.h"
#include "ui/desktop.h"
#include "ui/form.h"
#include "ui/reader/form_reader.h"

namespace ui {

// The application object: owns the forms, runs the message loop and shows the
// message of any error raised while a message is handled.
class TApplication : public TComponent {
 public:
  explicit TApplication(ui::Desktop& desktop);
  ~TApplication() override;

  ui::Desktop& Desktop() const { return desktop_; }
  TForm* MainForm() const { return mainForm_; }
  bool Terminated() const { return terminated_; }

  void Initialize() {}

  // Builds a form of class F from its stored description, creates its window
  // and stores it in `reference`. The first form created is the main form.
  // On an error nothing is kept: the half-built form is freed, unseen.
  template <class F, class... Args>
  void CreateForm(F*& reference, Args&&... args) {
    auto form = std::make_unique<F>(this, std::forward<Args>(args)...);
    ReadForm(*form);
    form->CreateHandle();
    reference = &InsertComponent(std::move(form));
    if (!mainForm_) mainForm_ = reference;
  }

  // Shows the main form and dispatches messages until Terminate.
  void Run();
  void Terminate();

  // Shows the error's message to the user; the loop goes on. While one
  // message is shown, further errors are not.
  void HandleException(const std::exception& error);

  TColor ResolveColor(TColor color) const;

 private:
  ui::Desktop& desktop_;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  bool showingError_ = false;
};

// The one application object of the process, while the platform is started.
extern TApplication* Application;

// The application object; throws std::logic_error when the platform is not
// started.
TApplication& CurrentApplication();

// Runs an event's work on behalf of the desktop: any exception goes to the
// application's handler and never unwinds into desktop code.
void Dispatch(const std::function<void()>& work) noexcept;

}  // namespace ui
