/*
 * Builds an XML document with an inline DTD in memory and saves it by replacing the target file.
 * Open creates a temporary file beside the destination and clears the buffered text, so it must
 * come first. The Declare and Write calls then only append to text_. Close writes and syncs the
 * temporary, checks the ReplaceGuard against the file now at the name, renames the temporary over
 * it and syncs the folder. A write call that fails sets failed_ through Fail, and Close then
 * discards the temporary instead of saving. Abort and the destructor discard it too.
 */
#include "kelvane/core/stdio_xml_file.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <utility>

#include "kelvane/core/map_parameter_xml.h"
#include "kelvane/platform/replaced_file.h"
#include "kelvane/platform/write_all.h"

namespace kv {

namespace {

// "0x%04X" and "0x%08lX" of a 32-bit value.
std::string Hex(std::uint32_t value, bool dword) {
    // For example 0x12345 gives "0x2345" as a word and "0x00012345" as a dword.
    char buffer[16];
    if (dword)
        std::snprintf(buffer, sizeof buffer, "0x%08" PRIX32, value);
    else
        std::snprintf(buffer, sizeof buffer, "0x%04" PRIX32, value & 0xFFFFu);
    return buffer;
}

// A value as the file holds it. The reader takes a carriage return before a
// line end for part of that line end, so every carriage return is written as
// a character reference, which it turns back into one; an "&" that would
// start such a reference is written as one itself. Everything else, and so
// every value without either, is written unchanged.
std::string Escaped(const std::string& value) {
    // Values without either character are returned unchanged.
    if (value.find_first_of("\r&") == std::string::npos) return value;
    std::string text;
    text.reserve(value.size() + 16);
    for (std::size_t at = 0; at < value.size(); ++at) {
        // For example "a\r\nb" becomes "a&#13;\nb" and "&#x" becomes "&#38;#x"; an "&" not
        // followed by "#" stays as it is.
        if (value[at] == '\r')
            text += "&#13;";
        else if (value[at] == '&' && at + 1 < value.size() && value[at + 1] == '#')
            text += "&#38;";
        else
            text += value[at];
    }
    return text;
}

std::string SystemText(int error) {
    return std::strerror(error);
}

// What a run that saves its changes loses when the save is refused.
constexpr const char* kNotRecorded =
    "so it was not saved and what this run changed (a serial number it issued) is not recorded "
    "in it.";

// Why the file now at the name may not be replaced; empty when it may.
std::string RefusedReplacement(const ReplaceGuard& guard, const std::optional<FileStamp>& now) {
    if (guard.asRead) {
        // A file that was read at the start must still be there and be the same file.
        if (!now)
            return std::string("it was removed or renamed during the run, ") + kNotRecorded +
                   " Find where it went, then set it right by hand";
        if (!now->SameFile(*guard.asRead))
            return std::string("it was replaced during the run (another program saved it, or "
                               "a file was renamed over it), ") +
                   kNotRecorded + " Look at the file as it is now, then set it right by hand";
    }
    // A name made gives the file a new change time too: said first, as the
    // more precise reason.
    if (guard.oneNameOnly && now && now->names > 1)
        return "it has " + std::to_string(now->names) +
               " names (hard links) now, one made while the file was in use. Replacing it "
               "would leave the other names with the old contents, and a run by one of "
               "them would issue the same serial numbers again, " +
               kNotRecorded + " Remove the other names, then set the file right by hand";
    // With asRead set, now holds a value here, since a missing file returned above.
    if (guard.asRead && !now->Unchanged(*guard.asRead))
        return std::string("it was changed during the run by another program, ") + kNotRecorded +
               " Look at the file as it is now, then set it right by hand";
    return {};
}

}  // namespace

CStdioXMLFile::~CStdioXMLFile() {
    // Any unsaved temporary is closed and removed.
    Abort();
}

int CStdioXMLFile::Open(const std::string& path) {
    // Drops any earlier temporary before starting a new document.
    Abort();
    path_ = path;
    failed_ = false;
    text_.clear();
    const std::string destination = ReplacedPath(path);
    // A file the user may not write stays as it is, although its folder would
    // let it be replaced.
    if (::access(destination.c_str(), F_OK) == 0 && ::access(destination.c_str(), W_OK) != 0) {
        error_ = "Unable to create " + path + ": " + SystemText(errno);
        return 0;
    }
    RemoveStaleTemps(destination);
    tempFd_ = CreateTempBeside(destination, &tempPath_);
    if (tempFd_ >= 0) return 1;
    error_ = "Unable to create " + path + ": " + SystemText(errno);
    return 0;
}

int CStdioXMLFile::Close(const ReplaceGuard& guard) {
    if (!IsOpen()) {
        error_ = "No XML file is open";
        return 0;
    }
    // error_ keeps the text Fail stored.
    if (failed_) {
        DiscardTemp();
        return 0;
    }
    // The descriptor is given up first, so a later Abort does not close it again.
    const int fd = std::exchange(tempFd_, -1);
    bool ok = kv::WriteAll(fd, text_.data(), text_.size()) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    // An error from the write or fsync is kept ahead of one from close.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    const std::string destination = ReplacedPath(path_);
    if (ok) {
        // Checked after the data is on disk and just before the rename; a refusal removes the
        // temporary and leaves the destination untouched.
        const std::string refused = RefusedReplacement(guard, StampOfPath(destination));
        if (!refused.empty()) {
            ::unlink(tempPath_.c_str());
            tempPath_.clear();
            error_ = "Unable to write " + path_ + ": " + refused;
            return 0;
        }
    }
    if (ok && std::rename(tempPath_.c_str(), destination.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    // Until the folder is on disk the rename may be lost, and with it the
    // new contents: the save counts only when that succeeded too.
    const bool renamed = ok;
    // Once renamed, the temporary name is gone, so a failed folder sync removes nothing: the new
    // contents are in place, yet the call reports failure.
    if (ok) ok = SyncFolder(destination, error);
    if (!ok) {
        if (!renamed) ::unlink(tempPath_.c_str());
        error_ = "Unable to write " + path_ + ": " + SystemText(error);
    }
    // Cleared on every way out, so a later Abort has nothing left to remove.
    tempPath_.clear();
    return ok ? 1 : 0;
}

void CStdioXMLFile::Abort() {
    if (IsOpen()) DiscardTemp();
}

void CStdioXMLFile::DiscardTemp() {
    ::close(std::exchange(tempFd_, -1));
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
}

std::string CStdioXMLFile::TakeError() {
    // Returns the text and leaves error_ empty.
    return std::exchange(error_, std::string());
}

int CStdioXMLFile::Put(const std::string& text, bool newLine) {
    // Never fails; all text is held until Close.
    text_ += text;
    if (newLine) text_ += '\n';
    return 1;
}

int CStdioXMLFile::Fail(std::string text) {
    error_ = std::move(text);
    // Makes the next Close discard the document instead of saving it.
    failed_ = true;
    return 0;
}

// DTD.

int CStdioXMLFile::WriteHeader(const std::string& root) {
    return Put("<?xml version=\"1.0\" standalone=\"yes\" ?>\n<!DOCTYPE " + root + "\n[\n");
}

void CStdioXMLFile::ClearDeclarations() {
    elementDecls_.clear();
    attlistDecls_.clear();
}

bool CStdioXMLFile::IsElementDeclared(const std::string& name) const {
    return elementDecls_.contains(name);
}

bool CStdioXMLFile::IsAttlistDeclared(const std::string& name) const {
    return attlistDecls_.contains(name);
}

int CStdioXMLFile::BeginElementDecl(const std::string& name) {
    elementDecls_.insert(name);
    // childrenStarted_ is shared by Begin, Add and End, so one declaration must end before the
    // next begins.
    childrenStarted_ = false;
    return Put("\t<!ELEMENT " + name + " ");
}

int CStdioXMLFile::AddElementChild(const std::string& name, int multiplicity) {
    // For example child a with multiplicity 0 then b with 2 gives "(\n\t\ta,\n\t\tb+)>\n"; values
    // other than 1 and 2 add no suffix.
    std::string text = childrenStarted_ ? ",\n\t\t" : "(\n\t\t";
    text += name;
    if (multiplicity == 1) text += '*';
    if (multiplicity == 2) text += '+';
    childrenStarted_ = true;
    return Put(text);
}

int CStdioXMLFile::EndElementDecl() {
    // No children gives ">" alone, e.g. "<!ELEMENT x EMPTY >".
    return Put(childrenStarted_ ? ")>\n" : ">\n");
}

int CStdioXMLFile::DeclareEmptyElement(const std::string& name) {
    BeginElementDecl(name);
    Put("EMPTY ");
    return EndElementDecl();
}

int CStdioXMLFile::BeginAttlist(const std::string& name) {
    attlistDecls_.insert(name);
    return Put("\t<!ATTLIST " + name + "\n");
}

int CStdioXMLFile::EndAttlist() {
    return Put("\t>\n");
}

// An attribute that need not be present is declared #IMPLIED: a declaration
// without a default is not one the reader accepts.
int CStdioXMLFile::DeclareCdataAttribute(const std::string& name, bool required) {
    return Put("\t\t" + name + (required ? " CDATA #REQUIRED\n" : " CDATA #IMPLIED\n"));
}

int CStdioXMLFile::DeclareBoolAttribute(const std::string& name, bool required) {
    return DeclareChoices(name, "FALSE|TRUE", required);
}

int CStdioXMLFile::DeclareEnumAttribute(const std::string& name, int first, int last,
                                        bool required) {
    std::string choices;
    // For example 1 to 3 gives "1|2|3"; a first above last gives an empty choice list.
    for (int value = first; value <= last; ++value) {
        if (value != first) choices += '|';
        choices += std::to_string(value);
        if (value == last) break;  // last may be INT_MAX
    }
    return DeclareChoices(name, choices, required);
}

int CStdioXMLFile::DeclareChoiceAttribute(const std::string& name, const std::string& choices,
                                          bool required) {
    return DeclareChoices(name, choices, required);
}

int CStdioXMLFile::DeclareMapAttribute(const std::string& name, CMapParameterXML& map,
                                       bool required) {
    std::string choices;
    // No list, or an empty one, falls back to a plain CDATA attribute.
    if (!map.BuildAttList(&choices) || choices.empty())
        return DeclareCdataAttribute(name, required);
    return DeclareChoices(name, choices, required);
}

int CStdioXMLFile::DeclareChoices(const std::string& name, const std::string& choices,
                                  bool required) {
    return Put("\t\t" + name + " (" + choices + (required ? ") #REQUIRED\n" : ") #IMPLIED\n"));
}

// Elements.

int CStdioXMLFile::OpenElement(const std::string& name, bool newLine) {
    // Attributes follow, each starting with a tab.
    return Put("<" + name + " ", newLine);
}

int CStdioXMLFile::EndStartTag(bool newLine) {
    return Put(">", newLine);
}

int CStdioXMLFile::CloseElement(const std::string& name, bool newLine) {
    return Put("</" + name + " >", newLine);
}

int CStdioXMLFile::WriteAttribute(const std::string& name, const std::string& value, bool newLine) {
    // Values are quoted with '"' and have no escape for it, so such a value fails the whole save.
    if (value.find('"') != std::string::npos)
        return Fail("Unable to store XML attribute " + name + ": its value contains '\"'");
    return Put("\t" + name + "=\"" + Escaped(value) + "\"", newLine);
}

int CStdioXMLFile::WriteBoolAttribute(const std::string& name, int value, bool newLine) {
    return WriteAttribute(name, value ? "TRUE" : "FALSE", newLine);
}

int CStdioXMLFile::WriteIntAttribute(const std::string& name, int value, bool newLine) {
    return WriteAttribute(name, std::to_string(value), newLine);
}

int CStdioXMLFile::WriteLongAttribute(const std::string& name, std::int32_t value, bool newLine) {
    return WriteAttribute(name, std::to_string(value), newLine);
}

int CStdioXMLFile::WriteWordDecimalAttribute(const std::string& name, std::uint32_t value,
                                             bool newLine) {
    // Only the low 16 bits, in decimal: 0x12345 gives "9029".
    return WriteAttribute(name, std::to_string(value & 0xFFFFu), newLine);
}

int CStdioXMLFile::WriteWordAttribute(const std::string& name, std::uint32_t value, bool newLine) {
    return WriteAttribute(name, Hex(value, false), newLine);
}

int CStdioXMLFile::WriteDwordDecimalAttribute(const std::string& name, std::uint32_t value,
                                              bool newLine) {
    // Written signed: 0xFFFFFFFF gives "-1".
    return WriteLongAttribute(name, static_cast<std::int32_t>(value), newLine);
}

int CStdioXMLFile::WriteDwordAttribute(const std::string& name, std::uint32_t value, bool newLine) {
    return WriteAttribute(name, Hex(value, true), newLine);
}

int CStdioXMLFile::WriteMapKeyword(const std::string& name, std::uint32_t value,
                                   const CMapParameterXML& map, const char* typeName,
                                   bool newLine) {
    const CParameterXML* entry = map.FindByValue(value);
    // A value with no keyword in the map fails the save.
    if (!entry)
        return Fail(std::string("Unable to store NULL XML ") + typeName + " parameter for " + name);
    return WriteAttribute(name, entry->GetKeyword(), newLine);
}

int CStdioXMLFile::WriteLongMapAttribute(const std::string& name, std::int32_t value,
                                         const CMapParameterXML& map, bool newLine) {
    return WriteMapKeyword(name, static_cast<std::uint32_t>(value), map, "LONG", newLine);
}

int CStdioXMLFile::WriteWordMapAttribute(const std::string& name, std::uint32_t value,
                                         const CMapParameterXML& map, bool newLine) {
    // Masked to 16 bits before the lookup.
    return WriteMapKeyword(name, value & 0xFFFFu, map, "WORD", newLine);
}

int CStdioXMLFile::WriteDwordMapAttribute(const std::string& name, std::uint32_t value,
                                          const CMapParameterXML& map, bool newLine) {
    return WriteMapKeyword(name, value, map, "DWORD", newLine);
}

int CStdioXMLFile::WriteNewLine() {
    return Put("\n");
}

int CStdioXMLFile::WriteText(const std::string& text) {
    // Text with "<" fails the save; other characters go through Escaped.
    if (text.find('<') != std::string::npos) return Fail("Unable to store XML text containing '<'");
    return Put(Escaped(text));
}

}  // namespace kv
