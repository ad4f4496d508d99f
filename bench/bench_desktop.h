#pragma once

#include <memory>
#include <string>

#include "ui/desktop.h"

namespace bench {

// The real desktop the benchmark runs the window on, with what it can count.
class BenchDesktop {
 public:
  virtual ~BenchDesktop() = default;
  virtual ui::Desktop& Desktop() = 0;
  // A window has been opened and shown: what counts its paints watches it.
  virtual void Opened() {}
  // Paint events the lamps have had so far, or -1 where not counted.
  virtual long LampPaints() const = 0;
  // A name for the rows: "offscreen", "x11", "wine"...
  virtual std::string Name() const = 0;
};

std::unique_ptr<BenchDesktop> OpenBenchDesktop(int& argc, char** argv);

}  // namespace bench
