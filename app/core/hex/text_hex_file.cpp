/*
 * Reads and writes TI-TXT images, which hold lines of hex bytes, "@" lines giving a load address,
 * and a final "q". Reading clears the load address and both flags, and the base class passes each
 * line to ParseLine. A byte line is marked and stored at the running load address, which then
 * advances by its count. Any other line first flushes the run. Writing emits "@" only where a
 * block does not continue the last one, puts sixteen bytes on a line, and WriteEndText closes a
 * partial line before "q".
 */
#include "kelvane/core/text_hex_file.h"

#include <cctype>
#include <vector>

#include "hex_digits.h"
#include "hex_format.h"

namespace kv {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

int CTextHexFile::ReadFile() {
    loadAddress_ = 0;
    endLine_ = false;
    halfByte_ = false;
    return ReadSourceLines();
}

std::string CTextHexFile::MissingEnd() const {
    if (endLine_) return {};
    // halfByte_ means the last byte read was a single digit, so the file may have been cut in the
    // middle of a byte.
    return halfByte_ ? "the second digit of its last byte and its end line 'q'"
                     : "its end line 'q'";
}

int CTextHexFile::ParseLine(const std::string& line, std::string* lineError) {
    std::size_t first = 0;
    while (first < line.size() && isBlank(line[first]))
        ++first;
    std::size_t last = line.size();
    while (last > first && isBlank(line[last - 1]))
        --last;
    std::string text = line.substr(first, last - first);
    // Upper-casing lets "q" and lowercase hex digits match the checks below.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A blank line returns before either flag changes, so blank lines after "q" keep the file
    // ended.
    if (text.empty()) return 1;
    // The end line is "q" alone: a line that only begins with it is no end.
    endLine_ = text == "Q";
    // Any later non-blank line clears endLine_, so "q" counts only as the last non-blank line.
    halfByte_ = false;
    const std::string quoted = hex::QuoteLine(text);
    const char* source = quoted.c_str();
    const char lead = text[0];

    if ((lead >= '0' && lead <= '9') || (lead >= 'A' && lead <= 'F')) {
        std::vector<std::uint8_t> bytes;
        std::size_t i = 0;
        while (i < text.size()) {
            if (isBlank(text[i])) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < text.size() && !isBlank(text[end]))
                ++end;
            // A byte is one or two digits: more are bytes run together.
            std::uint32_t value = 0;
            // "A" gives 0x0A, while "ABC" is refused by length instead of being read as 0xABC.
            if (end - i > 2 || !hex::ParseHex(std::string_view(text).substr(i, end - i), &value)) {
                *lineError = hex::Format("Unable to parse bytes from source line\n%s", source);
                return 0;
            }
            // The count is checked before the push, so a line holds at most kMaxLineBytes bytes.
            if (bytes.size() == kMaxLineBytes) {
                *lineError =
                    hex::Format("More than %d bytes in source line\n%s", kMaxLineBytes, source);
                return 0;
            }
            bytes.push_back(static_cast<std::uint8_t>(value));
            // Each byte overwrites the flag, so only the line's last byte decides it.
            halfByte_ = end - i == 1;
            i = end;
        }
        const auto count = static_cast<std::uint32_t>(bytes.size());
        if (!MarkGiven(loadAddress_, count, lineError)) return 0;
        if (!StoreBytes(bytes.data(), count, loadAddress_, lineError)) {
            *lineError = hex::Format("Unable to store bytes from source line\n%s", source);
            return 0;
        }
        // After "@1000" and a line of 16 bytes, the next line loads at 0x1010.
        loadAddress_ += count;
        return 1;
    }
    // A line that is not bytes ends the current run and flushes it before the load address may
    // change.
    if (!FlushRun(lineError)) return 0;
    if (lead == '@') {
        std::string_view digits = std::string_view(text).substr(1);
        while (!digits.empty() && isBlank(digits.front()))
            digits.remove_prefix(1);
        while (!digits.empty() && isBlank(digits.back()))
            digits.remove_suffix(1);
        // This parses straight into loadAddress_, which the following byte lines load at.
        if (!hex::ParseHex(digits, &loadAddress_)) {
            *lineError = hex::Format("Unable to parse address from %s", source);
            return 0;
        }
        return 1;
    }
    // A line such as "QX" is not the end and falls through to the error.
    if (endLine_) return 1;
    *lineError = hex::Format("Unrecognized source line\n%s", source);
    return 0;
}

int CTextHexFile::WriteFile() {
    column_ = 0;
    nextAddress_ = 0;
    haveAddress_ = false;
    return WriteBlocks();
}

void CTextHexFile::WriteBlockText(const CHexBlock& block, const std::uint8_t* data,
                                  std::string* out) {
    // A block that starts where the last one ended continues without a new "@". For example, 20
    // bytes at 0x1000 followed by a block at 0x1014 share one address line.
    if (!haveAddress_ || block.GetAddress() != nextAddress_) {
        if (column_ > 0) *out += "\n";
        *out += hex::Format("@%04X\n", block.GetAddress());
        column_ = 0;
        haveAddress_ = true;
    }
    for (std::uint32_t i = 0; i < block.GetCount(); ++i) {
        hex::AppendHexByte(out, data[i]);
        out->push_back(' ');
        // The sixteenth byte's trailing space becomes the line break.
        if (++column_ == 16) {
            out->back() = '\n';
            column_ = 0;
        }
    }
    nextAddress_ = block.GetAddress() + block.GetCount();
}

void CTextHexFile::WriteEndText(std::string* out) {
    // This closes a partial byte line so that "q" stands on its own line.
    if (column_ > 0) *out += "\n";
    *out += "q\n";
    column_ = 0;
}

}  // namespace kv
