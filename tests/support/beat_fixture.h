#pragma once

#include <gtest/gtest.h>

#include "app/Unit1.h"
#include "tests/sim/sim_desktop.h"
#include "ui/application.h"
#include "ui/platform.h"

// The beat window created on a simulated desktop at virtual time 0, as the
// program creates it, with the beat phase as a freshly started process has it.
class BeatWindowTest : public ::testing::Test {
 protected:
  BeatWindowTest() {
    BeatPhase = 1;
    ui::Application->CreateForm(Form1);
  }
  ~BeatWindowTest() override { Form1 = nullptr; }

  ui::TColor LeftLamp() const { return desktop.Shape("Shape1").spec.brushColor; }
  ui::TColor RightLamp() const { return desktop.Shape("Shape2").spec.brushColor; }
  const std::vector<std::uint64_t>& Ticks() const { return desktop.OnlyTimer().firings; }
  std::uint64_t Gap(std::size_t tick) const { return Ticks().at(tick) - Ticks().at(tick - 1); }

  sim::SimDesktop desktop;
  ui::PlatformScope platform{desktop};
};
