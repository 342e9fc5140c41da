// Resetting the chip: a power-up clear over JTAG, a pulse on the reset pin or
// a supply cycle, each followed by a power-up clear through the pod.
#include "error_table.h"
#include "kelvane/platform/clock.h"
#include "run_control.h"
#include "target_jtag.h"

namespace nandrel {

namespace {

constexpr int kPucTries = 4;
constexpr int kPinTries = 3;
constexpr uint8_t kControlSignalWrite = 0x13;
constexpr uint8_t kControlSignalCapture = 0x14;
// Read, CPU under JTAG control, power-up clear.
constexpr uint16_t kControlPuc = 0x2401;
constexpr uint16_t kEemGeneralClockControl = 130;
constexpr uint16_t kSupplyCycleMillivolts = 3000;
constexpr uint32_t kSupplyOffMs = 5000;
constexpr uint32_t kSupplyOnMs = 10;

}  // namespace

bool CRunControl::PulseResetLine() {
    CTargetProtocolJTAG& p = *t_.protocol();
    if (!p.SetLine38(false) || !p.SetLine40(0)) return t_.Fail(p.errorText());
    kv::clock().sleep(10);
    return (p.SetLine40(1) && p.SetLine38(true)) || t_.Fail(p.errorText());
}

bool CRunControl::ResetByPuc() {
    CTargetProtocolJTAG& p = *t_.protocol();
    for (int i = 0; i < kPucTries; ++i) {
        if (p.IrDrShift16(kControlSignalWrite, kControlPuc, nullptr) &&
            p.IrShift(kControlSignalCapture, nullptr) && p.SyncCPU() && t_.PowerUpClear())
            return true;
        t_.Fail(p.errorText());
    }
    return false;
}

bool CRunControl::ResetByPin() {
    if (!PulseResetLine() || t_.Connect() != 0) return false;
    for (int attempt = 0; attempt < kPinTries; ++attempt) {
        if (attempt > 0) {
            // Enter JTAG again with the EEM quiet, keeping its registers.
            if (t_.HasEem() &&
                (!t_.Cpu().SaveEemRegisters() || !t_.protocol()->EEM_WriteControl(0x0F)))
                continue;
            if (!PulseResetLine() || t_.Connect() != 0) continue;
            if (t_.HasEem() && !t_.Cpu().RestoreEemRegisters()) continue;
        }
        if (t_.SyncJtag(true) != 0) continue;
        if (attempt > 0 && t_.HasEem() && !t_.protocol()->EEM_WriteControl(0)) {
            t_.Fail(t_.protocol()->errorText());
            continue;
        }
        if (t_.PowerUpClear()) return true;
    }
    return false;
}

bool CRunControl::ResetBySupply() {
    CTargetProtocolJTAG& p = *t_.protocol();
    if (!p.SetVCC(0)) return t_.Fail(p.errorText());
    t_.NoteSupply(0);
    kv::clock().sleep(kSupplyOffMs);
    if (!p.SetVCC(kSupplyCycleMillivolts)) return t_.Fail(p.errorText());
    t_.NoteSupply(kSupplyCycleMillivolts);
    kv::clock().sleep(kSupplyOnMs);
    if (!PulseResetLine() || t_.Connect() != 0) return false;
    for (int attempt = 0; attempt < kPinTries; ++attempt) {
        if (attempt > 0 && t_.HasEem() && !t_.WriteEemRegister(kEemGeneralClockControl, 0))
            continue;
        if (t_.SyncJtag(true) == 0 && t_.PowerUpClear()) return true;
    }
    return false;
}

int32_t CRunControl::Reset(int32_t method, bool execute, bool releaseJtag) {
    // A thread that does not pause in time does not stop a reset.
    t_.PausePolling(kPollingPauseMs);
    auto lock = t_.LockPort();
    if (method == 0) return t_.SetError(kErrParameter);
    cycleCounter_ = kCyclesNotCounted;
    unreportedStop_ = kStopped;
    if (!t_.protocol()) {
        t_.Fail("NULL interface");
        return t_.SetError(kErrInitialize);
    }
    if (jtagReleased_) {
        // The link was handed back to the chip by a run: take it again first.
        if (!t_.protocol()->EnableJTAG()) return t_.PodError(kErrReset);
        jtagReleased_ = false;
    }
    const bool onlyNamed = (method & kResetOnlyNamed) != 0;
    bool done = ((method & kResetPuc) || !onlyNamed) && ResetByPuc();
    if (!done && (method & kResetPin)) done = ResetByPin();
    if (!done && (method & kResetSupply)) done = ResetBySupply();
    if (!done) {
        if (const int32_t e = t_.ConnectOrFuseBlown()) return t_.SetError(e);
        if (t_.Security().CheckFuseBlown() == 0) return t_.SetError(kErrFuseBlown);
        if (!t_.PowerUpClear()) return t_.SetError(kErrFindDevice);
        return t_.SetError((method & kResetSupply) ? kErrFindDevice : kErrReset);
    }
    if (execute) {
        // The program runs free: past its breakpoints.
        if (!DisarmBreakpoints()) return t_.SetError(kErrRun);
        if (!t_.protocol()->ReleaseCPU()) return t_.PodError(kErrRun);
        runMode_ = kFreeRun;
        if (releaseJtag) {
            if (!t_.protocol()->ReleaseJTAG()) return t_.PodError(kErrRun);
            jtagReleased_ = true;
        }
        return t_.ClearError();
    }
    if (!RearmBreakpoints()) return t_.SetError(kErrReset);
    if (t_.selectedDevice() != 0) {
        if (!t_.Cpu().Save()) return t_.SetError(kErrReset);
    } else if (!t_.Cpu().TakeWatchdog()) {
        // The pod's own text was kept by TakeWatchdog.
        return t_.SetError(kErrReset);
    }
    runMode_ = kNotRunning;
    return t_.ClearError();
}

}  // namespace nandrel
