/*
 * Keeps the error detail of the last detection or read in shared state: the text and the quoted
 * name of the file. A clear must come first in each read, since every later detail takes its file
 * name from it.
 */
#include "read_detail.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "kelvane/platform/input_file.h"
#include "kelvane/platform/terminal_text.h"
#include "nandrel/image/hex_readers.h"

namespace nandrel {

namespace {
std::string detail;
std::string fileName;  // as a text quotes it
}  // namespace

const std::string& HexReadErrorDetail() {
    return detail;
}

void ClearHexReadErrorDetail(const char* path) {
    detail.clear();
    // The quoted name serves every detail until the next clear; a null path gives a placeholder
    // name.
    fileName = path != nullptr ? kv::Quoted(path) : std::string("(no file name)");
}

void SetHexReadErrorDetail(int lineNumber, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // Formatted into a 256-byte buffer, so a longer message is cut to 255 characters.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    detail = (lineNumber > 0 ? "Line " + std::to_string(lineNumber) + " of " + fileName
                             : fileName) +
             ": " + text;
}

void SetHexOverlapDetail(int lineNumber, unsigned address) {
    SetHexReadErrorDetail(lineNumber, "data at %05X overlaps data of an earlier line", address);
}

void SetHexOpenDetail(const char* path, const std::string& reason) {
    detail = path != nullptr ? kv::OpenFailureText(path, reason)
                             : "Cannot open (no file name)" + (reason.empty() ? "" : "\n" + reason);
}

}  // namespace nandrel
