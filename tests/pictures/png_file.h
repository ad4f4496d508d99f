#pragma once

// Pictures kept as PNG files: read, and written the same way every time
// (the same bytes from the same picture, nothing of when or where).

#include <optional>
#include <string>

#include "tests/pictures/picture.h"

namespace pictures {

std::optional<Picture> ReadPng(const std::string& path);
// Writes with a palette where the picture has no more than 256 colours,
// which keeps it small and loses nothing. False where it could not.
bool WritePng(const Picture& picture, const std::string& path);

}  // namespace pictures
