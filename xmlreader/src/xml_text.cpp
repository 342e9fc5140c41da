#include "xml_text.h"

namespace caprel {

namespace {

// The length of the character reference at `at`, its byte in `*value`; 0 when there is none.
size_t ReferenceAt(const std::string& text, size_t at, char* value) {
    size_t next = at + 1;
    if (next >= text.size() || text[next] != '#') return 0;
    ++next;
    const bool hex = next < text.size() && text[next] == 'x';
    if (hex) ++next;
    const size_t digits = next;
    unsigned number = 0;
    for (; next < text.size() && text[next] != ';'; ++next) {
        const char c = text[next];
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return 0;
        }
        number = number * (hex ? 16 : 10) + digit;
        if (number > 255) return 0;
    }
    if (next == digits || next >= text.size() || number == 0) return 0;
    *value = static_cast<char>(number);
    return next + 1 - at;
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
