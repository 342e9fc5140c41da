/*
 * Reads one unsigned number per call, decimal for the serial style and hex otherwise, checks it
 * against the width of 1, 2 or 4 bytes, and keeps it for render(). Each failure writes a text
 * naming the width into the caller's ErrorText and returns false. A successful parse also fills
 * next_, the text offered as the next value. render() then writes value_ little-endian into a
 * caller buffer.
 */
#include "kelvane/plugin/number_algorithm.h"

#include <cstdio>

#include "kelvane/plugin/value_scan.h"

namespace kv::plugin {

// Any width other than 1 or 2 is named DWORD.
const char* NumberAlgorithm::widthName() const {
    switch (width_) {
        case 1:
            return "BYTE";
        case 2:
            return "WORD";
        default:
            return "DWORD";
    }
}

// For width 2 this keeps values below 1 << 16, so 65535 passes and 65536 fails; width 4 or more
// takes every uint32_t.
bool NumberAlgorithm::fits(uint32_t value) const {
    return width_ >= 4 || value < (uint32_t{1} << (8 * width_));
}

bool NumberAlgorithm::parse(const char* text, ErrorText& error) {
    // Cleared before any check, so every failed parse leaves 0 for render() while next_ keeps the
    // last good text.
    value_ = 0;
    if (text == nullptr) {
        error.format("Value text for %s algorithm must not be NULL", widthName());
        return false;
    }
    const bool serial = style_ == NumberStyle::kSerial;
    uint32_t value = 0;
    // The scan result picks the text: no input, no number of the radix, or outside 32 bits.
    switch (scanNumber(text, serial ? Radix::kDecimal : Radix::kHex, value)) {
        case NumberScan::kNoInput:
            error.format("Unable to convert '%s' to the desired format", QuotedValue(text).c_str());
            return false;
        case NumberScan::kNotANumber:
            error.format("Value '%s' is not a %s number for %s algorithm", QuotedValue(text).c_str(),
                         serial ? "decimal" : "hexadecimal", widthName());
            return false;
        case NumberScan::kOutOfRange:
            error.format("Value '%s' out of range for %s algorithm", QuotedValue(text).c_str(),
                         widthName());
            return false;
        case NumberScan::kNumber:
            break;
    }
    // The scan only bounds the value to 32 bits; the width bound comes here, with the same text as
    // a scan overflow.
    if (!fits(value)) {
        error.format("Value '%s' out of range for %s algorithm", QuotedValue(text).c_str(),
                         widthName());
        return false;
    }
    value_ = value;
    if (style_ == NumberStyle::kSerial && value_ == 0xFFFFFFFFu) {
        // The last 32-bit number: the next one is past the range, so the next
        // run is refused instead of starting again at 0.
        std::snprintf(next_, sizeof next_, "%s", "4294967296");
    } else if (style_ == NumberStyle::kSerial) {
        // Unsigned, as the chip holds it.
        std::snprintf(next_, sizeof next_, "%u", static_cast<unsigned>(value_ + 1u));
    } else {
        // In the other style the next text is the current value itself in hex, for example 0x1A
        // gives "1A".
        std::snprintf(next_, sizeof next_, "%X", static_cast<unsigned>(value_));
    }
    return true;
}

bool NumberAlgorithm::render(uint8_t* buffer, uint32_t size, ErrorText& error) const {
    // The size is checked before the pointer, so a null buffer that is also too small is reported
    // as too small, and nothing is written on either failure.
    if (size < width_) {
        error.format("Buffer too small for %s algorithm", widthName());
        return false;
    }
    if (buffer == nullptr) {
        error.format("NULL buffer for %s algorithm", widthName());
        return false;
    }
    // Byte i takes bits 8i to 8i+7, so 1234 (0x04D2) as a WORD gives D2 04, and bytes past the
    // width are never touched.
    for (uint32_t i = 0; i < width_; ++i) {
        buffer[i] = static_cast<uint8_t>(value_ >> (8 * i));
    }
    return true;
}

}  // namespace kv::plugin
