#pragma once

#include <string_view>

// The text of Unit1.form, built into the program.
extern const std::string_view Unit1FormText;
