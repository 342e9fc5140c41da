/*
 * Wraps the Nandrel library's chain of handles for a Dravik pod. Open walks module, interface 0,
 * port 0 and target 0 in that order, stops at the first step that fails, and releases whatever it
 * had opened; Close releases the handles in reverse order. The target operations check target_
 * before calling the matching library function. On failure they build the error text through
 * FailTarget or FailTargetText, which also record the library's error number. Calls that erase,
 * write or switch off the chip call the CTovrin hooks ChipWrittenThroughPod or
 * TargetSwitchedOffThroughPod before the library call. supplyOff_, set by a successful SetVCC(0),
 * changes how later target failures are reported.
 */
#include "kelvane/core/dravik.h"
#include "kelvane/core/tovrin.h"

#include <cstring>

#include "kelvane/platform/usb_backend.h"
#include "wrapper_format.h"

namespace kv {

using wrappers::Format;

std::string g_strDefaultReadFile = "MyFile.txt";

namespace {

// Information flash ends at 0x10FF; main flash of the classic parts starts at
// 0x1100 at the lowest.
constexpr uint32_t kInfoFlashEnd = 0x10FF;
constexpr uint32_t kLowestMainFlash = 0x1100;
// The library's error number of a target without supply ("No external power
// supply detected").
constexpr int32_t kNoSupplyError = 36;

// Turns a null library text into an empty string, so messages can be built without null checks.
std::string TextOrEmpty(const char* text) {
    return text ? std::string(text) : std::string();
}

// The library's text of a pod device it could not open, followed by the
// status; a pod it opened but that failed what came next says more.
constexpr const char* kPodNotOpened = "Unable to open Dravik, error ";

// Why the library could not open the port, as its interface tells it. When
// the Dravik pod did not open, the stand-in pod's failure comes first and the
// Dravik pod's own follows after ":\n".
constexpr const char* kStandInPod = "CTargetPodSyltane::";

std::string PodFailure(const char* interfaceError) {
    const std::string text = TextOrEmpty(interfaceError);
    // rfind with position 0 is a starts-with test.
    if (text.rfind(kStandInPod, 0) != 0) return text;
    const size_t at = text.find(":\n");
    return at == std::string::npos ? std::string() : text.substr(at + 2);
}

}  // namespace

CDravik::CDravik() = default;

// Views the raw deviceRecord_ storage, which Identify fills, as a DeviceRecord.
const DeviceRecord& CDravik::GetDeviceRecord() const {
    return *reinterpret_cast<const DeviceRecord*>(deviceRecord_);
}

// Only target_ is checked, because Open leaves target_ null on every failure, so 1 means the whole
// chain opened.
int CDravik::IsOpen() {
    return target_ != nullptr ? 1 : 0;
}

// Closes target, port and interface in that order, each only if held, and nulls each one so a
// second call skips it. Nandrel_CloseModule is called unconditionally.
void CDravik::CloseHandles() {
    if (target_) {
        Nandrel_CloseTarget(target_);
        target_ = nullptr;
    }
    if (port_) {
        Nandrel_ClosePort(port_);
        port_ = nullptr;
    }
    if (interface_) {
        Nandrel_CloseInterface(interface_);
        interface_ = nullptr;
    }
    Nandrel_CloseModule();
}

int CDravik::Close() {
    CloseHandles();
    return 1;
}

int CDravik::Open() {
    // Clears the error number and the supply and pod flags left by any earlier attempt.
    lastErrorNumber_ = 0;
    supplyOff_ = false;
    podMissing_ = false;
    podOpenFailure_.clear();
    if (!Nandrel_OpenModule()) {
        SetError("Unable to open the Nandrel.DLL");
        return 0;
    }
    // Each step runs only when all earlier ones succeeded. The first step that fails sets failure,
    // and the later steps are skipped.
    const char* failure = nullptr;
    if (Nandrel_GetInterfaceCount() == 0) {
        failure = "No interfaces found";
    } else if ((interface_ = Nandrel_OpenInterface(0)) == nullptr) {
        failure = "Could not open interface 0";
    } else if (Nandrel_GetPortCount(interface_) == 0) {
        failure = "No ports found";
    } else if ((port_ = Nandrel_OpenPort(interface_, 0)) == nullptr) {
        failure = "Could not open port 0";
        // A pod that opened but then did not answer, or stalled, is told
        // with what it did; one the USB layer could not open is told by its
        // open problems.
        const std::string pod = PodFailure(Nandrel_GetLastInterfaceError(interface_));
        // The pod counts as missing when the interface gave no pod text, or when the text is the
        // not-opened message followed by the USB layer's not-found status.
        podMissing_ = pod.empty() || pod == kPodNotOpened + std::to_string(usb::kDeviceNotFound);
        // Any other pod text that is not the plain not-opened message is kept, to be appended to
        // the error.
        if (!pod.empty() && pod.rfind(kPodNotOpened, 0) != 0) podOpenFailure_ = pod;
    } else if (Nandrel_GetTargetCount(port_) == 0) {
        failure = "No target indices found";
    } else if ((target_ = Nandrel_OpenTarget(port_, 0)) == nullptr) {
        failure = "Could not open target 0";
    }
    if (failure) {
        // For example, a port failure with a kept pod text reads "Could not open port 0", a
        // newline, then that text.
        SetError(podOpenFailure_.empty() ? failure : failure + ("\n" + podOpenFailure_));
        // On any failure the handles opened so far are released and the module is closed, so
        // IsOpen stays 0.
        CloseHandles();
        return 0;
    }
    // Only a full open records where the pod was found, in storage that all CDravik objects share.
    UsedPodPlace() = usb::lastOpenedPlace();
    return 1;
}

// A function-local static, so the place outlives instances and closes. It stays empty until the
// first successful Open.
std::optional<std::string>& CDravik::UsedPodPlace() {
    static std::optional<std::string> place;
    return place;
}

std::optional<std::string> CDravik::UsedPod() {
    return UsedPodPlace();
}

// Sets the given text and returns 0 so callers can return its result directly. Calls with no
// argument report "NULL Dravik target", as the tests show.
int CDravik::NoTarget(const char* text) {
    SetError(text);
    return 0;
}

// Builds the text of a failed target call: the prefix, the error number in parentheses, the
// library's table text for that number, then the failing step's detail when it adds anything.
// Returns 0 so callers can return its result.
int CDravik::FailTarget(const std::string& prefix) {
    // The text first: reading the number clears the target's error.
    const std::string library = TextOrEmpty(Nandrel_GetLastTargetError(target_));
    lastErrorNumber_ = Nandrel_GetLastTargetErrorNumber(target_);
    if (supplyOff_) {
        // What the chip did without supply (no reset, other bytes) is no
        // fault of its own: the failure is the missing supply.
        lastErrorNumber_ = kNoSupplyError;
        SetError(Format("%s (%d)\n%s\nThe target is not powered: VCC was set to 0 before this "
                        "command (set VCC first, or power the target from outside)",
                        prefix.c_str(), lastErrorNumber_,
                        TextOrEmpty(Nandrel_ErrorString(lastErrorNumber_)).c_str()));
        return 0;
    }
    const std::string table = TextOrEmpty(Nandrel_ErrorString(lastErrorNumber_));
    std::string text = Format("%s (%d)\n%s", prefix.c_str(), lastErrorNumber_, table.c_str());
    // The library's text is the table text and the failing step's detail;
    // the detail says what went wrong and follows.
    std::string detail = library;
    // Strips the table text, one optional colon, and leading newlines or spaces. For example,
    // table "T" and library text "T:\n step failed" leave "step failed". A library text that does
    // not start with the table text is kept whole.
    if (detail.compare(0, table.size(), table) == 0) {
        detail.erase(0, table.size());
        if (detail.compare(0, 1, ":") == 0) detail.erase(0, 1);
        while (!detail.empty() && (detail[0] == '\n' || detail[0] == ' '))
            detail.erase(0, 1);
    }
    // Nothing is appended when the detail is empty or just "No error".
    if (!detail.empty() && detail != "No error") text += "\n" + detail;
    SetError(text);
    return 0;
}

// Unlike FailTarget, adds no number or table text: the prefix is followed directly by the
// library's text. The prefixes passed in end with their own newline.
int CDravik::FailTargetText(const std::string& prefix) {
    // The text first: reading the number clears the target's error.
    const std::string text = TextOrEmpty(Nandrel_GetLastTargetError(target_));
    lastErrorNumber_ = Nandrel_GetLastTargetErrorNumber(target_);
    SetError(prefix + text);
    return 0;
}

int CDravik::OpenJTAG() {
    if (!target_) return NoTarget("NULL Dravik target encountered during OpenJTAG");
    if (Nandrel_OpenJTAG(target_)) return 1;
    return FailTarget("Unable to open target device JTAG");
}

int CDravik::CloseJTAG(int32_t mode) {
    if (!target_) return NoTarget("NULL Dravik target encountered during CloseJTAG");
    // A board the adapter shares may be changed once its supply is off.
    if (mode != 0) CTovrin::TargetSwitchedOffThroughPod();
    if (Nandrel_CloseJTAG(target_, mode)) return 1;
    return FailTarget("Unable to close target device JTAG");
}

int CDravik::RegisterHWND(void* window, uint32_t message, uint32_t userValue) {
    if (!target_) return NoTarget("Unable to Register HWND with closed Dravik");
    if (Nandrel_RegisterHWND(target_, window, message, userValue)) return 1;
    return FailTarget("Unable to Register HWND");
}

namespace {

// Copies a non-empty library text into out and returns 1. A null or empty text sets out to
// "Unknown", stores the failure text in error, and returns 0.
int CopyVersionText(const char* text, std::string& out, const char* failure, std::string& error) {
    if (text && *text) {
        out = text;
        return 1;
    }
    out = "Unknown";
    error = failure;
    return 0;
}

}  // namespace

int CDravik::GetSerialNumber(std::string& text) {
    // Set first, so a closed port also leaves "Unknown", as in the other version getters.
    text = "Unknown";
    if (!port_) return NoTarget("NULL Dravik port");
    std::string error;
    if (CopyVersionText(Nandrel_GetPortSerialNumber(port_), text, "Unable to obtain serial number",
                        error))
        return 1;
    SetError(error);
    return 0;
}

int CDravik::GetFirmwareVersion(std::string& text) {
    text = "Unknown";
    if (!port_) return NoTarget("NULL Dravik port");
    std::string error;
    if (CopyVersionText(Nandrel_GetPortFirmwareVersion(port_), text,
                        "Unable to obtain firmware version", error))
        return 1;
    SetError(error);
    return 0;
}

int CDravik::GetInterfaceVersion(std::string& text) {
    text = "Unknown";
    if (!interface_) return NoTarget("NULL Dravik interface");
    std::string error;
    if (CopyVersionText(Nandrel_GetInterfaceVersion(interface_), text,
                        "Unable to retrieve interface version", error))
        return 1;
    SetError(error);
    return 0;
}

int CDravik::Identify(std::string& name) {
    if (!target_) return NoTarget();
    auto* record = reinterpret_cast<DeviceRecord*>(deviceRecord_);
    // The library fills deviceRecord_ directly, up to kDeviceRecordSize bytes.
    if (!Nandrel_Identify(target_, record, kDeviceRecordSize, 0))
        return FailTarget("Unable to identify device");
    // strnlen is bounded by the field size, so a name that fills the whole field without a
    // terminator is copied up to the field's end.
    name.assign(record->name, strnlen(record->name, sizeof(record->name)));
    return 1;
}

int CDravik::Configure(int32_t item, int32_t value) {
    if (!target_) return NoTarget();
    if (Nandrel_Configure(target_, item, value)) return 1;
    return FailTarget("Unable to configure target device");
}

int CDravik::SetVCC(uint32_t millivolts) {
    if (!target_) return NoTarget();
    // The switch-off hook runs before the library call, even if that call then fails.
    if (millivolts == 0) CTovrin::TargetSwitchedOffThroughPod();
    if (Nandrel_VCC(target_, static_cast<int32_t>(millivolts))) {
        // supplyOff_ changes only on success: true after 0 mV, false after any other value.
        supplyOff_ = millivolts == 0;
        return 1;
    }
    // Shows volts with one decimal; for example, 3300 mV reads "3.3".
    return FailTarget(Format("Unable to set device VCC to %0.1f", millivolts * 0.001));
}

int CDravik::EraseAll() {
    if (!target_) return NoTarget();
    // Relies on the record Identify last filled. A mainStart of 0x1100 gives an erase length of
    // 0x10000 - 0x1100 = 0xEF00.
    const uint32_t start = GetDeviceRecord().mainStart;
    CTovrin::ChipWrittenThroughPod(start, 0x10000 - start);
    if (Nandrel_Erase(target_, NANDREL_ERASE_ALL, start, 0x10000 - start)) return 1;
    return FailTarget("Unable to perform EraseAll");
}

int CDravik::EraseMain(uint32_t address, uint32_t length) {
    if (!target_) return NoTarget();
    CTovrin::ChipWrittenThroughPod(address, length);
    if (Nandrel_Erase(target_, NANDREL_ERASE_MAIN, address, length)) return 1;
    return FailTarget("Unable to perform EraseMain");
}

int CDravik::EraseSegment(uint32_t address, uint32_t length) {
    if (!target_) return NoTarget();
    uint32_t aligned;
    if (address > kInfoFlashEnd) {
        // Main flash is erased in 512-byte steps. For example, 0xF003 aligns down to 0xF000, and
        // 0x1180 would align to 0x1000 and is raised to 0x1100.
        aligned = address & ~0x1FFu;
        // The 512-byte step must not reach down into information flash.
        if (aligned < kLowestMainFlash) aligned = kLowestMainFlash;
    } else {
        // Information flash is erased in 128-byte steps. For example, 0x1085 aligns down to
        // 0x1080.
        aligned = address & ~0x7Fu;
    }
    // Keep the end of the requested range covered.
    const uint32_t widened = length + (address - aligned);
    // If the sum wraps past 32 bits, the smaller wrapped value gives way to the requested length.
    CTovrin::ChipWrittenThroughPod(aligned, widened < length ? length : widened);
    if (Nandrel_Erase(target_, NANDREL_ERASE_SEGMENT, aligned, widened < length ? length : widened))
        return 1;
    return FailTarget("Unable to perform EraseSegment");
}

int CDravik::ProgramFile(const std::string& path, int32_t eraseType, int32_t verify) {
    if (!target_) return NoTarget();
    // The file and the erase may both reach the vector table.
    CTovrin::ChipWrittenThroughPod(0, 0x10000);
    if (Nandrel_ProgramFile(target_, path.c_str(), eraseType, verify)) return 1;
    return FailTarget("Unable to perform ProgramFile");
}

int CDravik::VerifyFile(const std::string& path) {
    if (!target_) return NoTarget();
    if (Nandrel_VerifyFile(target_, path.c_str())) return 1;
    return FailTarget("Unable to perform VerifyFile");
}

int CDravik::WriteMemory(const uint8_t* buffer, uint32_t address, uint32_t count) {
    if (!target_) return NoTarget();
    // The hook runs before the write, whether the write then succeeds or not.
    CTovrin::ChipWrittenThroughPod(address, count);
    if (!Nandrel_WriteMemory(target_, address, buffer, count))
        return FailTarget("Unable to perform WriteMemory");
    // Each write is read back and compared; a mismatch fails with its own text.
    if (!Nandrel_VerifyMem(target_, address, count, buffer))
        return FailTarget("Unable to verify WriteMemory");
    return 1;
}

int CDravik::VerifyMemory(const uint8_t* buffer, uint32_t address, uint32_t count) {
    if (!target_) return NoTarget();
    if (Nandrel_VerifyMem(target_, address, count, buffer)) return 1;
    return FailTarget("Unable to VerifyMemory");
}

int CDravik::ReadMemory(uint8_t* buffer, uint32_t address, uint32_t count) {
    if (!target_) return NoTarget();
    if (Nandrel_ReadMemory(target_, address, buffer, count)) return 1;
    return FailTarget("Unable to perform ReadMemory");
}

int CDravik::WriteRegister(int32_t number, uint32_t value) {
    if (!target_) return NoTarget();
    if (Nandrel_WriteRegister(target_, number, value)) return 1;
    return FailTarget("Unable to perform WriteRegister");
}

int CDravik::ReadRegister(int32_t number, uint32_t& value) {
    if (!target_) return NoTarget();
    if (Nandrel_ReadRegister(target_, number, &value)) return 1;
    return FailTarget("Unable to perform ReadRegister");
}

int CDravik::Reset(int32_t method, int32_t execute, int32_t releaseJtag) {
    if (!target_) return NoTarget();
    if (Nandrel_Reset(target_, method, execute, releaseJtag)) return 1;
    return FailTarget("Unable to perform Reset");
}

int CDravik::Run(int32_t mode, int32_t releaseJtag) {
    if (!target_) return NoTarget();
    if (Nandrel_Run(target_, mode, releaseJtag)) return 1;
    return FailTarget("Unable to perform Run");
}

int CDravik::State(int32_t& state, int32_t stop, uint32_t& cycles) {
    if (!target_) return NoTarget();
    if (Nandrel_State(target_, &state, stop, &cycles)) return 1;
    return FailTarget("Unable to perform State");
}

int CDravik::BlowFuse() {
    if (!target_) return NoTarget();
    // BlowFuse is carried out by Nandrel_Secure.
    if (Nandrel_Secure(target_)) return 1;
    return FailTarget("Unable to perform BlowFuse");
}

int CDravik::QueryPortFeature(uint32_t feature, void* buffer, uint32_t size, uint32_t& returned) {
    if (!port_) return NoTarget("NULL Dravik port");
    // A library failure here sets no error text and no number; callers such as QueryVoltageFeature
    // write their own.
    return Nandrel_QueryPortFeature(port_, feature, buffer, size, &returned) ? 1 : 0;
}

int CDravik::QueryVoltageFeature(uint32_t feature, const char* name, int32_t& adjustable,
                                 int32_t& minimum, int32_t& maximum, int32_t& step) {
    // The outputs are zeroed first, so every failure leaves them all 0.
    adjustable = minimum = maximum = step = 0;
    if (!target_) return NoTarget();
    VoltageFeatureRecord record{};
    uint32_t returned = 0;
    if (!QueryPortFeature(feature, &record, sizeof(record), returned)) {
        SetError(Format("Unable to query port %s features", name));
        return 0;
    }
    // A query that succeeds but returns no bytes is also treated as a failure.
    if (returned == 0) {
        SetError(Format("No port %s feature data returned", name));
        return 0;
    }
    adjustable = record.adjustable;
    minimum = record.minimum;
    maximum = record.maximum;
    step = record.step;
    return 1;
}

int CDravik::QueryVccFeatures(int32_t& adjustable, int32_t& minimum, int32_t& maximum,
                              int32_t& step) {
    return QueryVoltageFeature(NANDREL_FEATURE_VCC, "VCC", adjustable, minimum, maximum, step);
}

int CDravik::QueryVppFeatures(int32_t& adjustable, int32_t& minimum, int32_t& maximum,
                              int32_t& step) {
    return QueryVoltageFeature(NANDREL_FEATURE_VPP, "VPP", adjustable, minimum, maximum, step);
}

int CDravik::HasVpp(int& flag) {
    flag = 0;
    if (!target_) return NoTarget();
    int32_t adjustable = 0, minimum = 0, maximum = 0, step = 0;
    if (!QueryVppFeatures(adjustable, minimum, maximum, step)) return 0;
    // VPP counts as present only when both limits are non-zero. A minimum of 0 is not a failure,
    // only the absence of VPP.
    flag = (minimum != 0 && maximum != 0) ? 1 : 0;
    return 1;
}

int CDravik::GetVccRange(int& adjustable, uint32_t& maximumVcc) {
    adjustable = 0;
    // Defaults of a fixed supply with a 3000 mV maximum, reported on a closed target and kept when
    // the query fails.
    maximumVcc = 3000;
    if (!target_) return NoTarget();
    int32_t flag = 0, minimum = 0, maximum = 0, step = 0;
    // A failed query keeps the defaults: a maximum of 0 mV would leave no
    // usable supply voltage to offer.
    if (!QueryVccFeatures(flag, minimum, maximum, step)) return 0;
    adjustable = flag;
    maximumVcc = static_cast<uint32_t>(maximum);
    return 1;
}

int CDravik::QueryTargetFeature(uint32_t feature, void* buffer, uint32_t size, uint32_t* length) {
    if (!target_) return NoTarget();
    if (Nandrel_QueryTargetFeature(target_, feature, buffer, size, length)) return 1;
    return FailTargetText(
        Format("Unable to query target feature 0x%08lX\n", static_cast<unsigned long>(feature)));
}

int CDravik::InitEEM(NandrelEemCallback callback, uint32_t clientValue,
                     const EemMessageNumbers* messages) {
    if (!target_) return NoTarget();
    if (Nandrel_EEM_Init(target_, callback, clientValue, messages)) return 1;
    return FailTargetText("Unable to initialize EEM\n");
}

int CDravik::CloseEEM() {
    if (!target_) return NoTarget();
    if (Nandrel_CloseEEM(target_)) return 1;
    return FailTargetText("Unable to close EEM\n");
}

int CDravik::SetBreakpoint(uint16_t* handle, const BreakpointRecord* definition) {
    if (!target_) return NoTarget();
    if (Nandrel_EEM_SetBreakpoint(target_, handle, definition)) return 1;
    return FailTargetText("Unable to set breakpoint\n");
}

}  // namespace kv
