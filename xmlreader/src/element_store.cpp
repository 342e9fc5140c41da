/*
 * Fills and reads back the compact element records. `Begin` opens a record whose attributes and
 * name go into the shared byte store through `openTag_`. `SetStartTag` stores the name, sorts
 * large attribute sets and marks where text lines start. Each `EndLine` closes one line whose
 * references are already replaced. `FindAttribute` searches file attributes by halving or
 * scanning, under the same threshold used for sorting, then falls back to defaults that
 * `AddDefaulted` adds in record order.
 */
#include "element_store.h"

#include <algorithm>

#include "xml_attribute_declaration.h"
#include "xml_text.h"

namespace caprel {

uint32_t ElementStore::Append(std::string_view text) {
    const auto start = static_cast<uint32_t>(bytes_.size());
    bytes_.append(text);
    return start;
}

// `firstAttribute` is the current attribute count, so this element owns every attribute appended
// until the next record begins. `openTag_.Begin` starts a fresh set, so duplicate names are
// checked per tag.
uint32_t ElementStore::Begin(int lineNumber) {
    Record record{};
    record.lineNumber = lineNumber;
    record.firstAttribute = static_cast<uint32_t>(attributes_.size());
    records_.push_back(record);
    openTag_.Begin();
    return static_cast<uint32_t>(records_.size() - 1);
}

void ElementStore::SetStartTag(uint32_t element, std::string_view name) {
    openTag_.End();
    Record& record = records_[element];
    record.name = Append(name);
    record.nameLength = static_cast<uint32_t>(name.size());
    // Many attributes are looked up by halving; their order in the file is read by no one.
    if (attributes_.size() - record.firstAttribute > AttributeSet::kScannedUpTo) {
        std::sort(attributes_.begin() + record.firstAttribute, attributes_.end(),
                  [this](const Attribute& a, const Attribute& b) { return NameOf(a) < NameOf(b); });
    }
    // Text starts right after the name bytes, and `firstLine` indexes the end of this element's
    // first text line.
    record.lineText = static_cast<uint32_t>(bytes_.size());
    record.firstLine = static_cast<uint32_t>(lineEnds_.size());
    // `lineStart_` limits the reference replacement in `EndLine` to the line being read.
    lineStart_ = bytes_.size();
}

void ElementStore::EndLine() {
    // Replacement may shorten the line, so the line end is recorded only afterwards.
    ReplaceCharacterReferences(bytes_, lineStart_);
    lineEnds_.push_back(static_cast<uint32_t>(bytes_.size()));
    lineStart_ = bytes_.size();
}

// `defaultsSet_` returns to zero so that `AddDefaulted` starts filling from record 0 again.
void ElementStore::Clear() {
    records_.clear();
    attributes_.clear();
    lineEnds_.clear();
    defaults_.clear();
    defaultsSet_ = 0;
    bytes_.clear();
    lineStart_ = 0;
}

std::string_view ElementStore::GetName(uint32_t element) const {
    const Record& record = records_[element];
    return std::string_view(bytes_).substr(record.name, record.nameLength);
}

std::string_view ElementStore::GetLine(uint32_t element, size_t line) const {
    const Record& record = records_[element];
    const uint32_t begin = line == 0 ? record.lineText : lineEnds_[record.firstLine + line - 1];
    return std::string_view(bytes_).substr(begin, lineEnds_[record.firstLine + line] - begin);
}

std::optional<std::string_view> ElementStore::FindAttribute(uint32_t element,
                                                            std::string_view name) const {
    const Record& record = records_[element];
    const size_t count = AttributesOf(element);
    const auto first = attributes_.begin() + record.firstAttribute;
    const auto last = first + static_cast<std::ptrdiff_t>(count);
    auto found = last;
    if (count > AttributeSet::kScannedUpTo) {
        found = std::lower_bound(first, last, name, [this](const Attribute& a, std::string_view n) {
            return NameOf(a) < n;
        });
        // `lower_bound` gives the first name not less than the one sought, so equality must still
        // be checked.
        if (found != last && NameOf(*found) != name) found = last;
    } else {
        found = std::find_if(first, last, [&](const Attribute& a) { return NameOf(a) == name; });
    }
    if (found != last)
        return std::string_view(bytes_).substr(found->name + found->nameLength, found->valueLength);
    // Declared defaults are consulted only when the file has no attribute of that name.
    for (size_t i = 0; i < DefaultsOf(element); ++i) {
        const CXML_AttributeDeclaration* declaration = defaults_[record.firstDefault + i];
        if (declaration->GetName() == name) return declaration->GetDefaultValue();
    }
    return std::nullopt;
}

void ElementStore::AddDefaulted(uint32_t element, const CXML_AttributeDeclaration& declaration) {
    // The elements passed over since the last default have none.
    while (defaultsSet_ <= element)
        records_[defaultsSet_++].firstDefault = static_cast<uint32_t>(defaults_.size());
    defaults_.push_back(&declaration);
}

}  // namespace caprel
