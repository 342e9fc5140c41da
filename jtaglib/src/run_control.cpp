// Run control: free runs, single steps and runs to a breakpoint, and the
// state query that sees the CPU stop and takes its context.
#include "run_control.h"
#include "eem_jtag.h"
#include "error_table.h"
#include "instruction_cycles.h"
#include "kelvane/platform/clock.h"
#include "target_jtag.h"

namespace nandrel {

namespace {

constexpr uint16_t kStatusCpuOff = 0x0010;
constexpr uint16_t kStatusInterruptsEnabled = 0x0008;
constexpr uint16_t kEemStopped = 0x0080;
constexpr int kInstructionLoadPolls = 10;
constexpr uint32_t kRetakeWaitMs = 20;

}  // namespace

int32_t CRunControl::RefuseWhileRunning(int32_t number) {
    t_.Fail("CPU is running");
    return t_.SetError(number);
}

void CRunControl::Forget() {
    jtagReleased_ = false;
    runMode_ = kNotRunning;
    stepOver_ = false;
    breakpointProgrammed_ = false;
    cycleCounter_ = kCyclesNotCounted;
}

void CRunControl::TakeOver() {
    runMode_ = kFreeRun;
    jtagReleased_ = false;
}

void CRunControl::ForgetCycles() {
    cycleCounter_ = kCyclesNotCounted;
}

void CRunControl::CountCycles(uint32_t cycles) {
    // The first counted step, and a count that would reach the not-counted
    // mark, start afresh with the stepped instruction's own cycles.
    if (cycleCounter_ == kCyclesNotCounted || cycleCounter_ > kCyclesNotCounted - 1 - cycles)
        cycleCounter_ = cycles;
    else
        cycleCounter_ += cycles;
}

bool CRunControl::ProgramBreakpoints() {
    // EEM triggers are in the EEM already and their break reaction comes
    // back into force; simple breakpoints are armed with their addresses and
    // need stopping at them enabled.
    if (t_.HasEem()) {
        if (!RearmBreakpoints()) return false;
    } else {
        if (!t_.protocol()->Exchange74(1, nullptr)) return t_.Fail(t_.protocol()->errorText());
        simpleStopsEnabled_ = true;
    }
    breakpointProgrammed_ = true;
    return true;
}

bool CRunControl::DisarmBreakpoints() {
    // A free run runs past every breakpoint: the EEM's break reaction is off,
    // stopping at simple breakpoints disabled, until a run to them.
    if (t_.HasEem()) return !t_.eemMade() || t_.eemMade()->SetFreeRun(true);
    if (!simpleStopsEnabled_) return true;
    if (!t_.protocol()->Exchange74(0, nullptr)) return t_.Fail(t_.protocol()->errorText());
    simpleStopsEnabled_ = false;
    return true;
}

bool CRunControl::RearmBreakpoints() {
    return !t_.HasEem() || !t_.eemMade() || t_.eemMade()->SetFreeRun(false);
}

bool CRunControl::StepByClock() {
    // A rising TCLK edge runs the held CPU through one instruction.
    if (!t_.protocol()->SetTCLK(0) || !t_.protocol()->SetTCLK(1))
        return t_.Fail(t_.protocol()->errorText());
    for (int i = 0; i < kInstructionLoadPolls; ++i)
        if (t_.protocol()->IsAtInstructionLoad(nullptr)) return true;
    return t_.Fail(t_.protocol()->errorText());
}

int32_t CRunControl::Step() {
    const uint32_t sr = t_.Cpu().registerCopy(2);
    // A CPU that is off with interrupts disabled never takes another instruction.
    if ((sr & kStatusCpuOff) && !(sr & kStatusInterruptsEnabled)) return kErrSingleStep;
    const uint32_t pc = t_.Cpu().registerCopy(0);
    uint16_t words[2] = {};
    if (!t_.protocol()->ReadWords(pc, 1, words)) return t_.PodDetail(kErrSingleStep);
    if (t_.classValues().msp430x && IsExtensionWord(words[0]) &&
        !t_.protocol()->ReadWords(pc + 2, 1, words + 1))
        return t_.PodDetail(kErrSingleStep);
    lastInstruction_ = words[0];
    if (t_.HasEem()) {
        if (const int32_t e = StartEemStep(words[0])) return e;
    } else {
        if (!t_.Cpu().Restore() || !StepByClock()) return kErrSingleStep;
    }
    CountCycles(InstructionCycles(words[0], words[1], t_.classValues().msp430x));
    return 0;
}

int32_t CRunControl::StartEemStep(uint16_t firstWord) {
    // Trigger block 0 matches any fetch address and is the only one that
    // breaks. The CPU gets the instruction at the PC over the data bus, which
    // is no fetch: the trigger stops it at the fetch of the next instruction.
    if (!t_.Cpu().SaveEemRegisters() || !t_.WriteEemRegister(0, 0) || !t_.WriteEemRegister(2, 0) ||
        !t_.WriteEemRegister(4, 0xFFFF) || !t_.WriteEemRegister(6, 1) ||
        !t_.WriteEemRegister(128, 1))
        return kErrBreakpoint;
    if (!t_.Cpu().Restore()) return kErrSingleStep;
    // A CPU that is off fetches nothing until an interrupt wakes it: released
    // as it is, it stops at the first fetch of the interrupt's handler.
    const bool cpuOff = (t_.Cpu().registerCopy(2) & kStatusCpuOff) != 0;
    if (cpuOff ? !t_.protocol()->ReleaseCPU() : !t_.protocol()->SetMDB(firstWord))
        return t_.PodDetail(kErrSingleStep);
    return 0;
}

int32_t CRunControl::StartRunOffBreakpoint() {
    // A fetch breakpoint fires whenever its address is fetched, so a run that
    // starts at one would stop there at once: the CPU steps off it first.
    uint16_t word = 0;
    if (!t_.protocol()->ReadWords(t_.Cpu().registerCopy(0), 1, &word)) return t_.PodDetail(kErrRun);
    if (t_.HasEem()) {
        // The stop of the step releases the CPU again with the breakpoints
        // back (State): they are in force before the step borrows the EEM.
        if (!RearmBreakpoints()) return kErrBreakpoint;
        if (const int32_t e = StartEemStep(word)) return e == kErrSingleStep ? kErrRun : e;
        stepOver_ = true;
        breakpointProgrammed_ = true;
        return 0;
    }
    if (!t_.Cpu().Restore() || !StepByClock()) return kErrSingleStep;
    if (!ProgramBreakpoints()) return kErrBreakpoint;
    if (!t_.protocol()->ReleaseCPU()) return t_.PodDetail(kErrRun);
    return 0;
}

int32_t CRunControl::CompleteStepOver() {
    // Off the breakpoint: the breakpoints go back and the CPU runs on.
    if (!t_.Cpu().RestoreEemRegisters()) return kErrSingleStep;
    if (!t_.protocol()->ReleaseCPU()) return t_.PodDetail(kErrSingleStep);
    stepOver_ = false;
    return 0;
}

int32_t CRunControl::FinishStepOverNow() {
    for (int i = 0; i < kInstructionLoadPolls; ++i) {
        uint16_t status = 0;
        if (!t_.protocol()->EEM_ReadControl(&status)) return t_.PodDetail(kErrSingleStep);
        if (status & kEemStopped) return CompleteStepOver();
    }
    t_.Fail("The step off the breakpoint did not end");
    return kErrSingleStep;
}

bool CRunControl::StartsAtBreakpoint() {
    // A value pending for the data bus, or a CPU that is off, fetches nothing at the PC.
    if (t_.classValues().breakpoints == 0 || mdbPending_ || !t_.eemMade() ||
        (t_.Cpu().registerCopy(2) & kStatusCpuOff))
        return false;
    uint16_t word = 0;
    if (!t_.protocol()->ReadWords(t_.Cpu().registerCopy(0), 1, &word)) return false;
    return t_.eemMade()->BreaksAtFetch(t_.Cpu().registerCopy(0), word);
}

int32_t CRunControl::Run(int32_t mode, bool releaseJtag) {
    if (!t_.PausePolling(kPollingPauseMs)) return t_.SetError(kErrThreadPause);
    if (const int32_t e = t_.PrepareEemForRun()) return t_.SetError(e);
    unreportedStop_ = kStopped;
    {
        auto lock = t_.LockPort();
        if (!t_.protocol()) {
            t_.Fail("NULL interface");
            return t_.SetError(kErrInitialize);
        }
        if (t_.selectedDevice() == 0) return t_.SetError(kErrUnknownDevice);
        if (mode < kFreeRun || mode > kRunToBreakpoint) return t_.SetError(kErrParameter);
        if (mode == kSingleStep) {
            if (runMode_ != kNotRunning) return RefuseWhileRunning(kErrSingleStep);
            if (const int32_t e = Step()) return t_.SetError(e);
        } else if (runMode_ == kFreeRun || runMode_ == kRunToBreakpoint) {
            // A CPU that runs already (a reset that let it execute, an earlier run) runs on.
            if (const int32_t e = RunOn(mode, releaseJtag)) return t_.SetError(e);
        } else if (mode == kRunToBreakpoint && StartsAtBreakpoint()) {
            cycleCounter_ = kCyclesNotCounted;
            if (const int32_t e = StartRunOffBreakpoint()) return t_.SetError(e);
            // A link handed to the chip leaves nobody to see the step end: wait for it here.
            if (releaseJtag && stepOver_) {
                if (const int32_t e = FinishStepOverNow()) return t_.SetError(e);
            }
            if (releaseJtag) {
                if (!t_.protocol()->ReleaseJTAG()) return t_.PodError(kErrRun);
                jtagReleased_ = true;
            }
        } else {
            cycleCounter_ = kCyclesNotCounted;
            if (!t_.Cpu().Restore()) return t_.SetError(kErrRun);
            if (mode == kRunToBreakpoint && t_.classValues().breakpoints > 0 &&
                !ProgramBreakpoints())
                return t_.SetError(kErrBreakpoint);
            if (mode == kFreeRun && !DisarmBreakpoints()) return t_.SetError(kErrRun);
            const bool fromBus = mdbPending_;
            mdbPending_ = false;
            if (fromBus ? !t_.protocol()->SetMDB(mdbValue_) : !t_.protocol()->ReleaseCPU())
                return t_.PodError(kErrRun);
            if (releaseJtag) {
                if (!t_.protocol()->ReleaseJTAG()) return t_.PodError(kErrRun);
                jtagReleased_ = true;
            }
        }
        runMode_ = mode;
        t_.ClearError();
    }
    if (mode != kFreeRun && !jtagReleased_ && !t_.WakePolling(runMode_, jtagReleased_))
        return t_.SetError(kErrThreadWake);
    return 1;
}

bool CRunControl::RetakeJtag() {
    CTargetProtocolJTAG& p = *t_.protocol();
    if (!p.RestartJTAG()) return false;
    kv::clock().sleep(kRetakeWaitMs);
    return p.ResetTap() && p.CheckFuse() && p.ResetTap() && p.IrShift(0xFF, nullptr) && p.SyncCPU();
}

bool CRunControl::TakeBackJtag() {
    if (!jtagReleased_) return true;
    if (!RetakeJtag()) return t_.Fail(t_.protocol()->errorText());
    jtagReleased_ = false;
    // The sync held the CPU: its run goes on, now under the link.
    if (runMode_ != kNotRunning && !t_.protocol()->ReleaseCPU())
        return t_.Fail(t_.protocol()->errorText());
    return true;
}

int32_t CRunControl::RunOn(int32_t mode, bool releaseJtag) {
    // The registers are the running program's, not the copy's: nothing is
    // written, only the link and what ends the run change.
    if (!TakeBackJtag()) return kErrRun;
    if (mode == kRunToBreakpoint && t_.classValues().breakpoints > 0 && !ProgramBreakpoints())
        return kErrBreakpoint;
    if (mode == kFreeRun && !DisarmBreakpoints()) return kErrRun;
    if (releaseJtag) {
        if (!t_.protocol()->ReleaseJTAG()) return t_.PodDetail(kErrRun);
        jtagReleased_ = true;
    }
    return 0;
}

bool CRunControl::PollStopped(bool stop, int32_t* state, bool* stopped) {
    *stopped = false;
    if (runMode_ == kSingleStep || (runMode_ == kRunToBreakpoint && breakpointProgrammed_)) {
        const int32_t reached = runMode_ == kSingleStep ? kStepDone : kBreakpointHit;
        if (t_.HasEem()) {
            uint16_t status = 0;
            if (!t_.protocol()->EEM_ReadControl(&status))
                return t_.Fail(t_.protocol()->errorText());
            *stopped = (status & kEemStopped) != 0;
        } else if (runMode_ == kSingleStep) {
            // Without an EEM the pod clocks the step through before Run returns.
            *stopped = true;
        } else {
            uint8_t hits = 0;
            if (!t_.protocol()->Exchange72(0x0003, &hits))
                return t_.Fail(t_.protocol()->errorText());
            *stopped = (hits & 0x03) != 0;
        }
        if (*stopped) *state = reached;
    }
    // A stop request stops the CPU whatever it was asked to run to.
    if (!*stopped && stop) *stopped = true;
    return true;
}

int32_t CRunControl::StateWorker(int32_t* state, bool stop, uint32_t* cycles, bool polling) {
    auto lock = t_.LockPort();
    if (!t_.protocol()) {
        t_.Fail("NULL interface");
        return t_.SetError(kErrInitialize);
    }
    if (t_.selectedDevice() == 0) return t_.SetError(kErrUnknownDevice);
    if (!state) return t_.SetError(kErrParameter);
    if (cycles) *cycles = cycleCounter_;
    if (runMode_ == kNotRunning) {
        // A stop the polling thread saw is the answer of the next call.
        *state = polling || unreportedStop_ == 0 ? kStopped : unreportedStop_;
        if (!polling) unreportedStop_ = 0;
        return t_.ClearError();
    }
    *state = kRunning;
    if (jtagReleased_ && !RetakeJtag()) return t_.PodError(kErrState);
    bool stopped = false;
    if (!PollStopped(stop, state, &stopped)) return t_.SetError(kErrState);
    if (stopped && stepOver_ && !stop) {
        // The step off a breakpoint is done: the run to the next one goes on.
        if (const int32_t e = CompleteStepOver()) return t_.SetError(e);
        stopped = false;
        *state = kRunning;
    }
    if (stopped) {
        if ((runMode_ == kSingleStep || stepOver_) && t_.HasEem() &&
            !t_.Cpu().RestoreEemRegisters())
            return t_.SetError(kErrSingleStep);
        if (!t_.protocol()->SyncCPU()) return t_.PodError(kErrState);
        if (!RearmBreakpoints() || !t_.Cpu().Save()) return t_.SetError(kErrState);
        if (cycles) *cycles = cycleCounter_;
        if (*state == kRunning) *state = kStopped;
        unreportedStop_ = polling ? *state : kStopped;
        runMode_ = kNotRunning;
        stepOver_ = false;
        jtagReleased_ = false;
        breakpointProgrammed_ = false;
    } else if (jtagReleased_ && !t_.protocol()->ReleaseJTAG()) {
        return t_.PodError(kErrState);
    }
    return t_.ClearError();
}

int32_t CRunControl::State(int32_t* state, bool stop, uint32_t* cycles) {
    const bool wasPolling = t_.pollingActive();
    if (!t_.PausePolling(kPollingPauseMs)) return t_.SetError(kErrThreadPause);
    if (!StateWorker(state, stop, cycles, false)) return 0;
    if (wasPolling && !stop && !t_.WakePolling(runMode_, jtagReleased_))
        return t_.SetError(kErrThreadWake);
    if (stop) t_.NotifyCpuStopped(cycleCounter_);
    return 1;
}

}  // namespace nandrel
