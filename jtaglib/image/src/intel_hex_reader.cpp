/*
 * Reads an Intel HEX file into the flash and other segment lists, record by record. Each line is
 * checked and decoded into count, 16-bit offset, type and data bytes. Data records append byte by
 * byte to a SegmentBuilder, which starts a new segment whenever an address does not continue the
 * open one, while types 02 and 04 set the base for later records. The lists are emptied first, and
 * a file is accepted only once an end record has been seen with nothing but blank lines after it.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "line_reader.h"
#include "nandrel/image/hex_readers.h"
#include "read_detail.h"
#include "segment_builder.h"

namespace nandrel {

int ReadIntelHexFile(const char* path, const ImageMemoryLayout& layout) {
    FreeHexBlockLists();
    ClearHexReadErrorDetail(path);
    LineReader reader(path);
    if (!reader.isOpen()) {
        SetHexOpenDetail(path, reader.openError());
        return kErrFileOpen;
    }
    SegmentBuilder segment(layout, kSegmentWorkBufferSize);
    std::uint32_t base = 0;
    // Under linear addressing (the default, and after a type 04 record) a
    // record's bytes run on past a 64 KiB boundary; only under segment
    // addressing (after a type 02 record) does the offset wrap within 16 bits.
    bool linear = true;
    // Nothing but blank lines may follow the end record: records behind it (a
    // second image appended) would not be programmed.
    bool ended = false;
    std::vector<std::uint8_t> record;
    std::string line;
    while (reader.next(&line)) {
        const int n = reader.lineNumber();
        if (reader.tooLong()) {
            SetHexReadErrorDetail(n, "line longer than %zu characters", kMaxLineLength);
            return kErrIntelHex;
        }
        const std::string_view text = TrimHexToken(line);
        if (text.empty()) continue;
        if (ended) {
            SetHexReadErrorDetail(n, "line after the end of file record");
            return kErrIntelHex;
        }
        // On success the record holds the decoded bytes: count at 0, offset high and low at 1 and
        // 2, type at 3 and the data from 4.
        if (!CheckHexRecord(text, &record)) {
            SetHexReadErrorDetail(n, "invalid record");
            return kErrIntelHex;
        }
        const std::uint32_t count = record[0];
        const std::uint32_t offset = (record[1] << 8) | record[2];
        const std::uint8_t type = record[3];
        const std::uint8_t* data = record.data() + 4;
        switch (type) {
            case 0:
                for (std::uint32_t i = 0; i < count; ++i) {
                    // A wrapped byte lies at a different address and so starts a
                    // segment of its own.
                    const std::uint32_t address =
                        linear ? base + offset + i : base + ((offset + i) & 0xFFFF);
                    // A byte at kMaxImageAddress itself is still accepted; only addresses past it
                    // fail.
                    if (address > kMaxImageAddress) {
                        SetHexReadErrorDetail(n, "data above %05X", kMaxImageAddress);
                        return -1;
                    }
                    // A new segment starts when none is open or the byte does not follow the open
                    // segment's end, so records that continue each other merge into one segment.
                    if (!segment.isOpen() || address != segment.end()) segment.start(address);
                    // A byte at an address that already holds data fails as an overlap rather than
                    // replacing it.
                    if (segment.given(address)) {
                        SetHexOverlapDetail(n, address);
                        return kErrFileData;
                    }
                    if (!segment.append(data[i])) {
                        SetHexReadErrorDetail(n, "segment at %05X larger than the work buffer",
                                              segment.start());
                        return kErrFileData;
                    }
                }
                break;
            case 1:
                // The end record closes the open segment; any later non-blank line fails above.
                segment.close();
                ended = true;
                break;
            case 2:
            case 4: {
                if (count != 2) {
                    SetHexReadErrorDetail(n, "extended address record without 2 data bytes");
                    return -1;
                }
                const std::uint32_t value = (static_cast<std::uint32_t>(data[0]) << 8) | data[1];
                // Example: type 02 with bytes 10 00 gives 0x1000 << 4 = 0x10000; type 04 with 00
                // 01 gives 1 << 16 = 0x10000 too, but only 04 keeps linear addressing.
                base = type == 2 ? value << 4 : value << 16;
                linear = type == 4;
                // The base is checked even when no data follows, so 04 with 00 05 (0x50000) fails
                // at once.
                if (base > kMaxImageAddress) {
                    SetHexReadErrorDetail(n, "base address above %05X", kMaxImageAddress);
                    return -1;
                }
                break;
            }
            // Other types, such as the start address records 03 and 05, are read and then ignored.
            default:
                break;
        }
    }
    if (reader.failed()) {
        SetHexReadErrorDetail(reader.lineNumber(), "read error");
        return kErrFileIo;
    }
    // A file without an end record fails with line number 0, so the detail names only the file.
    if (!ended) {
        SetHexReadErrorDetail(0, "No end of file record");
        return -1;
    }
    return 0;
}

}  // namespace nandrel
