// The beat window's real Qt widgets, on the toolkit's offscreen platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <memory>
#include <ostream>

#include "app/Unit1.h"
#include "ui/application.h"
#include "ui/platform.h"
#include "ui/qt/qt_desktop.h"

namespace {

// Builds the form on real Qt widgets for each test. `desktop` and `platform` are members, so they
// are in place before the constructor body creates the form, and `platform` is destroyed before
// the `desktop` it refers to.
class QtWindow : public ::testing::Test {
 protected:
  QtWindow() {
    sinceCreated.start();
    BeatPhase = 1;
    ui::Application->CreateForm(Form1);
    Form1->Show();
    // The form does not hand out its widget here, so it is found by object name; `window` stays
    // null if there is none.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == "Form1") window = widget;
    }
  }
  ~QtWindow() override { Form1 = nullptr; }

  QWidget* Child(const char* name) const { return window->findChild<QWidget*>(name); }
  QSlider* Slider() const { return window->findChild<QSlider*>("TrackBar1"); }
  QImage Lamp(const char* name) const {
    // Pending events are handled first, so that the picture shows the lamp after any update still
    // queued.
    QApplication::processEvents();
    return Child(name)->grab().toImage();
  }

  // The cast needs the application object to be a QApplication, which the test program's main
  // creates before any test runs.
  ui::qt::QtDesktop desktop{*static_cast<QApplication*>(QCoreApplication::instance())};
  ui::PlatformScope platform{desktop};
  QWidget* window = nullptr;
  QElapsedTimer sinceCreated;  // started before the form's timer
};

TEST_F(QtWindow, WindowHasItsStoredLook) {
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "super :)");
  EXPECT_EQ(window->size(), QSize(198, 136));
  EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "the border cannot resize it";
  // The program's own icon, linked in as a resource, pixel for pixel.
  const QImage icon(BEAT_SOURCE_DIR "/app/icons/MAINICON.png");
  ASSERT_EQ(icon.size(), QSize(32, 32));
  const QImage shown = window->windowIcon().pixmap(QSize(32, 32)).toImage();
  // QImage's comparison also looks at the pixel format, so both sides are converted to the same
  // one first.
  EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32),
            icon.convertToFormat(QImage::Format_ARGB32))
      << "the window shows an icon of " << shown.width() << "x" << shown.height();
  EXPECT_EQ(Child("Shape1")->geometry(), QRect(16, 16, 65, 65));
  EXPECT_EQ(Child("Shape2")->geometry(), QRect(120, 16, 65, 65));
  EXPECT_EQ(Child("TrackBar1")->geometry(), QRect(8, 96, 145, 33));
  EXPECT_EQ(Child("StaticText1")->geometry(), QRect(160, 104, 24, 17));
  EXPECT_EQ(Child("StaticText1")->font().pixelSize(), 11);
  EXPECT_EQ(Child("StaticText1")->property("text").toString(), "bpm");

  QSlider* slider = Slider();
  EXPECT_EQ(slider->orientation(), Qt::Horizontal);
  EXPECT_EQ(slider->minimum(), 1);
  EXPECT_EQ(slider->maximum(), 1000);
  EXPECT_EQ(slider->value(), 700);
  EXPECT_EQ(slider->tickPosition(), QSlider::TicksBelow);
  EXPECT_EQ(slider->tickInterval(), 1);
  EXPECT_EQ(window->focusWidget(), slider) << "the slider has the focus in its window";
}

struct KeyCase {
  int from;
  Qt::Key key;
  int to;
};

// GoogleTest finds this by its name and signature and uses it to describe a failing case; without
// it the struct would be printed as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
  const std::unique_ptr<char[]> key(QTest::toString(c.key));  // the caller frees it
  *os << key.get() << " from " << c.from;
}

// QtWindow brings the fixture and WithParamInterface adds GetParam, so every key case gets a fresh
// window.
class SliderKeys : public QtWindow, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SliderKeys, MoveTheThumbAndTheComponentFollows) {
  // The start value goes in through the component and the key goes to the widget, so the test
  // covers both directions between them.
  Form1->TrackBar1->SetPosition(GetParam().from);
  QTest::keyClick(Slider(), GetParam().key);
  EXPECT_EQ(Slider()->value(), GetParam().to);
  EXPECT_EQ(Form1->TrackBar1->Position(), GetParam().to);
}

// Arrows move by the line size of 1 and page keys by the page size of 2, with Page Up raising the
// value. Steps past an end stop there: 2 - 2 = 0 becomes 1, and 999 + 2 = 1001 becomes 1000.
INSTANTIATE_TEST_SUITE_P(
    Qt, SliderKeys,
    ::testing::Values(KeyCase{700, Qt::Key_Right, 701}, KeyCase{700, Qt::Key_Left, 699},
                      KeyCase{700, Qt::Key_PageUp, 702}, KeyCase{700, Qt::Key_PageDown, 698},
                      KeyCase{700, Qt::Key_Home, 1}, KeyCase{700, Qt::Key_End, 1000},
                      KeyCase{1, Qt::Key_Left, 1}, KeyCase{2, Qt::Key_PageDown, 1},
                      KeyCase{1000, Qt::Key_Right, 1000}, KeyCase{999, Qt::Key_PageUp, 1000}));

TEST_F(QtWindow, MouseOnTheSliderMovesIt) {
  QSlider* slider = Slider();
  // A third of the height, y 11 of 33, keeps the click on the groove, above the tick marks that
  // are drawn below it.
  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 3, slider->height() / 3));
  EXPECT_GT(Form1->TrackBar1->Position(), 700) << "a click right of the thumb moves it right";
  const int afterClick = Form1->TrackBar1->Position();

  // Drag the thumb to the far left.
  slider->setValue(500);
  const QPoint thumb(slider->width() / 2, slider->height() / 3);
  QTest::mousePress(slider, Qt::LeftButton, {}, thumb);
  QTest::mouseMove(slider, QPoint(-40, thumb.y()));
  QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(-40, thumb.y()));
  EXPECT_EQ(Form1->TrackBar1->Position(), 1);
  EXPECT_NE(afterClick, 1);
}

TEST_F(QtWindow, LampsShowTheirColourInsideABlackOutline) {
  const QColor face = QApplication::palette().color(QPalette::Button);
  struct Expect {
    const char* lamp;
    QColor fill;
  };
  const auto check = [&](std::initializer_list<Expect> lamps) {
    for (const Expect& e : lamps) {
      const QImage image = Lamp(e.lamp);
      ASSERT_EQ(image.size(), QSize(65, 65));
      EXPECT_EQ(image.pixelColor(32, 32), e.fill) << e.lamp << " centre";
      EXPECT_EQ(image.pixelColor(10, 32), e.fill) << e.lamp << " inside the left edge";
      // In a picture 65 pixels wide the centre is 32 and the outermost pixels are 0 and 64, where
      // the circle touches the border. The corner pixel (1, 1) is about 44 pixels from the centre,
      // outside the radius, so the window's face shows there.
      for (const QPoint edge : {QPoint(0, 32), QPoint(64, 32), QPoint(32, 0), QPoint(32, 64)}) {
        EXPECT_EQ(image.pixelColor(edge), QColor(Qt::black)) << e.lamp << " outline";
      }
      EXPECT_EQ(image.pixelColor(1, 1), face) << e.lamp << " corner shows the window";
    }
  };
  check({{"Shape1", Qt::black}, {"Shape2", Qt::black}});
  // Calling the handler directly gives a tick without waiting for the real timer.
  Form1->Timer1Timer(Form1->Timer1);
  check({{"Shape1", QColor(255, 0, 0)}, {"Shape2", Qt::black}});
  Form1->Timer1Timer(Form1->Timer1);
  check({{"Shape1", Qt::black}, {"Shape2", QColor(0, 128, 0)}});
}

// The face and the label's text are the desktop's colours as they are now:
// a theme change reaches the application palette, and the window follows
// it, while the lamps keep theirs.
TEST_F(QtWindow, TheFaceAndTextFollowTheApplicationPalette) {
  const QPalette before = QApplication::palette();
  QPalette changed = before;
  changed.setColor(QPalette::Button, QColor(200, 0, 200));
  changed.setColor(QPalette::WindowText, QColor(0, 0, 255));
  QApplication::setPalette(changed);
  QApplication::processEvents();
  const QImage face = window->grab().toImage();
  const QImage label = Child("StaticText1")->grab().toImage();
  // The palette belongs to the whole application, so it is put back once both pictures are taken
  // and before anything is checked.
  QApplication::setPalette(before);

  EXPECT_EQ(face.pixelColor(3, 3), QColor(200, 0, 200)) << "the face kept its colour";
  int textPixels = 0;
  for (int y = 0; y < label.height(); ++y) {
    // Pixels blended with the background at the edges of the letters are not pure blue and do not
    // count, so the check asks for a few matches and no exact number.
    for (int x = 0; x < label.width(); ++x) textPixels += label.pixelColor(x, y) == Qt::blue;
  }
  EXPECT_GT(textPixels, 5) << "the label's text kept its colour";
  // The left lamp starts at (16, 16) in the window, so its centre is at (48, 48) and its left
  // outline at (16, 48).
  EXPECT_EQ(face.pixelColor(16 + 32, 16 + 32), Qt::black) << "a lamp took the palette's colour";
  EXPECT_EQ(face.pixelColor(16, 16 + 32), Qt::black) << "a lamp's outline took the palette's";
}

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // False lets the event go on to the widget. True would swallow it, and the lamp would never be
    // painted.
    return false;
  }
};

TEST_F(QtWindow, LampsRepaintAtMostOncePerFrameHoweverFastTheBeat) {
  Form1->Timer1->SetEnabled(false);  // only the ticks below change the lamps
  PaintCounter counter;
  Child("Shape1")->installEventFilter(&counter);
  QApplication::processEvents();
  QElapsedTimer elapsed;
  elapsed.start();
  for (int tick = 0; tick < 200; ++tick) {  // a 1 ms beat
    Form1->Timer1Timer(Form1->Timer1);
    QTest::qWait(1);
  }
  // The last colour reaches the screen: read what the window last put out,
  // not a fresh rendering of the widget.
  const QColor left = BeatPhase == 0 ? Qt::red : Qt::black;
  const QColor right = BeatPhase == 0 ? Qt::black : QColor(0, 128, 0);
  QImage screen;
  // The last repaint may still be waiting for its frame, so the screen is read again until it
  // matches or 3 seconds pass. The size is compared first, so no pixel is read from an empty
  // picture.
  const bool shown = QTest::qWaitFor(
      [&] {
        screen = window->screen()->grabWindow(window->winId()).toImage();
        return screen.size() == QSize(198, 136) && screen.pixelColor(16 + 32, 16 + 32) == left &&
               screen.pixelColor(120 + 32, 16 + 32) == right;
      },
      3000);
  EXPECT_TRUE(shown) << "the screen shows "
                     << screen.pixelColor(16 + 32, 16 + 32).name().toStdString() << " and "
                     << screen.pixelColor(120 + 32, 16 + 32).name().toStdString();
  // One frame is taken as 16 ms, and the wait for the screen counts too. A run of 320 ms allows 20
  // + 3 = 23 paints for its 200 ticks. The lower bound of 3 rules out a lamp that is painted just
  // once at the end.
  const double frames = static_cast<double>(elapsed.elapsed()) / 16.0;
  EXPECT_GE(counter.paints, 3);
  EXPECT_LE(counter.paints, frames + 3) << "over " << elapsed.elapsed() << " ms";
}

TEST_F(QtWindow, TheTimerTicksThroughTheLoop) {
  // Real time, with bounds only: the first tick waits its full stored second.
  ASSERT_TRUE(QTest::qWaitFor([] { return BeatPhase == 0; }, 5000));
  EXPECT_GE(sinceCreated.elapsed(), 1000) << "the first tick came early";
  EXPECT_EQ(Form1->Timer1->Interval(), 301U);
}

TEST_F(QtWindow, TheWindowManagersCloseEndsTheLoop) {
  // The zero delay queues the close until the loop runs, so Run itself has to handle the request.
  QTimer::singleShot(0, window, [this] { window->close(); });
  ui::Application->Run();  // returns once the close request is handled
  EXPECT_TRUE(ui::Application->Terminated());
  EXPECT_TRUE(window->isVisible()) << "the window goes when the application frees it";
}

TEST_F(QtWindow, TerminatingTheApplicationEndsTheLoopWhateverAsksForIt) {
  QElapsedTimer elapsed;
  elapsed.start();
  QTimer::singleShot(0, window, [] { ui::Application->Terminate(); });
  // Should Terminate fail to end the loop, this does so after 5 seconds. The limit of 4000 ms
  // below is shorter, so the test then fails instead of hanging.
  QTimer::singleShot(5000, window, [] { QCoreApplication::exit(1); });  // a guard, not the test
  ui::Application->Run();
  EXPECT_LT(elapsed.elapsed(), 4000) << "the loop went on after Terminate";
}

}  // namespace
