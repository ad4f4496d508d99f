/*
 * Turns the class and property names of a form description into calls on components. FindClass
 * gives a class entry, with its creator and property table, and FormProperties gives the form's
 * own table. PropertyTable::Find then yields the Setter for a name, trying the base table when the
 * class has no entry itself. A Setter checks the value first and only then casts the component and
 * calls its method, so a value refused with a ValueError leaves the component unchanged.
 */
#include "ui/reader/class_registry.h"

#include <array>
#include <cstdint>

#include "ui/color.h"
#include "ui/form.h"
#include "ui/graphics.h"
#include "ui/shape.h"
#include "ui/static_text.h"
#include "ui/timer.h"
#include "ui/track_bar.h"

namespace ui::reader {

namespace {

// One accepted spelling and what it stands for. The name is only a view, so it must point at text
// that outlives the entry, as the string literals used here do.
template <class T>
struct Named {
  std::string_view name;
  T value;
};

// Setters call this before they read the integer, text or items of a value, so a value of the
// wrong kind is refused and not read through the wrong field.
void ExpectKind(const Value& value, Value::Kind kind) {
  if (value.kind != kind) {
    throw ValueError(std::string("expected ") + KindName(kind) + ", found " + KindName(value.kind));
  }
}

// The match is exact, including case, and the first entry wins. A miss lists every accepted name
// in table order: a bad boolean ends in "is not a boolean (one of False, True)".
template <class T>
T Lookup(const std::vector<Named<T>>& names, std::string_view name, const char* what) {
  for (const auto& entry : names) {
    if (entry.name == name) return entry.value;
  }
  std::string known;
  for (const auto& entry : names) known += (known.empty() ? "" : ", ") + std::string(entry.name);
  throw ValueError(Quote(name) + " is not " + what + " (one of " + known + ")");
}

// A cast by reference throws std::bad_cast, not ValueError, when the component is of another
// class. Derived classes pass, which is how the setters of a base table serve the classes whose
// tables build on it.
template <class C>
C& As(TComponent& component) {
  return dynamic_cast<C&>(component);
}

// The values an integer property may take: what the layer and both
// desktops can carry without overflow (X11 and the classic Windows controls
// work in 16 bits).
struct Range {
  // Both ends are themselves allowed.
  int lowest;
  int highest;
};
constexpr Range kCoordinate{-32768, 32767};
constexpr Range kExtent{0, 32767};
// Starts at 1, so a step or length of zero is refused.
constexpr Range kStep{1, 32767};
constexpr Range kTabOrder{0, 32767};
constexpr Range kPenWidth{0, 100};
// Negative heights are valid: the sign tells a character height from a cell height.
constexpr Range kFontHeight{-1000, 1000};
constexpr Range kPixelsPerInch{48, 480};
constexpr Range kInterval{0, 2147483647};

// The range and the function are copied into the closure, so the Setter stays usable after the
// table is built. A Width of 40000 against kExtent throws "40000 is not within 0..32767" and never
// reaches the component.
template <class C, class F>
Setter Int(Range range, F set) {
  return [range, set](TComponent& c, const Value& v, const BindContext&) {
    ExpectKind(v, Value::Kind::Integer);
    if (v.integer < range.lowest || v.integer > range.highest) {
      throw ValueError(std::to_string(v.integer) + " is not within " +
                       std::to_string(range.lowest) + ".." + std::to_string(range.highest));
    }
    set(As<C>(c), v.integer);
  };
}

template <class C, class F>
Setter Bool(F set) {
  // Booleans arrive as the identifiers True and False; a number such as 1 fails the kind check.
  return [set](TComponent& c, const Value& v, const BindContext&) {
    ExpectKind(v, Value::Kind::Identifier);
    set(As<C>(c), Lookup<bool>({{"False", false}, {"True", true}}, v.text, "a boolean"));
  };
}

template <class C, class F>
Setter String(F set) {
  return [set](TComponent& c, const Value& v, const BindContext&) {
    ExpectKind(v, Value::Kind::String);
    set(As<C>(c), v.text);
  };
}

// A number is limited to 24 bits, 0xFFFFFF being 16777215. The names also offer the system colours
// clBtnFace and clWindowText, whose actual shade depends on the desktop's palette.
TColor ColorValue(const Value& v) {
  if (v.kind == Value::Kind::Integer) {
    if (v.integer < 0 || v.integer > 0xFFFFFF) {
      throw ValueError(std::to_string(v.integer) + " is not within 0..16777215");
    }
    return static_cast<TColor>(v.integer);
  }
  if (v.kind != Value::Kind::Identifier) {
    throw ValueError(std::string("expected a colour name or number, found ") + KindName(v.kind));
  }
  return Lookup<TColor>({{"clBlack", clBlack},
                         {"clMaroon", clMaroon},
                         {"clGreen", clGreen},
                         {"clNavy", clNavy},
                         {"clGray", clGray},
                         {"clRed", clRed},
                         {"clLime", clLime},
                         {"clYellow", clYellow},
                         {"clBlue", clBlue},
                         {"clWhite", clWhite},
                         {"clBtnFace", clBtnFace},
                         {"clWindowText", clWindowText}},
                        v.text, "a colour");
}

template <class C, class F>
Setter Color(F set) {
  return [set](TComponent& c, const Value& v, const BindContext&) { set(As<C>(c), ColorValue(v)); };
}

// The names are moved into the closure and kept for every later call, but `what` is kept as a bare
// pointer, so pass a string literal or other text that lives as long as the Setter.
template <class C, class E, class F>
Setter Enum(std::vector<Named<E>> names, const char* what, F set) {
  return [names = std::move(names), what, set](TComponent& c, const Value& v, const BindContext&) {
    ExpectKind(v, Value::Kind::Identifier);
    set(As<C>(c), Lookup(names, v.text, what));
  };
}

// Each style's enum value is its bit position, so a style numbered 2 adds 4. An empty set gives 0,
// and a style listed twice changes nothing because the bits are combined with OR.
unsigned FontStyles(const Value& v) {
  ExpectKind(v, Value::Kind::Set);
  unsigned styles = 0;
  for (const auto& item : v.items) {
    const auto style = Lookup<TFontStyle>({{"fsBold", fsBold},
                                           {"fsItalic", fsItalic},
                                           {"fsUnderline", fsUnderline},
                                           {"fsStrikeOut", fsStrikeOut}},
                                          item, "a font style");
    styles |= 1U << style;
  }
  return styles;
}

// The value names a method of the form's class, not of the timer, so the method found is bound to
// the form instance in the context and the result is given to the timer. This is the one Setter
// here that needs the context.
Setter TimerEvent() {
  return [](TComponent& c, const Value& v, const BindContext& context) {
    ExpectKind(v, Value::Kind::Identifier);
    for (const auto& method : context.info.methods) {
      if (method.name == v.text) return As<TTimer>(c).SetOnTimer(method.bind(context.form));
    }
    throw ValueError(context.info.className + " has no handler method " + Quote(v.text));
  };
}

// The null base ends the search in Find.
const PropertyTable kControl{
    nullptr,
    {{"Left", Int<TControl>(kCoordinate, [](TControl& c, int v) { c.SetLeft(v); })},
     {"Top", Int<TControl>(kCoordinate, [](TControl& c, int v) { c.SetTop(v); })},
     {"Width", Int<TControl>(kExtent, [](TControl& c, int v) { c.SetWidth(v); })},
     {"Height", Int<TControl>(kExtent, [](TControl& c, int v) { c.SetHeight(v); })}}};

const PropertyTable kWinControl{
    &kControl,
    {{"TabOrder", Int<TWinControl>(kTabOrder, [](TWinControl& c, int v) { c.SetTabOrder(v); })},
     {"TabStop", Bool<TWinControl>([](TWinControl& c, bool v) { c.SetTabStop(v); })}}};

// A dotted name is one whole key, not a path that is taken apart: the setter itself goes through
// Brush() or Pen() to the part it changes.
const PropertyTable kShape{
    &kControl,
    {{"Brush.Color", Color<TShape>([](TShape& c, TColor v) { c.Brush().SetColor(v); })},
     {"Pen.Color", Color<TShape>([](TShape& c, TColor v) { c.Pen().SetColor(v); })},
     {"Pen.Width", Int<TShape>(kPenWidth, [](TShape& c, int v) { c.Pen().SetWidth(v); })},
     {"Shape",
      Enum<TShape, TShapeType>({{"stRectangle", stRectangle},
                                {"stSquare", stSquare},
                                {"stRoundRect", stRoundRect},
                                {"stRoundSquare", stRoundSquare},
                                {"stEllipse", stEllipse},
                                {"stCircle", stCircle}},
                               "a shape", [](TShape& c, TShapeType v) { c.SetShape(v); })}}};

const PropertyTable kTrackBar{
    &kWinControl,
    {{"Min", Int<TTrackBar>(kCoordinate, [](TTrackBar& c, int v) { c.SetMin(v); })},
     {"Max", Int<TTrackBar>(kCoordinate, [](TTrackBar& c, int v) { c.SetMax(v); })},
     {"Position", Int<TTrackBar>(kCoordinate, [](TTrackBar& c, int v) { c.SetPosition(v); })},
     {"LineSize", Int<TTrackBar>(kStep, [](TTrackBar& c, int v) { c.SetLineSize(v); })},
     {"PageSize", Int<TTrackBar>(kStep, [](TTrackBar& c, int v) { c.SetPageSize(v); })},
     {"Frequency", Int<TTrackBar>(kStep, [](TTrackBar& c, int v) { c.SetFrequency(v); })},
     {"ThumbLength", Int<TTrackBar>(kStep, [](TTrackBar& c, int v) { c.SetThumbLength(v); })}}};

const PropertyTable kStaticText{
    &kWinControl,
    {{"Caption", String<TStaticText>([](TStaticText& c, std::string v) { c.SetCaption(v); })}}};

// Has its own Left and Top because the ones in kControl cast to TControl. Interval's upper bound
// is the largest signed 32-bit value and its lower bound is 0, so the cast to an unsigned type
// cannot change it.
const PropertyTable kTimer{
    nullptr,
    {{"Left", Int<TTimer>(kCoordinate, [](TTimer& c, int v) { c.SetLeft(v); })},
     {"Top", Int<TTimer>(kCoordinate, [](TTimer& c, int v) { c.SetTop(v); })},
     {"Interval",
      Int<TTimer>(kInterval,
                  [](TTimer& c, int v) { c.SetInterval(static_cast<std::uint32_t>(v)); })},
     {"Enabled", Bool<TTimer>([](TTimer& c, bool v) { c.SetEnabled(v); })},
     {"OnTimer", TimerEvent()}}};

// Stands apart from kControl: a form's size is given by ClientWidth and ClientHeight, and a plain
// Width or Height is not found.
const PropertyTable kForm{
    nullptr,
    {{"Left", Int<TForm>(kCoordinate, [](TForm& f, int v) { f.SetLeft(v); })},
     {"Top", Int<TForm>(kCoordinate, [](TForm& f, int v) { f.SetTop(v); })},
     {"BorderStyle",
      Enum<TForm, TFormBorderStyle>({{"bsNone", bsNone},
                                     {"bsSingle", bsSingle},
                                     {"bsSizeable", bsSizeable},
                                     {"bsDialog", bsDialog}},
                                    "a border style",
                                    [](TForm& f, TFormBorderStyle v) { f.SetBorderStyle(v); })},
     {"Caption", String<TForm>([](TForm& f, std::string v) { f.SetCaption(std::move(v)); })},
     {"ClientHeight", Int<TForm>(kExtent, [](TForm& f, int v) { f.SetClientHeight(v); })},
     {"ClientWidth", Int<TForm>(kExtent, [](TForm& f, int v) { f.SetClientWidth(v); })},
     {"Color", Color<TForm>([](TForm& f, TColor v) { f.SetColor(v); })},
     {"Font.Charset",
      Enum<TForm, int>({{"ANSI_CHARSET", ANSI_CHARSET},
                        {"DEFAULT_CHARSET", DEFAULT_CHARSET},
                        {"SYMBOL_CHARSET", SYMBOL_CHARSET}},
                       "a character set", [](TForm& f, int v) { f.Font().Charset = v; })},
     {"Font.Color", Color<TForm>([](TForm& f, TColor v) { f.Font().Color = v; })},
     {"Font.Height", Int<TForm>(kFontHeight, [](TForm& f, int v) { f.Font().Height = v; })},
     {"Font.Name", String<TForm>([](TForm& f, std::string v) { f.Font().Name = std::move(v); })},
     {"Font.Style", [](TComponent& c, const Value& v,
                       const BindContext&) { As<TForm>(c).Font().Style = FontStyles(v); }},
     {"OldCreateOrder", Bool<TForm>([](TForm& f, bool v) { f.SetOldCreateOrder(v); })},
     {"PixelsPerInch", Int<TForm>(kPixelsPerInch, [](TForm& f, int v) { f.SetPixelsPerInch(v); })},
     {"TextHeight", Int<TForm>(kExtent, [](TForm& f, int v) { f.SetTextHeight(v); })}}};

// The owner is passed to the constructor and also receives the unique_ptr, so it holds the
// component; the caller gets a reference and must not delete it.
template <class C>
TComponent& Create(TComponent& owner) {
  return owner.InsertComponent(std::make_unique<C>(&owner));
}

// Defined after the tables it names, because objects in one source file are initialised in order
// of definition. A new component class needs a line here and a larger array size.
const std::array<ClassEntry, 4> kClasses{{{"TShape", Create<TShape>, kShape},
                                          {"TTrackBar", Create<TTrackBar>, kTrackBar},
                                          {"TStaticText", Create<TStaticText>, kStaticText},
                                          {"TTimer", Create<TTimer>, kTimer}}};

}  // namespace

// A class's own entries are tried first, so they would hide a base entry of the same name.
// "Height" on a track bar misses in kTrackBar and kWinControl and is found in kControl. The
// pointer leads into the table and is valid only while the table lives; null means no table in the
// chain knows the name.
const Setter* PropertyTable::Find(std::string_view name) const {
  for (const auto& [key, setter] : own_) {
    if (key == name) return &setter;
  }
  return base_ ? base_->Find(name) : nullptr;
}

// Gives null for an unknown name, which the caller must check. The form's class is not in the
// list, since its properties come from FormProperties.
const ClassEntry* FindClass(std::string_view name) {
  for (const auto& entry : kClasses) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

const PropertyTable& FormProperties() { return kForm; }

}  // namespace ui::reader
