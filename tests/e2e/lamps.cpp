/*
 * Matches lamp colours exactly, so a shade one step off is Other.
 */
#include "tests/e2e/lamps.h"

namespace e2e {

Lamp Classify(const Rgb& colour) {
  if (colour == Rgb{0, 0, 0}) return Lamp::Black;
  if (colour == Rgb{255, 0, 0}) return Lamp::Red;
  if (colour == Rgb{0, 128, 0}) return Lamp::Green;
  return Lamp::Other;
}

std::string Describe(const Lamps& lamps) {
  // Indexed by the enum's value: keep the order of Lamp.
  const char* names[] = {"black", "red", "green", "other"};
  return std::string(names[static_cast<int>(lamps.left)]) + "/" +
         names[static_cast<int>(lamps.right)];
}

}  // namespace e2e
