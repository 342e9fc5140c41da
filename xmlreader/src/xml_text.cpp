#include "xml_text.h"

namespace caprel {

namespace {

// The two references the program's writer puts in a file: a carriage return, and an "&" that
// would start a reference.
constexpr struct {
    std::string_view text;
    char value;
} kReferences[] = {{"&#13;", '\r'}, {"&#38;", '&'}};

// The length of the reference at `at`, its byte in `*value`; 0 when there is none.
size_t ReferenceAt(const std::string& text, size_t at, char* value) {
    for (const auto& reference : kReferences) {
        if (text.compare(at, reference.text.size(), reference.text) == 0) {
            *value = reference.value;
            return reference.text.size();
        }
    }
    return 0;
}

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

void ReplaceCharacterReferences(std::string& text, size_t from) {
    size_t in = text.find('&', from);
    if (in == std::string::npos) return;
    size_t out = in;
    while (in < text.size()) {
        char value = 0;
        const size_t length = text[in] == '&' ? ReferenceAt(text, in, &value) : 0;
        if (length != 0) {
            text[out++] = value;
            in += length;
        } else {
            text[out++] = text[in++];
        }
    }
    text.resize(out);
}

}  // namespace caprel
