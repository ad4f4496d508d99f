// Feeds arbitrary text to the stored-description reader. Any outcome but a
// built form or an EFormReadError is a bug.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tests/support/text_form.h"
#include "ui/application.h"
#include "ui/errors.h"
#include "ui/platform.h"
#include "ui/reader/form_reader.h"

namespace {

class NullTimer : public ui::TimerPeer {
 public:
  bool Start(std::uint32_t) override { return true; }
  void Stop() override {}
};

// A desktop that shows nothing: the reader only needs timers and colours.
class NullDesktop : public ui::Desktop {
 public:
  std::unique_ptr<ui::WindowPeer> OpenWindow(const ui::WindowSpec&,
                                               ui::WindowListener&) override {
    return nullptr;
  }
  std::unique_ptr<ui::TimerPeer> CreateTimer(ui::TimerListener&) override {
    return std::make_unique<NullTimer>();
  }
  ui::TColor SystemColor(int) const override { return 0; }
  void RunLoop() override {}
  void QuitLoop() override {}
  void ShowError(const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static NullDesktop desktop;
  static ui::PlatformScope platform(desktop);
  TTextForm form(nullptr, std::string(reinterpret_cast<const char*>(data), size));
  try {
    ui::ReadForm(form);
  } catch (const ui::EFormReadError&) {
  }
  return 0;
}
