/*
 * Parses text lines of a head word and key=value words into string maps, then turns chosen values
 * into numbers. ReadPlace searches the whole output again for each head it needs, so the lines may
 * come in any order and a repeated head counts only once, by its first line. Gaps in the output
 * surface as -1 or false in the result.
 */
#include "tests/e2e/inspector_output.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace e2e {

Fields FieldsOf(const std::string& output, const std::string& head) {
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    // The added space keeps a longer word from matching: "window" does not take a line that starts
    // "windows left=1".
    if (line.rfind(head + " ", 0) != 0) continue;
    Fields fields;
    std::size_t at = head.size();
    while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
      const std::size_t equals = line.find('=', at);
      if (equals == std::string::npos) break;
      const std::string key = line.substr(at, equals - at);
      std::size_t end;
      if (line[equals + 1] == '"') {
        end = line.find('"', equals + 2);
        if (end == std::string::npos) end = line.size();
        fields[key] = line.substr(equals + 2, end - equals - 2);
        // Past the closing quote; where none closed the value, past the line's end, so the next
        // search finds nothing and the loop ends.
        ++end;
      } else {
        // A carriage return ends a value too, or the last number on a line ending in CR LF would
        // not parse whole.
        end = std::min(line.find_first_of(" \r", equals), line.size());
        fields[key] = line.substr(equals + 1, end - equals - 1);
      }
      at = end;
    }
    return fields;
  }
  return {};
}

// The whole value of `key` as a number; nothing where it is missing or not one.
std::optional<long long> LongNumber(const Fields& fields, const std::string& key) {
  const auto found = fields.find(key);
  if (found == fields.end()) return std::nullopt;
  long long value = 0;
  const std::string& text = found->second;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "12px" parses as 12 but stops at the p, so it is refused.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int Number(const Fields& fields, const std::string& key) {
  const auto number = LongNumber(fields, key);
  return number ? static_cast<int>(*number) : -1;
}

Place ReadPlace(const std::string& out) {
  const auto box = [&out](const std::string& head) {
    const auto f = FieldsOf(out, head);
    return Rect{Number(f, "left"), Number(f, "top"), Number(f, "width"), Number(f, "height")};
  };
  const auto point = [&out](const std::string& head) {
    const auto f = FieldsOf(out, head);
    return Point{Number(f, "x"), Number(f, "y")};
  };
  const auto state = FieldsOf(out, "state");
  const auto face = FieldsOf(out, "face");
  // In the order Place declares its members.
  return {box("window"),
          box("client"),
          Number(state, "maximised") == 1,
          Number(state, "minimised") == 1,
          point("caption"),
          point("minimise-box"),
          point("close-box"),
          {Number(face, "r"), Number(face, "g"), Number(face, "b")},
          Number(FieldsOf(out, "menu"), "open") == 1};
}

}  // namespace e2e
