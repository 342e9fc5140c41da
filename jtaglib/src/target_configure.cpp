// The target's setting store (Configure), the selected device and the class
// settings the pod keeps for it.
#include "error_table.h"
#include "target_jtag.h"

namespace nandrel {

namespace {

// Configure item numbers; 7 has no entry, so it falls to the default case and is refused with
// kErrParameter.
enum ConfigureItem : int32_t {
    kFlashOption = 0,
    kClass13Settings = 1,
    kClockControl = 2,
    kMainClockControl = 3,
    kFlashTest = 4,
    kLockedSegmentAccess = 5,
    kFlashTiming = 6,
    kJtagMode = 8,
    kMemoryDataBus = 9,
    kRamPreserve = 10,
};

constexpr uint32_t kClass13 = 13;
constexpr uint16_t kWarning = 7;

// Device classes marked with bit 0x04 of the second flag byte that SendClassSettings sends; every
// other class leaves that bit clear.
bool markedInSecondFlagByte(uint32_t deviceClass) {
    switch (deviceClass) {
        case 47:
        case 48:
        case 49:
        case 54:
        case 55:
        case 56:
            return true;
        default:
            return false;
    }
}

}  // namespace

int32_t CTargetJTAG::Configure(int32_t item, int32_t value) {
    // Items 1 to 3 changed while the polling thread is active raise warning kWarning, and the
    // change still goes ahead.
    if (item >= kClass13Settings && item <= kMainClockControl && pollingActive())
        NotifyWarning(kWarning);
    auto lock = LockPort();
    const uint32_t v = static_cast<uint32_t>(value);
    switch (item) {
        case kFlashOption:
            flashSettings_.flashOption = v;
            break;
        case kClass13Settings:
            if (deviceClass_ != kClass13) return SetError(kErrParameter);
            // Only bits 12 to 14 are kept, e.g. 0x7ABC keeps 0x7000, and they reach the pod at
            // once in the first configuration word.
            item1Value_ = v & 0x7000;
            if (!SendClassSettings()) return 0;
            break;
        case kClockControl:
            clockControl_ = static_cast<uint16_t>(v);
            break;
        case kMainClockControl:
            mainClockControl_ = static_cast<uint16_t>(v);
            break;
        case kFlashTest:
            if (!class_.flashTest) return SetError(kErrParameter);
            // FlashTestSetting's result is returned as it is, so this item skips the ClearError at
            // the end.
            return FlashTestSetting(v);
        case kLockedSegmentAccess:
            flashSettings_.lockedSegmentAccess = v != 0;
            break;
        case kFlashTiming:
            flashSettings_.SetFlashTiming(v);
            break;
        case kJtagMode:
            // The value was cast to unsigned, so a negative mode is refused here as well.
            if (v > 2) return SetError(kErrParameter);
            if (!SetJtagMode(v)) return 0;
            break;
        case kMemoryDataBus:
            // Only stored: the next Run that starts a held CPU releases it with this value on the
            // memory data bus instead of a plain release.
            run_.ReleaseWithValue(static_cast<uint16_t>(v));
            break;
        case kRamPreserve:
            flashSettings_.ramPreserve = v;
            break;
        default:
            return SetError(kErrParameter);
    }
    return ClearError();
}

bool CTargetJTAG::SelectDevice(uint32_t index, uint32_t deviceClass,
                               const TargetClassValues& values) {
    auto lock = LockPort();
    // The selection is stored before the send and stays in place when SendClassSettings fails.
    selectedDevice_ = index;
    deviceClass_ = deviceClass;
    class_ = values;
    cpu_.ForgetClock();
    return SendClassSettings();
}

// Clears the fuse and run state, the error number and Configure items 0 to 2; the other stored
// items keep their values.
void CTargetJTAG::ClearDeviceState() {
    security_.ForgetFuse();
    run_.Forget();
    errorNumber_ = 0;
    flashSettings_.flashOption = 0;
    item1Value_ = 0;
    clockControl_ = 0;
    savedEemControl_ = 0;
}

int32_t CTargetJTAG::ConnectSelectedDevice() {
    run_.TakeOver();
    // A failed sync reports a blown fuse when CheckFuseBlown returns 0, otherwise a device not
    // found.
    if (SyncJtag(false) == 0) return 0;
    return security_.CheckFuseBlown() == 0 ? kErrFuseBlown : kErrFindDevice;
}

bool CTargetJTAG::SendClassSettings() {
    // E.g. an msp430x class with clockControl 2 and no device selected gives 0x01 | 0x20 | 0x80 =
    // 0xA1.
    uint8_t flags1 = 0;
    if (class_.msp430x) flags1 |= 0x01;
    if (class_.e1) flags1 |= 0x02;
    if (class_.e3) flags1 |= 0x04;
    if (class_.e0) flags1 |= 0x08;
    if (class_.testPin) flags1 |= 0x10;
    if (selectedDevice_ == 0) flags1 |= 0x20;
    if (class_.clockControl == 1) flags1 |= 0x40;
    if (class_.clockControl == 2) flags1 |= 0x80;
    uint8_t flags2 = 0;
    if (class_.b9) flags2 |= 0x01;
    if (class_.b8) flags2 |= 0x02;
    if (markedInSecondFlagByte(deviceClass_)) flags2 |= 0x04;
    const uint8_t bytes[4] = {static_cast<uint8_t>(deviceClass_), flags1, flags2,
                              static_cast<uint8_t>(jtagId_)};
    // Item 1's bits 12 to 14 share the first word with the emulation level in bits 0 to 3, e.g.
    // 0x3000 and level 5 give 0x3005.
    const uint16_t words[3] = {
        static_cast<uint16_t>((item1Value_ & 0x7000) | (class_.emulationLevel & 0x000F)),
        class_.ramStart, class_.ramEnd};
    if (!protocol_) return Fail("NULL interface");
    return protocol_->SendConfiguration(bytes, words) || Fail(protocol_->errorText());
}

}  // namespace nandrel
