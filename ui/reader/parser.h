#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/reader/tokenizer.h"

namespace ui::reader {

struct Value {
  enum class Kind { Integer, Identifier, String, Set };
  Kind kind = Kind::Integer;
  std::int32_t integer = 0;
  std::string text;                // identifier or string
  std::vector<std::string> items;  // set members
  SourcePos pos;
};

struct Property {
  std::string name;  // dotted, e.g. Brush.Color
  Value value;
  SourcePos pos;
};

struct ObjectNode {
  std::string name;
  std::string className;
  SourcePos pos;
  SourcePos classPos;
  SourcePos endPos;
  std::vector<Property> properties;  // in stored order
  std::vector<ObjectNode> children;  // in stored order
};

inline constexpr int kMaxNesting = 16;

// Parses a whole description:
//   object Name: Class  { Property = Value }  { object ... end }  end
// Values are integers, identifiers, 'strings' and sets [a, b]. Properties come
// before child objects. Nothing may follow the outermost `end`.
ObjectNode Parse(std::string_view text, const std::string& origin);

const char* KindName(Value::Kind kind);

}  // namespace ui::reader
