/*
 * Gives lamps a spoken description and tells assistive technology when it changes. The factory
 * wraps a ShapeWidget in an interface that works out the description on request from the current
 * brush colour. DescriptionAnnouncer asks its pacer whether to announce now; if not, a single-shot
 * timer announces later, when the colour read is the latest one.
 */
#include "ui/qt/qt_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <algorithm>
#include <chrono>

#include "ui/color.h"
#include "ui/qt/qt_controls.h"

namespace ui::qt {

namespace {

class LampAccessible : public QAccessibleWidget {
 public:
  explicit LampAccessible(ShapeWidget* lamp)
      : QAccessibleWidget(lamp, QAccessible::Graphic), lamp_(lamp) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Description) {
      return QString::fromStdString(ColorName(lamp_->BrushColor()));
    }
    return QAccessibleWidget::text(kind);
  }

 private:
  ShapeWidget* lamp_;
};

QAccessibleInterface* AccessibleFor(const QString& /*className*/, QObject* object) {
  if (auto* lamp = dynamic_cast<ShapeWidget*>(object)) return new LampAccessible(lamp);
  // Null lets Qt go on to its other factories for this object.
  return nullptr;
}

}  // namespace

DescriptionAnnouncer::DescriptionAnnouncer(QWidget* widget) : widget_(widget) {
  due_.setSingleShot(true);
  due_.setTimerType(Qt::PreciseTimer);  // a coarse one may come early
  QObject::connect(&due_, &QTimer::timeout, widget_, [this] { Announce(); });
}

void DescriptionAnnouncer::Changed() {
  if (!QAccessible::isActive()) return;
  if (pacer_.Changed(ChangePacer::Clock::now())) {
    Announce();
  } else if (const auto due = pacer_.Due(); due && !due_.isActive()) {
    // Rounded up so that the timer is not set short of the interval's end: 120.3 ms left becomes
    // 121. A due time already past gives 0, not a negative wait.
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(*due - ChangePacer::Clock::now());
    due_.start(std::max<int>(0, static_cast<int>(wait.count())));
  }
}

void DescriptionAnnouncer::Announce() {
  pacer_.Announced(ChangePacer::Clock::now());
  QAccessibleEvent event(widget_, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&event);
}

void InstallAccessibility() {
  // The static's initialiser runs once however often this is called, so the factory is not
  // installed twice.
  static const bool installed = [] {
    QAccessible::installFactory(AccessibleFor);
    return true;
  }();
  (void)installed;
}

}  // namespace ui::qt
