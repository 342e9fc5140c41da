// Run control of a target: resets, free runs, single steps and runs to a
// breakpoint, and the state query that sees the CPU stop and takes its
// context. Keeps the run mode, whether the JTAG link was handed to the chip,
// the cycle counter of single steps and the breakpoints a run put in force.
//
// Operations return 1 on success or 0 with the target's error number set;
// the steps inside return 0 or the error number they stand for.
#pragma once

#include <cstdint>

#include "nandrel/nandrel.h"

namespace nandrel {

class CTargetJTAG;

// Run modes (those of Nandrel_Run, and none) and the states State reports.
enum RunMode : int32_t {
    kNotRunning = 0,
    kFreeRun = NANDREL_RUN_FREE,
    kSingleStep = NANDREL_RUN_SINGLE_STEP,
    kRunToBreakpoint = NANDREL_RUN_TO_BREAKPOINT,
};
enum TargetState : int32_t { kStopped = 0, kRunning = 1, kStepDone = 2, kBreakpointHit = 3 };

// Reset method bits.
enum ResetMethod : int32_t {
    kResetPuc = 1,
    kResetPin = 2,
    kResetSupply = 4,
    kResetOnlyNamed = 8,
};

inline constexpr uint32_t kCyclesNotCounted = 0xFFFFFFFF;

class CRunControl {
  public:
    explicit CRunControl(CTargetJTAG& target) : t_(target) {}
    CRunControl(const CRunControl&) = delete;
    CRunControl& operator=(const CRunControl&) = delete;

    int32_t Reset(int32_t method, bool execute, bool releaseJtag);
    int32_t Run(int32_t mode, bool releaseJtag);
    int32_t State(int32_t* state, bool stop, uint32_t* cycles);
    // State without pausing the polling thread, under the port lock. A stop
    // that the polling thread sees is kept for the next State call.
    int32_t StateWorker(int32_t* state, bool stop, uint32_t* cycles, bool polling);
    // Takes the JTAG link back from a CPU that a run or reset left running
    // with the link released; the CPU runs on under the link. True at once
    // when the link is held; false with the pod's text.
    bool TakeBackJtag();
    // Fails an operation that needs the CPU held with "CPU is running" and
    // error `number`; 0.
    int32_t RefuseWhileRunning(int32_t number);

    // What the rest of the target sets: the run state forgotten before a
    // device is identified, the newly selected device taken over as a CPU
    // running freely under the link, the link closed, the link opened, and
    // Configure item 9 (the next run releases the CPU with `value` on the
    // memory data bus).
    void Forget();
    void TakeOver();
    void LinkClosed() { jtagReleased_ = false; }
    void LinkOpened() { lastInstruction_ = 0; }
    void ReleaseWithValue(uint16_t value) {
        mdbValue_ = value;
        mdbPending_ = true;
    }
    void ForgetCycles();

    bool running() const { return runMode_ != kNotRunning; }
    int32_t runMode() const { return runMode_; }
    bool jtagReleased() const { return jtagReleased_; }
    uint32_t cycleCounter() const { return cycleCounter_; }

  private:
    // Takes back a JTAG link released while the CPU ran.
    bool RetakeJtag();
    // Run of a CPU that runs already: the link as asked, the breakpoints
    // armed for mode 3; 0 or the error number.
    int32_t RunOn(int32_t mode, bool releaseJtag);
    // Single step set-up and the instruction's cycles.
    int32_t Step();
    // Arms the any-fetch step trigger and releases the CPU with `firstWord`.
    int32_t StartEemStep(uint16_t firstWord);
    // Whether the run to a breakpoint starts at one it would stop at at once.
    bool StartsAtBreakpoint();
    // Steps off the breakpoint at the PC and runs on; on EEM parts the run
    // goes on when State sees the step's stop (CompleteStepOver).
    int32_t StartRunOffBreakpoint();
    int32_t CompleteStepOver();
    // Waits for the step off the breakpoint to end, then completes it.
    int32_t FinishStepOverNow();
    bool StepByClock();
    void CountCycles(uint32_t cycles);
    // Decides whether a running CPU has stopped; *state gets 2 or 3 when so.
    bool PollStopped(bool stop, int32_t* state, bool* stopped);
    bool ProgramBreakpoints();
    // Lets a free run run past every breakpoint; the next run to them, a
    // stop or a reset that holds the CPU puts them back in force.
    bool DisarmBreakpoints();
    bool RearmBreakpoints();
    // Reset steps; each returns true when the chip was reset.
    bool ResetByPuc();
    bool ResetByPin();
    bool ResetBySupply();
    // The line pulse on the reset and TEST lines that a reset-pin reset starts with.
    bool PulseResetLine();

    CTargetJTAG& t_;
    bool jtagReleased_ = false;
    int32_t runMode_ = kNotRunning;
    bool stepOver_ = false;
    bool breakpointProgrammed_ = false;
    // A run to the simple breakpoints of a part without EEM enabled stopping at them.
    bool simpleStopsEnabled_ = false;
    uint32_t cycleCounter_ = kCyclesNotCounted;
    uint16_t lastInstruction_ = 0;
    uint16_t mdbValue_ = 0;
    bool mdbPending_ = false;
    // A stop seen by the polling thread, not yet returned by State.
    int32_t unreportedStop_ = kStopped;
};

}  // namespace nandrel
