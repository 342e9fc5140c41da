// The detail text of the last failing detection or read.
#pragma once

#include <string>

namespace nandrel {

// Formats the detail, naming the file the last clear gave: "Line %d of
// <file>: " is put in front when the line number is above 0, else "<file>: ".
void SetHexReadErrorDetail(int lineNumber, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Empties the detail; the details set until the next clear name the file.
void ClearHexReadErrorDetail(const char* path);
// The detail for a byte whose address an earlier record gave already.
void SetHexOverlapDetail(int lineNumber, unsigned address);
// The detail for a file that did not open.
void SetHexOpenDetail(const char* path, const std::string& reason);

}  // namespace nandrel
