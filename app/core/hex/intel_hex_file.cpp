/*
 * Reads and writes Intel HEX records for the image base class. Reading clears the extended base,
 * the segment flag and the end flag. The base class then hands each line to ParseLine, which
 * checks the record's framing, fields and checksum, takes base addresses from type 2 and type 4
 * records, and marks and stores data bytes at base plus offset. Writing clears the last announced
 * upper address bits. WriteBlockText then cuts each block into records of at most 16 bytes that
 * stay inside one 64 KiB page, and WriteEndText appends the end record.
 */
#include "kelvane/core/intel_hex_file.h"

#include <algorithm>
#include <vector>

#include "hex_digits.h"
#include "hex_format.h"

namespace kv {

namespace {

constexpr const char* kEndRecord = ":00000001FF";
// What may stand before and after a record on its line.
constexpr const char* kBlanks = " \t";

// This is the two's complement of the low byte. A sum of 0x1F3 gives (0x100 - 0xF3) & 0xFF = 0x0D,
// so sum plus checksum is 0 modulo 256. A sum ending in 00 gives 0x100 & 0xFF = 0.
unsigned checksum(unsigned sum) {
    return (0x100 - (sum & 0xFF)) & 0xFF;
}

}  // namespace

// These fields must be cleared before each read, or a base, segment mode or end record left from
// an earlier file would shift or refuse this file's records.
int CIntelHexFile::ReadFile() {
    base_ = 0;
    segmentBase_ = false;
    ended_ = false;
    return ReadSourceLines();
}

std::string CIntelHexFile::MissingEnd() const {
    return ended_ ? std::string() : std::string("its end record ") + kEndRecord;
}

int CIntelHexFile::ParseLine(const std::string& line, std::string* lineError) {
    // A line is blank or one whole record: a line that is neither (two records
    // run together, a record without its colon, text) would lose its bytes.
    const std::size_t start = line.find_first_not_of(kBlanks);
    if (start == std::string::npos) return 1;
    const std::string_view text =
        std::string_view(line).substr(start, line.find_last_not_of(kBlanks) + 1 - start);
    const std::string quoted = hex::QuoteLine(line);
    const char* source = quoted.c_str();
    if (text[0] != ':') {
        *lineError = hex::Format("Line is not a hex record: it does not begin with ':'\n%s",
                                 source);
        return 0;
    }
    // A record needs ':' plus count (2), address (4), type (2) and checksum (2), which is 11
    // characters. This check keeps the fixed-offset substr calls below inside the text.
    if (text.size() <= 10) {
        *lineError = hex::Format("Hex record is truncated\n%s", source);
        return 0;
    }
    std::uint32_t count = 0;
    std::uint32_t address = 0;
    std::uint32_t type = 0;
    if (!hex::ParseHex(text.substr(1, 2), &count)) {
        *lineError = hex::Format("Could not convert byte count\n%s", source);
        return 0;
    }
    if (!hex::ParseHex(text.substr(3, 4), &address)) {
        *lineError = hex::Format("Could not convert hex record address\n%s", source);
        return 0;
    }
    if (!hex::ParseHex(text.substr(7, 2), &type)) {
        *lineError = hex::Format("Could not convert record type\n%s", source);
        return 0;
    }
    // A record is exactly 11 characters plus two per data byte, so a count of 0x10 needs exactly
    // 43 characters.
    if (text.size() < 2 * count + 11) {
        *lineError = hex::Format("Hex record is truncated\n%s", source);
        return 0;
    }
    if (text.size() > 2 * count + 11) {
        *lineError = hex::Format("Hex record has characters after its checksum\n%s", source);
        return 0;
    }
    std::vector<std::uint8_t> data(count);
    // The sum covers the count, both address bytes, the type and the data. Adding the checksum
    // byte must give 0 modulo 256.
    unsigned sum = count + (address >> 8) + (address & 0xFF) + type;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t byte = 0;
        if (!hex::ParseHex(text.substr(9 + 2 * i, 2), &byte)) {
            *lineError = hex::Format("Could not convert record values\n%s", source);
            return 0;
        }
        data[i] = static_cast<std::uint8_t>(byte);
        sum += byte;
    }
    std::uint32_t check = 0;
    if (!hex::ParseHex(text.substr(9 + 2 * count, 2), &check)) {
        *lineError = hex::Format("Could not convert hex record checksum\n%s", source);
        return 0;
    }
    if (((sum + check) & 0xFF) != 0) {
        *lineError = hex::Format("Hex record checksum failed\n%s", source);
        return 0;
    }
    // This check runs after the record itself has been validated, so a malformed line after the
    // end reports its own fault first.
    if (ended_) {
        *lineError = hex::Format("Hex record after the end record %s\n%s", kEndRecord, source);
        return 0;
    }
    // Once this is set, every later record fails the check above, so ended_ stays true to the end
    // of the file.
    ended_ = type == 1;
    switch (type) {
        case 0: {
            // Under a linear base the bytes run on past a 64 KiB boundary; under
            // a segment base the offset wraps within 16 bits.
            const std::uint32_t first =
                segmentBase_ ? std::min<std::uint32_t>(count, 0x10000 - address) : count;
            // With a segment base of 0x10000, an offset of 0xFFF8 and 16 bytes, first is 8: eight
            // bytes go to 0x1FFF8 through 0x1FFFF and eight wrap to 0x10000. Under a linear base
            // first equals count, so the second mark covers no bytes and the second store is
            // skipped. Marking comes before storing, so a repeated address is refused before any
            // byte is stored.
            if (!MarkGiven(std::uint64_t{base_} + address, first, lineError) ||
                !MarkGiven(base_, count - first, lineError))
                return 0;
            if (!StoreBytes(data.data(), first, base_ + address, lineError) ||
                (first < count &&
                 !StoreBytes(data.data() + first, count - first, base_, lineError))) {
                *lineError = hex::Format("Unable to store %04Xh bytes at address %08Xh\n%s", count,
                                         base_ + address, source);
                return 0;
            }
            return 1;
        }
        case 2:
            // Extended segment address: the base is the paragraph number times 16.
            if (count != 2) {
                *lineError = "Invalid extended segment address record, expected 2 bytes of data";
                return 0;
            }
            // Paragraph 0x1234 gives a base of 0x12340.
            base_ = ((static_cast<std::uint32_t>(data[0]) << 8) | data[1]) << 4;
            segmentBase_ = true;
            return 1;
        case 4:
            if (count != 2) {
                *lineError = "Invalid extended linear address record, expected 2 bytes of data";
                return 0;
            }
            // Data bytes 0x08 and 0x01 give a base of 0x08010000; clearing segmentBase_ stops
            // later data from wrapping at 16 bits.
            base_ = ((static_cast<std::uint32_t>(data[0]) << 8) | data[1]) << 16;
            segmentBase_ = false;
            return 1;
        // Type 1 only sets ended_ above; start address records (types 3 and 5) are accepted and
        // their data is ignored.
        case 1:
        case 3:
        case 5:
            return 1;
        default:
            *lineError =
                hex::Format("Unrecognized record type %02X in source line\n%s", type, source);
            return 0;
    }
}

// Because writtenUpper_ starts at 0, an image wholly below 64 KiB gets no extended address record.
int CIntelHexFile::WriteFile() {
    writtenUpper_ = 0;
    return WriteBlocks();
}

void CIntelHexFile::WriteBlockText(const CHexBlock& block, const std::uint8_t* data,
                                   std::string* out) {
    std::uint32_t address = block.GetAddress();
    std::uint32_t remaining = block.GetCount();
    while (remaining > 0) {
        // A record never crosses a 64 KiB boundary, and an extended linear
        // address record announces every change of the upper 16 address bits,
        // so that every byte reads back at its own address.
        const std::uint32_t toBoundary = 0x10000 - (address & 0xFFFF);
        // At address 0xFFF8 with 20 bytes left, toBoundary is 8, so the record holds 8 bytes. The
        // next pass, at 0x10000, first writes :020000040001F9, whose checksum is 0x100 - 7.
        const std::uint32_t count = std::min({remaining, std::uint32_t{16}, toBoundary});
        const std::uint32_t upper = address >> 16;
        if (upper != writtenUpper_) {
            *out += hex::Format(":02000004%04X%02X\n", upper,
                                checksum(2 + 4 + (upper >> 8) + (upper & 0xFF)));
            writtenUpper_ = upper;
        }
        // Type 0 adds nothing to the sum.
        unsigned sum = count + ((address >> 8) & 0xFF) + (address & 0xFF);
        *out += hex::Format(":%02X%04X00", count, address & 0xFFFF);
        for (std::uint32_t i = 0; i < count; ++i) {
            hex::AppendHexByte(out, data[i]);
            sum += data[i];
        }
        hex::AppendHexByte(out, checksum(sum));
        out->push_back('\n');
        data += count;
        address += count;
        remaining -= count;
    }
}

void CIntelHexFile::WriteEndText(std::string* out) {
    *out += kEndRecord;
    out->push_back('\n');
}

}  // namespace kv
