// Small text helpers shared by the parser classes.
#ifndef CAPREL_XML_TEXT_H
#define CAPREL_XML_TEXT_H

#include <string>
#include <string_view>

namespace caprel {

// Compares two texts ignoring the case of ASCII letters.
bool EqualsNoCase(std::string_view a, std::string_view b);

// Replaces each "&#13;" in the text from `from` on by a carriage return and each "&#38;" by
// an "&", the two references the program's writer uses. This happens after the line ends were
// taken off, so a carriage return written as a reference stays in the value. Anything else
// that starts with "&" is kept as written, as earlier versions read every byte as itself, so a
// file that holds such text reads and saves as it did.
void ReplaceCharacterReferences(std::string& text, size_t from);

}  // namespace caprel

#endif  // CAPREL_XML_TEXT_H
