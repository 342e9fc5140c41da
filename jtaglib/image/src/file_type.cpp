/*
 * Picks the reader for an image file. The first line with content decides the format: '@' means
 * TI-TXT and ':' means Intel HEX. The dispatcher either takes the caller's format or detects it
 * first, then runs one reader. Each path clears the error detail before it can fail, so a
 * failure's detail names the file of this call.
 */
#include <string>

#include "line_reader.h"
#include "nandrel/image/hex_readers.h"
#include "read_detail.h"

namespace nandrel {

int DetectHexFileType(const char* path, int* type) {
    ClearHexReadErrorDetail(path);
    LineReader reader(path);
    if (!reader.isOpen()) {
        SetHexOpenDetail(path, reader.openError());
        return kErrFileOpen;
    }
    std::string line;
    while (reader.next(&line)) {
        if (reader.tooLong()) {
            SetHexReadErrorDetail(reader.lineNumber(), "line longer than %zu characters",
                                  kMaxLineLength);
            return kErrFileType;
        }
        const std::string_view trimmed = TrimHexToken(line);
        // Blank lines are skipped, so a file holding nothing but these ends in kErrUnexpectedEnd
        // below.
        if (trimmed.empty()) continue;
        if (trimmed[0] == '@') {
            *type = kHexFileText;
            return 0;
        }
        if (trimmed[0] == ':') {
            *type = kHexFileIntel;
            return 0;
        }
        SetHexReadErrorDetail(reader.lineNumber(), "neither '@' nor ':' at the start");
        return kErrFileType;
    }
    if (reader.failed()) {
        SetHexReadErrorDetail(reader.lineNumber(), "read error");
        return kErrFileIo;
    }
    return kErrUnexpectedEnd;
}

int ReadHexFileSegments(const char* path, int type, const ImageMemoryLayout& layout) {
    if (type == kHexFileDetect) {
        const int detected = DetectHexFileType(path, &type);
        if (detected != 0) return detected;
    }
    int result = 0;
    if (type == kHexFileText) {
        result = ReadTextHexFile(path, layout);
    } else if (type == kHexFileIntel) {
        result = ReadIntelHexFile(path, layout);
    } else {
        // Cleared so that no detail of an earlier read stays behind for a type that names no
        // reader.
        ClearHexReadErrorDetail(path);
        return kErrFileType;
    }
    // Any negative result, such as the -1 both readers give for malformed data, becomes
    // kErrFileData; zero and other codes pass through as they are.
    return result < 0 ? kErrFileData : result;
}

}  // namespace nandrel
