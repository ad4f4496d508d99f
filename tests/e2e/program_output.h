#pragma once

// What a program under test may print of its own accord. The program itself
// prints nothing while it runs well; its toolkit and Wine may print notices.

#include <string>
#include <vector>

namespace e2e {

// The lines of `output` that are not one of the notices known to be
// harmless, each named by what it says.
std::vector<std::string> UnexpectedLines(const std::string& output);

}  // namespace e2e
