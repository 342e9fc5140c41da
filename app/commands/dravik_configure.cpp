/*
 * A project command that hands the pod one mode number and one value through CDravik::Configure.
 * The mode is read by name or number from the mode map. How the value text is read depends on the
 * mode: a boolean for verification mode, a name from the interface map for interface mode, and a
 * plain decimal or hexadecimal number for any other mode. SetParameters and ReadXMLParameters both
 * go through Apply, which keeps the texts and the parsed numbers together. OnExecute passes only
 * the parsed numbers on.
 */
#include "kelvane/commands/dravik_configure.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "kelvane/core/dravik.h"
#include "kelvane/core/execute_params.h"
#include "kelvane/core/map_parameter_xml.h"
#include "kelvane/core/xml_reading.h"
#include "kelvane/platform/terminal_text.h"

namespace kv {

namespace {

// These match the numbers that InitEnumTable gives VERIFICATION_MODE and INTERFACE_MODE, so Apply
// picks its value parser from them.
constexpr std::int32_t kVerificationMode = 0;
constexpr std::int32_t kInterfaceMode = 8;

// True for an empty text or one of white space only; it checks what strtoll leaves after the
// number.
bool IsBlank(const char* text) {
    while (*text != '\0' && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    return *text == '\0';
}

// "0x"/"0X" and hexadecimal digits (at least four characters in all), or a
// signed decimal number; nothing else may stand around it but white space.
bool ConvertValue(const std::string& text, std::uint32_t& value) {
    // strtoll reports an out-of-range number only through errno, so it must be cleared before the
    // call.
    errno = 0;
    char* end = nullptr;
    const char* start = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*start)))
        ++start;
    // The length is counted from the first non-blank character, but the full text goes to
    // ParseHexOrDecimal. "0x1" has three characters, so it falls through to the decimal path:
    // strtoll reads "0", leaves "x1", and IsBlank rejects it.
    if (std::strlen(start) >= 4 && start[0] == '0' && (start[1] == 'x' || start[1] == 'X'))
        return ParseHexOrDecimal(text, &value, nullptr);
    const char* digits = (*start == '-' || *start == '+') ? start + 1 : start;
    if (!std::isdigit(static_cast<unsigned char>(*digits))) return false;
    long long number = std::strtoll(start, &end, 10);
    // Both negative numbers down to INT32_MIN and unsigned numbers up to 0xFFFFFFFF are accepted;
    // "-1" is stored as 0xFFFFFFFF.
    if (errno != 0 || number < -2147483648LL || number > 0xFFFFFFFFLL || !IsBlank(end))
        return false;
    value = static_cast<std::uint32_t>(number);
    return true;
}

}  // namespace

CCommandDravik_Configure::CCommandDravik_Configure() : CCommandDravik(nullptr) {
    elementName_ = kElementName;
    displayName_ = "Configure";
    description_ = "Configure JTAG interface";
    treeLabel_ = "Configure";
    treeImage_ = 21;
}

// A function-local static that starts empty; InitEnumTable fills it.
CMapParameterXML& CCommandDravik_Configure::GetModeMap() {
    static CMapParameterXML map;
    return map;
}

CMapParameterXML& CCommandDravik_Configure::GetInterfaceMap() {
    static CMapParameterXML map;
    return map;
}

// RemoveAll first, so calling this again rebuilds both maps instead of adding each entry twice.
int CCommandDravik_Configure::InitEnumTable(std::string& /*error*/) {
    CMapParameterXML& modes = GetModeMap();
    modes.RemoveAll();
    modes.Add("VERIFICATION_MODE", "Verification Mode", 0);
    modes.Add("EMULATION_MODE", "Emulation Mode", 1);
    modes.Add("CLK_CNTRL_MODE", "Clock Control Mode", 2);
    modes.Add("MCLK_CNTRL_MODE", "MCLK Control Mode", 3);
    modes.Add("FLASH_TEST_MODE", "Flash Test Mode", 4);
    modes.Add("LOCKED_FLASH_ACCESS", "Locked Flash Access", 5);
    modes.Add("FLASH_SWOP", "Flash SWOP", 6);
    modes.Add("EDT_TRACE_MODE", "EDT Trace Mode", 7);
    modes.Add("INTERFACE_MODE", "JTAG Interface Mode", 8);
    CMapParameterXML& interfaces = GetInterfaceMap();
    interfaces.RemoveAll();
    interfaces.Add("JTAG_IF", "Original JTAG", 0);
    interfaces.Add("SPYBIWIRE_IF", "SpyBiWire", 1);
    interfaces.Add("SPYBIWIREJTAG_IF", "Four Wire JTAG", 2);
    return 1;
}

int CCommandDravik_Configure::DeclareElement(CStdioXMLFile& file) {
    return DeclareEmptyCommandElement(file, kElementName);
}

std::span<const CommandAttribute<CCommandDravik_Configure>> CCommandDravik_Configure::Attributes() {
    using T = CCommandDravik_Configure;
    // Apply reads the attribute names by index, so entry 0 must stay the mode and entry 1 the
    // value.
    static constexpr CommandAttribute<T> kAttributes[] = {
        {.name = "nMode", .form = AttributeForm::kText, .text = &T::strMode_, .map = &GetModeMap},
        {.name = "nValue", .form = AttributeForm::kText, .text = &T::strValue_},
    };
    return kAttributes;
}

int CCommandDravik_Configure::DeclareAttlist(CStdioXMLFile& file) {
    return DeclareCommandAttlist(file, kElementName,
                                 [&] { return DeclareCommandAttributes(file, Attributes()); });
}

int CCommandDravik_Configure::SetParameters(const std::string& modeText,
                                            const std::string& valueText) {
    // An element of -1 means the texts did not come from a file, so a failure uses the map's
    // generic "expected" message instead of naming a place.
    return Apply(modeText, valueText, -1);
}

int CCommandDravik_Configure::Apply(const std::string& modeText, const std::string& valueText,
                                    std::int32_t element) {
    // The texts are stored before parsing, so they are kept even when Apply fails; nMode may also
    // be updated before the value is refused.
    strMode_ = modeText;
    strValue_ = valueText;
    // Read from a file, a refusal names the attribute and its place.
    auto refuse = [&](CMapParameterXML& map, const char* name) {
        return Fail(element < 0 ? map.TakeErrorWithExpected() : map.TakeError(element, name));
    };
    const char* modeName = Attributes()[0].name;
    const char* valueName = Attributes()[1].name;
    CMapParameterXML& modes = GetModeMap();
    std::int32_t mode = 0;
    if (!modes.ParseNamedLONG(modeText, &mode)) return refuse(modes, modeName);
    nMode = mode;
    nValue = 0;
    if (mode == kVerificationMode) {
        CMapParameterXML& booleans = GetBooleanMap();
        int flag = 0;
        if (!booleans.ParseNamedBOOL(valueText, &flag)) return refuse(booleans, valueName);
        // Any nonzero flag is stored as exactly 1.
        nValue = flag != 0;
    } else if (mode == kInterfaceMode) {
        CMapParameterXML& interfaces = GetInterfaceMap();
        std::uint32_t value = 0;
        if (!interfaces.ParseNamedDWORD(valueText, &value)) return refuse(interfaces, valueName);
        nValue = value;
    } else {
        std::uint32_t value = 0;
        if (!ConvertValue(valueText, value)) {
            if (element < 0)
                return Fail("Unable to convert " + Quoted(valueText) + " to a DWORD value");
            return Fail(std::string("Unable to convert ") + valueName + " value " +
                        Quoted(valueText) + " to DWORD " + ElementPlace(element) +
                        "; expected a decimal number, or a hexadecimal number of at least two "
                        "digits after 0x (0x01, not 0x1)");
        }
        nValue = value;
    }
    return 1;
}

int CCommandDravik_Configure::CopyTo(CProjectTreeItem* item) {
    // The type is checked before the base copy, so a wrong item is refused before any part of it
    // is written.
    auto* copy = dynamic_cast<CCommandDravik_Configure*>(item);
    if (copy == nullptr) return Fail("Unable to spawn NULL new item");
    if (!CCommandDravik::CopyTo(item)) return 0;
    copy->nMode = nMode;
    copy->nValue = nValue;
    CopyCommandAttributes(*this, *copy, Attributes());
    return 1;
}

int CCommandDravik_Configure::OnExecute(CExecuteParams* params) {
    if (params == nullptr) return Fail("Unable to execute NULL parameters");
    params->SetStatusText("Configuring adapter");
    params->AdvanceProgress(progressUnits_);
    CDravik* pod = TakePod(params, "CCommandDravik_Configure::OnExecute");
    if (pod == nullptr) return 0;
    // nValue is unsigned; a value read as 0xFFFFFFFF reaches the pod as -1.
    if (!pod->Configure(nMode, static_cast<std::int32_t>(nValue))) return FailFromPod(pod);
    return 1;
}

int CCommandDravik_Configure::WriteXMLAttributes(CStdioXMLFile& file) {
    return WriteCommandAttributes(file, *this, Attributes(), error_);
}

int CCommandDravik_Configure::ReadXMLParameters(std::int32_t element) {
    // The attributes are read into a temporary object, so this command changes only if Apply
    // accepts them, and the element number lets an error name its place in the file.
    CCommandDravik_Configure values;
    if (!ReadCommandAttributes(element, values, Attributes(), error_)) return 0;
    return Apply(values.strMode_, values.strValue_, element);
}

}  // namespace kv
