// The CPU context around stops and runs: the register copy, the held
// watchdog, the clock registers of the classes that keep them, and the EEM
// registers a single step borrows.
#include "cpu_context.h"

#include "error_table.h"
#include "flash_errors.h"
#include "target_jtag.h"
#include "text_format.h"

namespace nandrel {

namespace {

// FLL+ control registers, and the basic clock module's.
constexpr uint32_t kFllRegisters = 0x0050;
// The FLL+ keeps 5 bytes from 0x0050 and the basic clock module 3 bytes from 0x0056. savedClock_
// holds 5 bytes, so either span fits.
constexpr uint32_t kFllRegisterCount = 5;
constexpr uint32_t kBasicClockRegisters = 0x0056;
constexpr uint32_t kBasicClockRegisterCount = 3;
// EEM registers of trigger block 0 and the break enable: read at the odd
// number, written at the even one below.
constexpr uint16_t kSavedEemReads[5] = {3, 5, 7, 129, 1};
// Entry i of the reads pairs with entry i of the writes, so RestoreEemRegisters puts each value
// SaveEemRegisters took back into the register it came from.
constexpr uint16_t kSavedEemWrites[5] = {2, 4, 6, 128, 0};

}  // namespace

bool CCpuContext::SaveClockRegisters() {
    // e1 picks the FLL+ span. RestoreClockRegisters makes the same choice, so a restore writes
    // back exactly the span saved, as long as the class has not changed in between.
    const bool fll = t_.classValues().e1;
    const uint32_t address = fll ? kFllRegisters : kBasicClockRegisters;
    const uint32_t count = fll ? kFllRegisterCount : kBasicClockRegisterCount;
    CTargetProtocolJTAG& p = *t_.protocol();
    return p.ReadBytes(address, count, savedClock_.data()) || t_.Fail(p.errorText());
}

bool CCpuContext::RestoreClockRegisters() {
    const bool fll = t_.classValues().e1;
    const uint32_t address = fll ? kFllRegisters : kBasicClockRegisters;
    const uint32_t count = fll ? kFllRegisterCount : kBasicClockRegisterCount;
    CTargetProtocolJTAG& p = *t_.protocol();
    return p.WriteBytes(address, count, savedClock_.data()) || t_.Fail(p.errorText());
}

bool CCpuContext::Save() {
    // The watchdog is held before any register read, so the hold is in place for everything that
    // follows while the library has the CPU.
    if (!TakeWatchdog()) return false;
    CTargetProtocolJTAG& p = *t_.protocol();
    for (uint8_t n = 0; n < registers_.size(); ++n)
        if (!p.ReadRegister(n, &registers_[n])) return t_.Fail(p.errorText());
    // Only classes with e1 or e2 keep clock registers. clockSaved_ stays set until ForgetClock, so
    // Restore writes them back after each later Save as well.
    if (t_.classValues().e1 || t_.classValues().e2) {
        if (!SaveClockRegisters()) return false;
        clockSaved_ = true;
    }
    return true;
}

bool CCpuContext::Restore() {
    // Clock registers go back first, then the watchdog, then R1 to R15, and PC last, through SetPC
    // instead of WriteRegister.
    if (clockSaved_ && !RestoreClockRegisters()) return false;
    CTargetProtocolJTAG& p = *t_.protocol();
    if (watchdogSaved_) {
        // Example: a saved read value of 0x6904 is written as 0x5A04. The read-back high byte
        // gives way to the password, and the hold bit is written only if the program's own value
        // had it.
        const uint16_t watchdog =
            static_cast<uint16_t>((savedWatchdog_ & 0xFF) | kWatchdogPassword);
        if (!p.WriteWords(kWatchdogControl, 1, &watchdog)) return t_.Fail(p.errorText());
    }
    for (uint8_t n = 1; n < registers_.size(); ++n)
        if (!p.WriteRegister(n, registers_[n])) return t_.Fail(p.errorText());
    return p.SetPC(registers_[0]) || t_.Fail(p.errorText());
}

bool CCpuContext::HoldWatchdog(uint16_t* chipValue) {
    CTargetProtocolJTAG& p = *t_.protocol();
    uint16_t value = 0;
    if (!p.ReadWords(kWatchdogControl, 1, &value)) return t_.Fail(p.errorText());
    if (chipValue) *chipValue = value;
    // Example: the chip reads 0x6904, so 0x5A84 is written, keeping the low byte and setting the
    // hold bit 0x0080.
    const auto held = static_cast<uint16_t>((value & 0xFF) | kWatchdogPassword | kWatchdogHold);
    return p.WriteWords(kWatchdogControl, 1, &held) || t_.Fail(p.errorText());
}

bool CCpuContext::TakeWatchdog() {
    uint16_t value = 0;
    if (!HoldWatchdog(&value)) return false;
    savedWatchdog_ = value;
    watchdogSaved_ = true;
    return true;
}

int32_t CCpuContext::VerifyWatchdog(uint32_t address, uint32_t count, const uint8_t* expected) {
    // The end is computed in 64 bits so that address plus count cannot wrap near the top of the
    // 32-bit range.
    const uint64_t end = static_cast<uint64_t>(address) + count;
    uint16_t chip = 0;
    if (!t_.protocol()->ReadWords(kWatchdogControl, 1, &chip)) return t_.PodDetail(kErrReadMemory);
    // Only the bytes at 0x0120 and 0x0121 are checked, at expected[x - address]. With address
    // 0x011F and count 3, these are expected[1] and expected[2].
    for (uint32_t x = kWatchdogControl; x < kWatchdogControl + 2; ++x) {
        if (x < address || x >= end) continue;
        const bool high = x != kWatchdogControl;
        uint8_t wanted = expected[x - address];
        if (high && wanted == kWatchdogPasswordByte) wanted = kWatchdogReadHighByte;
        // The low byte is compared with the program's value, not the chip's, which carries the
        // library's hold. The high byte is compared with the chip.
        const uint8_t shown = high ? static_cast<uint8_t>(chip >> 8) : watchdogShown();
        if (shown != wanted) {
            t_.Fail(format("Watchdog control byte at %04lX reads %02X, expected %02X",
                           static_cast<unsigned long>(x), shown, wanted));
            return kErrVerification;
        }
    }
    return 0;
}

void CCpuContext::WatchdogWritten(uint8_t value) {
    savedWatchdog_ = static_cast<uint16_t>(kWatchdogPassword | value);
    watchdogSaved_ = true;
}

bool CCpuContext::SaveEemRegisters() {
    for (size_t i = 0; i < savedEem_.size(); ++i) {
        // The slot is zeroed first because the exchange passes the value both in and out.
        savedEem_[i] = 0;
        if (!t_.protocol()->EEM_DataExchange(kSavedEemReads[i], &savedEem_[i]))
            return t_.Fail(t_.protocol()->errorText());
    }
    return true;
}

bool CCpuContext::RestoreEemRegisters() {
    for (size_t i = 0; i < savedEem_.size(); ++i)
        if (!t_.WriteEemRegister(kSavedEemWrites[i], savedEem_[i])) return false;
    return true;
}

}  // namespace nandrel
