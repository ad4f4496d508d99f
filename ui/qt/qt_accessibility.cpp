#include "ui/qt/qt_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>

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
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(AccessibleFor);
    return true;
  }();
  (void)installed;
}

}  // namespace ui::qt
