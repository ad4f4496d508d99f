/*
 * Checks that ui::ReadForm fills a TTextForm from its textual description and that a broken
 * description is refused with a position and a message. The fixture reads against a simulated
 * desktop, whose clock a test can advance and whose live timers it can count. Two tests read sound
 * texts and inspect the properties and the bound event; one parameterised test runs a table of
 * broken texts. The texts are put together with the shared pieces kHead and kChildren, so expected
 * line numbers depend on how many lines those hold.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <memory>
#include <string>

#include "tests/sim/sim_desktop.h"
#include "tests/support/text_form.h"
#include "ui/application.h"
#include "ui/errors.h"
#include "ui/platform.h"
#include "ui/reader/form_reader.h"
#include "ui/reader/parser.h"

namespace {

// Objects for every field, so that a case fails only where it means to.
const std::string kChildren =
    "  object Shape1: TShape\n  end\n"
    "  object Shape2: TShape\n  end\n"
    "  object Timer1: TTimer\n  end\n"
    "  object TrackBar1: TTrackBar\n  end\n"
    "  object StaticText1: TStaticText\n  end\n";

class FormReader : public ::testing::Test {
 protected:
  // An exception from ReadForm passes through here and destroys the form on its way, so the error
  // test can check afterwards that no timer is left.
  std::unique_ptr<TTextForm> Read(const std::string& text) {
    auto form = std::make_unique<TTextForm>(nullptr, text);
    ui::ReadForm(*form);
    return form;
  }

  // Declared before the scope that is given it, so the desktop is built first and outlives the
  // scope.
  sim::SimDesktop desktop;
  ui::PlatformScope platform{desktop};
};

TEST_F(FormReader, ReadsEveryKindOfValue) {
  // Cutting kChildren at Timer1 keeps the two shapes; the other three objects are written out
  // after it, two of them with properties. Each field needs its object exactly once: a missing or
  // repeated one is an error of its own in the table below.
  auto form = Read(
      "object Main: TForm1\n"
      "  Caption = 'it''s  a [test] = ok'\n"
      "  Font.Style = [fsBold, fsStrikeOut]\n"
      "  Font.Height = -1000\n"
      "  Color = 16711680\n"
      "  BorderStyle = bsDialog\n"
      "  OldCreateOrder = True\n" +
      kChildren.substr(0, kChildren.find("  object Timer1")) +
      "  object Timer1: TTimer\n"
      "    Interval = 2147483647\n"
      "    Enabled = False\n"
      "    OnTimer = Timer1Timer\n"
      "  end\n"
      "  object TrackBar1: TTrackBar\n  end\n"
      "  object StaticText1: TStaticText\n"
      "    Caption = ''\n"
      "  end\n"
      "end\n");
  EXPECT_EQ(form->Name(), "Main");
  // Inside a string a doubled quote stands for one apostrophe, while the double space, the
  // brackets and the equals sign come through untouched.
  EXPECT_EQ(form->Caption(), "it's  a [test] = ok");
  EXPECT_EQ(form->Font().Style, (1U << ui::fsBold) | (1U << ui::fsStrikeOut));
  // The lowest height the reader accepts; the table below has the range -1000..1000.
  EXPECT_EQ(form->Font().Height, -1000);
  // 16711680 is 0xFF0000, so blue, not red, sits in the highest of the three bytes.
  EXPECT_EQ(form->Color(), ui::clBlue);
  EXPECT_EQ(form->BorderStyle(), ui::bsDialog);
  EXPECT_TRUE(form->OldCreateOrder());
  EXPECT_EQ(form->Timer1->Interval(), 2147483647U);
  EXPECT_FALSE(form->Timer1->Running());
  EXPECT_TRUE(form->Timer1->OnTimer()) << "bound though disabled";
  // Here the two quotes open and close an empty string; only inside a string do they mean an
  // apostrophe.
  EXPECT_EQ(form->StaticText1->Caption(), "");
}

TEST_F(FormReader, BindsEventsToTheFormsOwnMethods) {
  // Set to a value other than the expected 0, so that the check after the tick sees a change made
  // by the handler.
  BeatPhase = 1;
  auto form =
      Read("object Form1: TForm1\n" + kChildren.substr(0, kChildren.find("  object Timer1")) +
           "  object Timer1: TTimer\n    Interval = 10\n    OnTimer = Timer1Timer\n  end\n" +
           kChildren.substr(kChildren.find("  object TrackBar1")) + "end\n");
  EXPECT_TRUE(form->Timer1->Running()) << "binding the handler starts the timer";
  desktop.Advance(10);
  EXPECT_EQ(BeatPhase, 0) << "the window's tick ran";
  EXPECT_EQ(form->Shape1->Brush().Color(), ui::clRed);
}

struct ErrorCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::string text;
  int line;
  // Counted from 1, up to the character where the trouble starts: in "  Left = 12px" that is 12,
  // the p, not 10, where the number begins.
  int column;
  std::string message;
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class FormReaderErrors : public FormReader, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(FormReaderErrors, NamesWhereAndWhat) {
  const ErrorCase& c = GetParam();
  try {
    Read(c.text);
    // FAIL leaves the test at once, so the timer count at the end is checked only after an error.
    FAIL() << "read without error";
  } catch (const ui::EFormReadError& error) {
    EXPECT_EQ(error.Line(), c.line) << error.what();
    EXPECT_EQ(error.Column(), c.column) << error.what();
    EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    EXPECT_EQ(std::string(error.what()).rfind("test.form:", 0), 0U) << error.what();
    EXPECT_LT(std::string(error.what()).size(), 300U) << "a message of runaway length";
  }
  EXPECT_EQ(desktop.LiveTimerCount(), 0U) << "nothing of the half-built form lives on";
}

const std::string kHead = "object Form1: TForm1\n";

std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "object A" + std::to_string(i) + ": TForm1\n";
  for (int i = 0; i < depth; ++i) text += "end\n";
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Reader, FormReaderErrors,
    ::testing::Values(
        ErrorCase{"Empty", "", 1, 1, "expected 'object', found the end of the description"},
        ErrorCase{"WrongFormClass", "object Form1: TForm2\nend\n", 1, 15,
                  "expected the class TForm1, found 'TForm2'"},
        ErrorCase{"UnknownClass", kHead + "  object Shape1: TCircle\n  end\nend\n", 2, 18,
                  "unknown class 'TCircle'"},
        ErrorCase{"UnknownProperty", kHead + "  Colour = clRed\nend\n", 2, 3,
                  "TForm1 has no property 'Colour'"},
        ErrorCase{"UnknownChildProperty",
                  kHead + "  object Shape1: TShape\n    Brush.Colour = clRed\n  end\nend\n", 3, 5,
                  "TShape has no property 'Brush.Colour'"},
        ErrorCase{"StringForInteger", kHead + "  Left = '192'\nend\n", 2, 10,
                  "Left: expected an integer, found a string"},
        ErrorCase{"IntegerForString", kHead + "  Caption = 5\nend\n", 2, 13,
                  "Caption: expected a string, found an integer"},
        ErrorCase{"UnknownEnumValue",
                  kHead + "  object Shape1: TShape\n    Shape = stStar\n  end\nend\n", 3, 13,
                  "'stStar' is not a shape"},
        ErrorCase{"UnknownColour", kHead + "  Color = clPurple\nend\n", 2, 11,
                  "'clPurple' is not a colour"},
        ErrorCase{"ColourOutOfRange", kHead + "  Color = 16777216\nend\n", 2, 11, "0..16777215"},
        ErrorCase{"UnknownBoolean", kHead + "  OldCreateOrder = Yes\nend\n", 2, 20,
                  "'Yes' is not a boolean"},
        ErrorCase{"UnknownSetMember", kHead + "  Font.Style = [fsBold, fsWide]\nend\n", 2, 16,
                  "'fsWide' is not a font style"},
        ErrorCase{"NegativeSize", kHead + "  object Shape1: TShape\n    Width = -5\n  end\nend\n",
                  3, 13, "Width: -5 is not within 0..32767"},
        ErrorCase{"SizeBeyondTheDesktops",
                  kHead + "  object Shape1: TShape\n    Width = 2147483647\n  end\nend\n", 3, 13,
                  "Width: 2147483647 is not within 0..32767"},
        ErrorCase{"FontHeightBeyondNegation", kHead + "  Font.Height = -2147483648\nend\n", 2, 17,
                  "Font.Height: -2147483648 is not within -1000..1000"},
        ErrorCase{"PenWiderThanAnyShape",
                  kHead + "  object Shape1: TShape\n    Pen.Width = 101\n  end\nend\n", 3, 17,
                  "Pen.Width: 101 is not within 0..100"},
        ErrorCase{"TrackBarBeyondSixteenBits",
                  kHead + "  object TrackBar1: TTrackBar\n    Max = 40000\n  end\nend\n", 3, 11,
                  "Max: 40000 is not within -32768..32767"},
        ErrorCase{"NegativeInterval",
                  kHead + "  object Timer1: TTimer\n    Interval = -1\n  end\nend\n", 3, 16,
                  "Interval: -1 is not within 0..2147483647"},
        ErrorCase{"UnknownHandler",
                  kHead + "  object Timer1: TTimer\n    OnTimer = Timer2Timer\n  end\nend\n", 3, 15,
                  "TForm1 has no handler method 'Timer2Timer'"},
        ErrorCase{"ChildWithoutField", kHead + "  object Shape3: TShape\n  end\nend\n", 2, 3,
                  "TForm1 has no field 'Shape3'"},
        ErrorCase{"FieldOfAnotherClass", kHead + "  object Shape1: TTimer\n  end\nend\n", 2, 18,
                  "field 'Shape1' of TForm1 is a TShape, not a TTimer"},
        ErrorCase{"FieldNeverFilled",
                  kHead + kChildren.substr(0, kChildren.find("  object StaticText1")) + "end\n", 10,
                  1, "field 'StaticText1' of TForm1 has no object"},
        ErrorCase{"SameNameTwice",
                  kHead + "  object Shape1: TShape\n  end\n  object Shape1: TShape\n  end\nend\n",
                  4, 3, "a second object named 'Shape1'"},
        ErrorCase{
            "ChildOfAChild",
            kHead + "  object Shape1: TShape\n    object Shape2: TShape\n    end\n  end\nend\n", 3,
            5, "TShape cannot hold other objects"},
        ErrorCase{"UnterminatedString", kHead + "  Caption = 'super :)\nend\n", 2, 13,
                  "unterminated string"},
        ErrorCase{"UnterminatedObject", kHead + "  Left = 1\n", 3, 1,
                  "unterminated object 'Form1'"},
        ErrorCase{"TrailingText", kHead + "end\nend\n", 3, 1,
                  "expected the end of the description after the outermost 'end', found 'end'"},
        ErrorCase{"PropertyAfterChild", kHead + "  object Shape1: TShape\n  end\n  Left = 1\nend\n",
                  4, 3, "property 'Left' follows a child object; properties come before children"},
        ErrorCase{"MissingEquals", kHead + "  Left 192\nend\n", 2, 8, "expected '='"},
        ErrorCase{"MissingValue", kHead + "  Left =\nend\n", 3, 1, "expected a value"},
        ErrorCase{"MissingColon", "object Form1 TForm1\nend\n", 1, 14, "expected ':'"},
        ErrorCase{"UnclosedSet", kHead + "  Font.Style = [fsBold\nend\n", 3, 1, "expected ']'"},
        ErrorCase{"IntegerTooLarge", kHead + "  Left = 2147483648\nend\n", 2, 10,
                  "integer '2147483648' is out of the 32-bit range"},
        ErrorCase{"IntegerTooSmall", kHead + "  Left = -2147483649\nend\n", 2, 10,
                  "out of the 32-bit range"},
        ErrorCase{"HugeInteger", kHead + "  Left = 99999999999999999999999\nend\n", 2, 10,
                  "out of the 32-bit range"},
        ErrorCase{"DigitsRunIntoLetters", kHead + "  Left = 12px\nend\n", 2, 12,
                  "expected a digit"},
        ErrorCase{"UnexpectedCharacter", kHead + "  Left = #12\nend\n", 2, 10,
                  "unexpected character '#'"},
        ErrorCase{"ControlByte", kHead + "  Left = \x01\nend\n", 2, 10, "unexpected byte 0x01"},
        ErrorCase{"ByteOrderMark", "\xEF\xBB\xBF" + kHead + "end\n", 1, 1,
                  "starts with a UTF-8 byte-order mark"},
        ErrorCase{"LinesEndWithCrLfOrABareCr", "object Form1: TForm1\r\n\r  Colour = 1\rend\r", 3,
                  3, "TForm1 has no property 'Colour'"},
        ErrorCase{"ALongTokenIsCutInTheMessage",
                  kHead + "  Color = cl" + std::string(500, 'x') + "\nend\n", 2, 11,
                  "'cl" + std::string(38, 'x') + "...' (502 characters) is not a colour"},
        ErrorCase{"TooDeep", Nested(ui::reader::kMaxNesting + 1), ui::reader::kMaxNesting + 1, 1,
                  "nested deeper than 16 levels"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

}  // namespace
