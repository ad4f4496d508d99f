#pragma once

// The classes a stored description may name, and the properties each takes.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/component.h"
#include "ui/published.h"
#include "ui/reader/parser.h"

namespace ui {
class TForm;
}

namespace ui::reader {

// A value the property cannot take; the reader adds where it stood.
class ValueError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

struct BindContext {
  TForm& form;
  const FormClassInfo& info;
};

using Setter = std::function<void(TComponent&, const Value&, const BindContext&)>;

class PropertyTable {
 public:
  PropertyTable(const PropertyTable* base, std::vector<std::pair<std::string_view, Setter>> own)
      : base_(base), own_(std::move(own)) {}
  const Setter* Find(std::string_view name) const;

 private:
  const PropertyTable* base_;
  std::vector<std::pair<std::string_view, Setter>> own_;
};

struct ClassEntry {
  std::string_view name;
  std::function<TComponent&(TComponent& owner)> create;
  const PropertyTable& properties;
};

// The component classes that may appear as children of a form; nullptr if
// `name` is none of them.
const ClassEntry* FindClass(std::string_view name);

// The properties of a form itself.
const PropertyTable& FormProperties();

}  // namespace ui::reader
