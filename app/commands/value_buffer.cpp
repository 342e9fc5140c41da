/*
 * Keeps count values of one type, one, two or four bytes wide, in a flat byte vector with each
 * value stored low byte first. SetSize creates or resizes it, and hasBuffer_ gates every read and
 * write. ParseValue and FormatValue convert single hexadecimal values, PrintValues logs them in
 * rows, and WriteText and ParseText store them as element text with a fit check against the type.
 * Type names come from a shared map that InitValueTypeMap fills.
 */
#include "kelvane/commands/value_buffer.h"

#include <cstdio>
#include <new>
#include <string_view>

#include "kelvane/core/execute_params.h"
#include "kelvane/core/map_parameter_xml.h"
#include "kelvane/core/stdio_xml_file.h"
#include "kelvane/core/xml_reading.h"
#include "kelvane/platform/terminal_text.h"

namespace kv {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

CMapParameterXML& CValueBuffer::ValueTypeMap() {
    static CMapParameterXML map;
    return map;
}

int CValueBuffer::InitValueTypeMap(std::string& /*error*/) {
    CMapParameterXML& map = ValueTypeMap();
    map.RemoveAll();
    map.AddWord("BYTE", "BYTE", kValueByte);
    map.AddWord("BYTE_ASCII", "BYTE+ASCII", kValueByteAscii);
    map.AddWord("ASCII", "ASCII", kValueAscii);
    map.AddWord("WORD", "WORD", kValueWord);
    map.AddWord("DWORD", "DWORD", kValueDword);
    return 1;
}

std::uint32_t CValueBuffer::ValueSize(std::uint16_t type) {
    switch (type) {
        case kValueByte:
        case kValueByteAscii:
        case kValueAscii:
            return 1;
        case kValueWord:
            return 2;
        case kValueDword:
            return 4;
        default:
            return 0;
    }
}

std::string CValueBuffer::TypeDescription(std::uint16_t type) {
    const CParameterXML* entry = ValueTypeMap().FindByValue(type);
    return entry ? entry->GetDisplayText() : "Unknown";
}

int CValueBuffer::SetSize(std::uint32_t count, std::uint16_t type, bool& changed,
                          std::string& error) {
    changed = false;
    const std::uint32_t size = ValueSize(type);
    if (size == 0) {
        error = "Unknown value type " + std::to_string(type);
        return 0;
    }
    // With the same count, a type of the same width only relabels the bytes, so BYTE to ASCII
    // keeps them as they are. A different width, such as WORD to DWORD, falls through to a new
    // buffer.
    if (hasBuffer_ && count == count_) {
        if (type == type_) return 1;
        if (size == ValueSize(type_)) {
            type_ = type;
            changed = true;
            return 1;
        }
    }
    // Computed in 64 bits, so 0x40000000 DWORDs gives 4 GiB rather than wrapping to 0 before the
    // limit check.
    const std::uint64_t length = std::uint64_t{count} * size;
    if (length > kMaxLength) {
        char text[128];
        std::snprintf(text, sizeof text,
                      "A buffer of %lu values of %lu bytes exceeds the target's address space",
                      static_cast<unsigned long>(count), static_cast<unsigned long>(size));
        error = text;
        return 0;
    }
    std::vector<std::uint8_t> bytes;
    // A failed allocation returns before bytes_ is touched, so the old buffer, count and type stay
    // as they were.
    try {
        bytes.assign(static_cast<std::size_t>(length), 0xFF);
    } catch (const std::bad_alloc&) {
        error = "Unable to allocate new buffer";
        return 0;
    }
    // The overlapping prefix of old bytes is kept byte for byte and the rest stays 0xFF: four
    // BYTEs 01 02 03 04 resized to three WORDs become 0x0201, 0x0403, 0xFFFF.
    const std::size_t keep = std::min(bytes.size(), bytes_.size());
    std::copy(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(keep), bytes.begin());
    bytes_.swap(bytes);
    count_ = count;
    type_ = type;
    hasBuffer_ = true;
    changed = true;
    return 1;
}

void CValueBuffer::CopyFrom(const CValueBuffer& other) {
    bytes_ = other.bytes_;
    count_ = other.count_;
    type_ = other.type_;
    hasBuffer_ = other.hasBuffer_;
}

// count_ and type_ are left as they were, but with hasBuffer_ false the next SetSize allocates
// afresh even for the same count.
void CValueBuffer::Free() {
    bytes_.clear();
    bytes_.shrink_to_fit();
    hasBuffer_ = false;
}

int CValueBuffer::GetValue(std::uint32_t index, std::uint32_t& value, std::string& error) const {
    if (!hasBuffer_) {
        error = "Unable to read value from NULL buffer";
        return 0;
    }
    if (index >= count_) {
        char text[64];
        std::snprintf(text, sizeof text, "Index value of %08lX exceeds buffer size",
                      static_cast<unsigned long>(index));
        error = text;
        return 0;
    }
    // Bytes are joined low first: a WORD at index 1 reads bytes 2 and 3, and 34 12 gives 0x1234.
    const std::uint32_t size = GetValueSize();
    value = 0;
    for (std::uint32_t i = 0; i < size; ++i)
        value |= std::uint32_t{bytes_[index * size + i]} << (8 * i);
    return 1;
}

int CValueBuffer::PutValue(std::uint32_t index, std::uint32_t value, std::string& error) {
    if (!hasBuffer_) {
        error = "Unable to write value to NULL buffer";
        return 0;
    }
    if (index >= count_) {
        char text[64];
        std::snprintf(text, sizeof text, "Index value of %08lX exceeds buffer size",
                      static_cast<unsigned long>(index));
        error = text;
        return 0;
    }
    const std::uint32_t size = GetValueSize();
    // Bits above the value's width are dropped, so 0x1234 put into a BYTE stores 0x34. ParseText
    // checks the fit before calling.
    for (std::uint32_t i = 0; i < size; ++i)
        bytes_[index * size + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return 1;
}

int CValueBuffer::ParseValue(const std::string& text, bool prefix, std::uint32_t& value,
                             std::string& error) {
    // With prefix, the text must start with a lowercase "0x" and be hex to its end, so "0x12 " is
    // refused. Without it, leading blanks are skipped and the scan stops at the first non-digit,
    // so " 1Fg" gives 0x1F.
    std::size_t i = 0;
    if (prefix) {
        if (text.compare(0, 2, "0x") != 0) {
            error = "Unable to parse '" + Quoted(text) + "' for value";
            return 0;
        }
        i = 2;
    } else {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
    }
    // The digits may carry a "0x" of their own, as a "%lX" scan allows.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        HexDigit(text[i + 2]) >= 0)
        i += 2;
    std::uint64_t result = 0;
    std::size_t digits = 0;
    for (; i < text.size() && HexDigit(text[i]) >= 0; ++i, ++digits) {
        result = (result << 4) | static_cast<std::uint32_t>(HexDigit(text[i]));
        // Stopping once past 32 bits keeps the sum from overflowing on long input: "123456789"
        // reaches 0x123456789 and is refused, while "000000001" is 1.
        if (result > 0xFFFFFFFFu) break;
    }
    // A project file's value is one whole number: "0x12zz" is no value, and
    // neither is one of more than 32 bits.
    if (digits == 0 || result > 0xFFFFFFFFu || (prefix && i != text.size())) {
        error = "Unable to parse '" + Quoted(text) + "' for value";
        return 0;
    }
    value = static_cast<std::uint32_t>(result);
    return 1;
}

std::string CValueBuffer::FormatValue(std::uint32_t index, bool prefix) const {
    std::uint32_t value = 0;
    std::string ignored;
    // A failed read is ignored, so an index past the end formats as zero.
    GetValue(index, value, ignored);
    // Two digits per byte plus a trailing space: WORD 0x12 prints "0012 ", or "0x0012 " with
    // prefix.
    const int width = static_cast<int>(GetValueSize() * 2);
    char text[32];
    std::snprintf(text, sizeof text, "%s%0*lX ", prefix ? "0x" : "", width,
                  static_cast<unsigned long>(value));
    return text;
}

int CValueBuffer::PrintValues(CExecuteParams* params, bool withAddress, std::uint32_t address,
                              std::string& error) const {
    if (!hasBuffer_) {
        error = "Unable to display values from NULL buffer";
        return 0;
    }
    const std::uint32_t size = GetValueSize();
    // Sixteen bytes per row, so 16 BYTEs, 8 WORDs or 4 DWORDs. Each row's address adds the bytes
    // before it, so WORDs from 0x200 start their second row at 0x210.
    const std::uint32_t perLine = 16 / size;
    params->LogNewLine();
    for (std::uint32_t first = 0; first < count_; first += perLine) {
        std::string line;
        if (withAddress) {
            char text[32];
            std::snprintf(text, sizeof text,
                          "%05lX: ", static_cast<unsigned long>(address + first * size));
            line = text;
        }
        for (std::uint32_t i = first; i < count_ && i < first + perLine; ++i)
            line += FormatValue(i, false);
        params->Log(line, true);
    }
    return 1;
}

// Writes at most count values, clamped to count_, eight to a line each with "0x". A short last
// line is ended with a newline too.
int CValueBuffer::WriteText(CStdioXMLFile& file, std::uint32_t count) const {
    if (!file.WriteNewLine()) return 0;
    std::string line;
    for (std::uint32_t i = 0; i < count && i < count_; ++i) {
        line += FormatValue(i, true);
        if (i % 8 == 7) {
            if (!file.WriteText(line) || !file.WriteNewLine()) return 0;
            line.clear();
        }
    }
    if (!line.empty() && (!file.WriteText(line) || !file.WriteNewLine())) return 0;
    return 1;
}

int CValueBuffer::ParseText(std::int32_t element, std::uint32_t count, const std::string& what,
                            std::string& error) {
    std::string text;
    if (!GetXmlElementText(element, text, false, error)) return 0;
    std::uint32_t stored = 0;
    std::size_t at = 0;
    // Stops once count values are stored, so extra tokens are ignored. PutValue refuses an index
    // past count_, so SetSize must have made room for count values first.
    while (stored < count && at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        // end + 1 steps past the newline. On the last line it passes the text's size and ends the
        // loop.
        at = end + 1;
        while (!line.empty() && IsBlank(line.back()))
            line.pop_back();
        std::size_t pos = 0;
        while (stored < count) {
            while (pos < line.size() && IsBlank(line[pos]))
                ++pos;
            if (pos >= line.size()) break;
            std::size_t stop = pos;
            while (stop < line.size() && !IsBlank(line[stop]))
                ++stop;
            std::uint32_t value = 0;
            const std::string token = line.substr(pos, stop - pos);
            // A refusal names the element, as the attributes' do.
            if (!ParseValue(token, true, value, error)) {
                error += " " + ElementPlace(element);
                return 0;
            }
            const std::uint32_t size = GetValueSize();
            // A DWORD skips the check, as shifting a 32-bit value by 32 is undefined. A WORD
            // holding 0x12345 has bits above 16 and is refused.
            if (size < 4 && (value >> (8 * size)) != 0) {
                const std::string type = TypeDescription(type_);
                const bool vowel = std::string_view("AEIOU").find(type.front()) != std::string::npos;
                error = "Unable to parse '" + Quoted(token) + "' for value: it does not fit in " +
                        (vowel ? "an " : "a ") + type + " value " + ElementPlace(element);
                return 0;
            }
            if (!PutValue(stored, value, error)) return 0;
            ++stored;
            pos = stop;
        }
    }
    if (stored < count) {
        error = what + " unable to parse the required " + std::to_string(count) + " values " +
                ElementPlace(element);
        return 0;
    }
    return 1;
}

}  // namespace kv
