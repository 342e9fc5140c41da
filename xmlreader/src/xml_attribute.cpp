/*
 * Parses one `name="value"` attribute, one character per `Parse` call, through states 101 to 104.
 * The name is gathered by `token_`, optional blanks may precede `=` and the opening quote, and
 * characters are kept until the closing quote, after which character references are replaced.
 * Failures go through `Fail` and return 0. `Reset` must run before the object parses another
 * attribute.
 */
#include "xml_attribute.h"

#include "kelvane/platform/format.h"
#include "xml_parse_char.h"
#include "xml_text.h"

namespace caprel {

void CXML_Attribute::Reset() {
    state_ = kNotStarted;
    name_.clear();
    value_.clear();
}

int CXML_Attribute::UnexpectedCharacter(const CXML_ParseChar& reader) {
    return Fail(kv::text::Format("Unexpected '%s' in attribute '%s' definition",
                                 reader.Shown().c_str(), name_.c_str()));
}

int CXML_Attribute::Parse(CXML_ParseChar& reader) {
    // Once idle the parser accepts and ignores further characters without reading them.
    if (IsIdle()) return 1;
    const char c = reader.GetChar();
    switch (state_) {
        case kNotStarted:
            token_.Reset();
            state_ = 101;
            // The first character is also fed to the token, since it begins the name.
            return Feed(token_, reader);
        case 101:
            // An `=` straight after the name ends it even though the token is not complete, as in
            // `a="x"`.
            if (c == '=') {
                name_ = token_.GetText();
                state_ = 103;
                return 1;
            }
            if (!Feed(token_, reader)) return 0;
            // A name ended by something other than `=`, such as a blank, waits in state 102 for
            // the `=`.
            if (token_.IsComplete()) {
                name_ = token_.GetText();
                state_ = 102;
            }
            return 1;
        case 102:
            if (c == '=') {
                state_ = 103;
                return 1;
            }
            if (reader.IsWhiteSpace()) return 1;
            return UnexpectedCharacter(reader);
        case 103:
            // Only a double quote opens a value, so a single quote is reported as unexpected.
            if (c == '"') {
                value_.clear();
                state_ = 104;
                return 1;
            }
            if (reader.IsWhiteSpace()) return 1;
            return UnexpectedCharacter(reader);
        case 104:
            if (c == '"') {
                // The first double quote ends the value, since there is no escaping. References
                // are replaced only then, over the whole value from offset 0.
                ReplaceCharacterReferences(value_, 0);
                state_ = kComplete;
            } else {
                value_.push_back(c);
            }
            return 1;
        default:
            return Fail("Unknown attribute parsing state");
    }
}

}  // namespace caprel
