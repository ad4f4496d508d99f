#pragma once

#include <stdexcept>
#include <string>

namespace ui {

// A property value checked against its lowest allowed value; the error names
// the property.
inline int AtLeast(int value, int lowest, const char* property) {
  if (value < lowest) {
    throw std::invalid_argument(std::string(property) + " must be at least " +
                                std::to_string(lowest) + ", not " + std::to_string(value));
  }
  return value;
}

}  // namespace ui
