#pragma once

#include <QTimer>
#include <QWidget>

#include "ui/change_pacer.h"

namespace ui::qt {

// Makes the lamps known to assistive technology (through Qt's AT-SPI bridge
// on Linux): each is a graphic named after its component, whose description
// is the colour it shows. Once per process.
void InstallAccessibility();

// Tells assistive technology that a widget's description changed, paced as
// ChangePacer says: screen readers keep what they read until told, so each
// change must be told, and at a fast beat not each one. Nothing is sent
// while no assistive technology listens.
class DescriptionAnnouncer {
 public:
  explicit DescriptionAnnouncer(QWidget* widget);
  void Changed();

 private:
  void Announce();

  QWidget* widget_;
  ChangePacer pacer_{ChangePacer::kAnnouncementInterval};
  QTimer due_;  // for a change put off
};

}  // namespace ui::qt
