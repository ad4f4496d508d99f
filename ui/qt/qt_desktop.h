#pragma once

#include <QApplication>

#include "ui/desktop.h"

namespace ui::qt {

// The desktop on Qt Widgets. One per process, living inside the QApplication.
class QtDesktop : public Desktop {
 public:
  explicit QtDesktop(QApplication& application);

  std::unique_ptr<WindowPeer> OpenWindow(const WindowSpec& spec, WindowListener& listener) override;
  std::unique_ptr<TimerPeer> CreateTimer(TimerListener& listener) override;
  TColor SystemColor(int index) const override;
  void RunLoop() override;
  void QuitLoop() override;
  void ShowError(const std::string& message) override;

 private:
  QApplication& application_;
};

}  // namespace ui::qt
