/*
 * Turns a form's stored description into live components. ReadForm parses the whole text first, so
 * a syntax error surfaces before the form is changed. Builder then names the form, sets its
 * properties, creates the children in order and ties each to a published field of the same name.
 * Builder's own checks report through Fail, which throws, and nothing done up to that point is
 * undone.
 */
#include "ui/reader/form_reader.h"

#include <set>
#include <string>

#include "ui/errors.h"
#include "ui/form.h"
#include "ui/reader/class_registry.h"
#include "ui/reader/parser.h"

namespace ui {

namespace {

using reader::ObjectNode;
using reader::PropertyTable;
using reader::SourcePos;

class Builder {
 public:
  Builder(TForm& form, const FormClassInfo& info) : form_(form), info_(info) {}

  void Build(const ObjectNode& root) {
    if (root.className != info_.className) {
      Fail(root.classPos,
           "expected the class " + info_.className + ", found " + reader::Quote(root.className));
    }
    form_.SetName(root.name);
    SetProperties(form_, reader::FormProperties(), root, info_.className);
    for (const auto& child : root.children) AddChild(child);
    // Fields are assigned only while children are added, so one still unassigned here had no
    // object. It is reported at the root's closing 'end'.
    for (const auto& field : info_.fields) {
      if (!field.isAssigned(form_)) {
        Fail(root.endPos, "field '" + field.name + "' of " + info_.className +
                              " has no object in the description");
      }
    }
  }

 private:
  [[noreturn]] void Fail(SourcePos pos, const std::string& what) const {
    throw EFormReadError(info_.origin, pos.line, pos.column, what);
  }

  void AddChild(const ObjectNode& node) {
    const auto* entry = reader::FindClass(node.className);
    if (!entry) Fail(node.classPos, "unknown class " + reader::Quote(node.className));
    // The set holds only child names, so the form's own name is compared separately. That relies
    // on Build naming the form before it adds children.
    if (!names_.insert(node.name).second || node.name == form_.Name()) {
      Fail(node.pos, "a second object named " + reader::Quote(node.name));
    }
    const PublishedField* field = FindField(node.name);
    if (!field) {
      Fail(node.pos,
           info_.className + " has no field " + reader::Quote(node.name) + " for this object");
    }
    // The parser accepts deeper nesting, but here only the root may have children.
    if (!node.children.empty()) {
      Fail(node.children.front().pos, node.className + " cannot hold other objects");
    }
    TComponent& component = entry->create(form_);
    component.SetName(node.name);
    if (!field->assign(form_, component)) {
      Fail(node.classPos, "field '" + node.name + "' of " + info_.className + " is a " +
                              field->className + ", not a " + node.className);
    }
    SetProperties(component, entry->properties, node, node.className);
  }

  const PublishedField* FindField(const std::string& name) const {
    for (const auto& field : info_.fields) {
      if (field.name == name) return &field;
    }
    return nullptr;
  }

  void SetProperties(TComponent& component, const PropertyTable& table, const ObjectNode& node,
                     const std::string& className) {
    const reader::BindContext context{form_, info_};
    for (const auto& property : node.properties) {
      const auto* setter = table.Find(property.name);
      if (!setter) {
        Fail(property.pos, className + " has no property " + reader::Quote(property.name));
      }
      // ValueError derives from std::invalid_argument, so its handler must come first; swapped,
      // the general one would catch both and the message would lose the property name. Other
      // exception types pass through without a position.
      try {
        (*setter)(component, property.value, context);
      } catch (const reader::ValueError& error) {
        Fail(property.value.pos, property.name + ": " + error.what());
      } catch (const std::invalid_argument& error) {
        Fail(property.value.pos, error.what());  // the component names the property
      }
    }
  }

  TForm& form_;
  const FormClassInfo& info_;
  std::set<std::string> names_;
};

}  // namespace

void ReadForm(TForm& form) {
  const FormClassInfo& info = form.ClassInfo();
  Builder(form, info).Build(reader::Parse(info.description, info.origin));
}

}  // namespace ui
