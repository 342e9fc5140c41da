// Small text helpers shared by the parser classes.
#ifndef CAPREL_XML_TEXT_H
#define CAPREL_XML_TEXT_H

#include <string>
#include <string_view>

namespace caprel {

// Compares two texts ignoring the case of ASCII letters.
bool EqualsNoCase(std::string_view a, std::string_view b);

// Replaces each character reference in the text from `from` on, "&#13;" or "&#xD;" (a byte
// from 1 to 255, decimal or hexadecimal), by its character. This happens after the line ends
// were taken off, so a carriage return written as a reference stays in the value. Anything
// else that starts with "&" is kept as written, as files of earlier versions hold it.
void ReplaceCharacterReferences(std::string& text, size_t from);

}  // namespace caprel

#endif  // CAPREL_XML_TEXT_H
