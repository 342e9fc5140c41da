// Simulated time, scheduled events and the run loop of the chip.
#include <algorithm>
#include <cmath>

#include "kelvane/sim/chip.h"

namespace kv::sim {

namespace {
constexpr double kHousekeepingPeriod = 1e-3;  // FLL loop steps are applied this often
constexpr int kFllStepsPerPeriod = 32;
constexpr double kTimeSlack = 1e-9;
}  // namespace

// Time is kept as a sync point plus the cycles run since then at the current MCLK. For example,
// with syncSeconds_ 1.0 and 8000 cycles since the sync at 8 MHz, the result is 1.001 s. Any change
// to mclk_ must be preceded by syncTime, or cycles already run would be re-timed at the new rate.
double Chip::seconds() const {
    return syncSeconds_ + static_cast<double>(cycles_ - syncCycles_) / mclk_;
}

// Folds the cycles run so far into syncSeconds_, so later cycles are timed from this point at
// whatever rate mclk_ then has.
void Chip::syncTime() {
    syncSeconds_ = seconds();
    syncCycles_ = cycles_;
}

double Chip::watchdogSourceHz() const {
    return watchdog_.fromAclk() ? clocks_.aclkHz() : clocks_.smclkHz();
}

// Gives 0 when the profile has no Timer A or its source select is anything other than 1 (ACLK) or
// 2 (SMCLK).
double Chip::timerSourceHz() const {
    if (!profile_.timerA) return 0;
    switch (timer_.source()) {
        case 1:
            return clocks_.aclkHz();
        case 2:
            return clocks_.smclkHz();
        default:
            return 0;
    }
}

// Brings the watchdog and timer counters up to now at their present source rates; every clock
// change below calls this first.
void Chip::syncAll() {
    syncTime();
    watchdog_.sync(syncSeconds_, watchdogSourceHz());
    timer_.sync(syncSeconds_, timerSourceHz());
}

// Converts an absolute time to the first cycle at or after it at the current mclk_. Times of 1e299
// and above (such as HUGE_VAL), or more than 1e18 cycles away, give kNoEvent, and past times give
// syncCycles_. For example, syncCycles_ 100, syncSeconds_ 0, mclk_ 1e6 and a time of 2.5e-6 give
// delta 2.5, rounded up to 103.
uint64_t Chip::cycleAt(double time) const {
    if (time >= 1e299) return kNoEvent;
    double delta = (time - syncSeconds_) * mclk_;
    if (delta <= 0) return syncCycles_;
    if (delta > 1e18) return kNoEvent;
    return syncCycles_ + static_cast<uint64_t>(std::ceil(delta));
}

// nextEvent_ becomes the earliest of the budget end and each peripheral deadline; unpowered, only
// the budget counts. A pending PUC sets it to 0, so the next check handles it at once.
void Chip::scheduleEvents() {
    // The cycle a time budget ends at moves with MCLK.
    budgetEnd_ = std::min(cycleBudgetEnd_, cycleAt(timeBudgetEnd_));
    if (pucPending_) {
        nextEvent_ = 0;
        return;
    }
    uint64_t next = budgetEnd_;
    if (powered_) {
        next = std::min(next, cycleAt(flash_.nextEventTime()));
        next = std::min(next, cycleAt(watchdog_.expiryTime(watchdogSourceHz())));
        next = std::min(next, cycleAt(timer_.nextInterruptTime(timerSourceHz())));
        if (clocks_.hasFll()) next = std::min(next, cycleAt(nextHousekeeping_));
        next = std::min(next, watchdogFaultAt_);
    }
    // Something due now was handled already; never schedule into the past.
    if (next <= cycles_ && next != budgetEnd_) next = cycles_ + 1;
    nextEvent_ = next;
}

// Work is done in a fixed order: a pending PUC, the flash completions, the watchdog expiry, the
// forced watchdog fault and FLL housekeeping, then the interrupt lines and the next deadline.
void Chip::handleEvents() {
    if (pucPending_) applyPuc(pucCause_);
    if (!powered_) {
        scheduleEvents();
        return;
    }
    // Syncing first both gives a current timestamp and lets the FLL step below change mclk_
    // without re-timing earlier cycles.
    syncAll();
    double now = syncSeconds_ + kTimeSlack;

    // Completes every flash event that falls due by now, not just the first one.
    while (flash_.nextEventTime() <= now)
        flash_.complete(now);

    // In interval mode an expiry only sets WDTIFG. In watchdog mode it also resets the chip and
    // returns at once, skipping the steps below.
    if (watchdog_.takeExpiry()) {
        ifg1_ |= kWdtIfg;
        if (!watchdog_.intervalMode()) {
            applyPuc(ResetCause::WatchdogTimeout);
            return;
        }
    }
    // The fault from fireWatchdogAfter is cleared before the reset, so it fires once.
    if (cycles_ >= watchdogFaultAt_) {
        watchdogFaultAt_ = kNoEvent;
        ifg1_ |= kWdtIfg;
        applyPuc(ResetCause::WatchdogTimeout);
        return;
    }
    // The next pass is set one period after now. The FLL moves only while SCG0 is clear and a full
    // period has passed since lastFllWrite_. mclk_ is floored at 1 Hz so seconds() never divides
    // by zero.
    if (clocks_.hasFll() && now >= nextHousekeeping_) {
        nextHousekeeping_ = syncSeconds_ + kHousekeepingPeriod;
        bool loopOn = (cpu_->sr() & kSrScg0) == 0;
        if (loopOn && syncSeconds_ - lastFllWrite_ >= kHousekeepingPeriod &&
            clocks_.fllAdjust(kFllStepsPerPeriod)) {
            mclk_ = clocks_.mclkHz() > 0 ? clocks_.mclkHz() : 1.0;
        }
    }
    updateInterrupts();
    scheduleEvents();
}

// Runs each event whose cycle falls within the span, including one exactly at its end. The max
// guards against nextEvent_ being 0 or behind cycles_. Unpowered, the span is simply added.
void Chip::idle(uint64_t count) {
    if (!powered_) {
        cycles_ += count;
        return;
    }
    uint64_t end = cycles_ + count;
    while (nextEvent_ <= end) {
        cycles_ = std::max(cycles_, nextEvent_);
        handleEvents();
    }
    cycles_ = end;
}

// At most 1000 passes. Each pass idles at least one cycle, so the loop always moves on even when
// the completion cycle is already reached.
void Chip::idleUntilFlashReady() {
    for (int guard = 0; guard < 1000 && powered_ && flash_.busy(); ++guard) {
        double end = flash_.nextEventTime();
        if (end >= FlashController::kNever) break;  // a block write waits for software
        uint64_t target = cycleAt(end);
        idle(target > cycles_ ? target - cycles_ : 1);
    }
}

// The bitmap holds one bit per address, and the count changes only when a bit actually flips, so
// adding a duplicate does not count twice. For example, address 0x1234 sets bit 4 of byte 0x246.
void Chip::addBreakpoint(uint32_t address) {
    address &= kAddressMask;
    uint8_t bit = static_cast<uint8_t>(1u << (address & 7));
    if (!(breakpointBits_[address >> 3] & bit)) {
        breakpointBits_[address >> 3] |= bit;
        ++breakpointCount_;
    }
}

// Removing an address that holds no breakpoint changes nothing.
void Chip::removeBreakpoint(uint32_t address) {
    address &= kAddressMask;
    uint8_t bit = static_cast<uint8_t>(1u << (address & 7));
    if (breakpointBits_[address >> 3] & bit) {
        breakpointBits_[address >> 3] &= static_cast<uint8_t>(~bit);
        --breakpointCount_;
    }
}

void Chip::clearBreakpoints() {
    std::fill(breakpointBits_.begin(), breakpointBits_.end(), 0);
    breakpointCount_ = 0;
}

// Only requests the PUC; it takes effect at the next handleEvents or at the end of run. It does
// nothing while unpowered.
void Chip::fireWatchdog() {
    if (!powered_) return;
    ifg1_ |= kWdtIfg;
    requestPuc(ResetCause::WatchdogTimeout);
}

// A count of 0 fires on the next cycle, because scheduleEvents moves deadlines at or before now to
// cycles_ + 1. The fault is scheduled only while the chip is powered.
void Chip::fireWatchdogAfter(uint64_t count) {
    watchdogFaultAt_ = cycles_ + count;
    scheduleEvents();
}

RunResult Chip::step() {
    RunLimits limits;
    limits.maxInstructions = 1;
    return run(limits);
}

// Runs caller-supplied words rather than fetching from memory. It counts as one instruction and
// reports the words consumed through used. Events run only when one is due or a PUC is pending,
// and the result is the cycles spent, or 0 when unpowered.
int Chip::executeFed(const uint16_t* words, size_t count, size_t* used) {
    if (used) *used = 0;
    if (!powered_) return 0;
    running_ = true;
    feeding_ = true;
    int spent = cpu_->execute(words, count, used);
    running_ = false;
    feeding_ = false;
    cycles_ += static_cast<uint64_t>(spent);
    ++instructions_;
    if (pucPending_ || cycles_ >= nextEvent_) handleEvents();
    return spent;
}

RunResult Chip::run(const RunLimits& limits) {
    RunResult result;
    eem_.cpuRunning();
    if (!powered_) {
        result.reason = StopReason::NoPower;
        return result;
    }
    const uint64_t startCycles = cycles_;
    const uint64_t startInstructions = instructions_;
    // UINT64_MAX means no limit and is kept as is, so the sum cannot wrap.
    const uint64_t instructionEnd = limits.maxInstructions == UINT64_MAX
                                        ? UINT64_MAX
                                        : startInstructions + limits.maxInstructions;
    cycleBudgetEnd_ = limits.maxCycles == UINT64_MAX ? kNoEvent : cycles_ + limits.maxCycles;
    // The time budget is stored as an absolute time and turned into a cycle in scheduleEvents, so
    // it follows MCLK changes during the run.
    timeBudgetEnd_ = seconds() + limits.maxSeconds;
    running_ = true;
    scheduleEvents();

    StopReason reason;
    if (eem_.armed()) {
        // The EEM watches every bus cycle: no direct pages while it does.
        eemActive_ = true;
        cpu_->invalidateDirectPages();
        eem_.beginRun(*cpu_);
        reason = runLoop<true>(limits, instructionEnd);
        eemActive_ = false;
        eemSkipFetch_ = false;
        cpu_->invalidateDirectPages();
        if (reason == StopReason::EemBreak) eem_.noteBreakStop();
    } else {
        reason = runLoop<false>(limits, instructionEnd);
    }

    running_ = false;
    // A PUC requested during the run, for example by fireWatchdog, is applied before returning.
    // The budgets are then cleared and rescheduled, so a later idle or executeFed is not stopped
    // by this run's limits.
    if (pucPending_) applyPuc(pucCause_);
    cycleBudgetEnd_ = kNoEvent;
    timeBudgetEnd_ = HUGE_VAL;
    scheduleEvents();
    result.reason = reason;
    result.cycles = cycles_ - startCycles;
    result.instructions = instructions_ - startInstructions;
    return result;
}

template <bool kEem>
StopReason Chip::runLoop(const RunLimits& limits, uint64_t instructionEnd) {
    const bool haveStop = limits.stopAddress.has_value();
    const uint32_t stopAddress = haveStop ? (*limits.stopAddress & kAddressMask) : 0;
    Cpu& cpu = *cpu_;
    bool first = true;
    for (;;) {
        // Interrupts are taken before the stop checks, so a breakpoint on the first instruction of
        // a handler stops there.
        if (nmiPending_ || maskablePending_) serviceInterrupt();
        {
            uint32_t pc = cpu.pc() & kAddressMask;
            // A run to an address leaves its start; a breakpoint fires on every
            // fetch of its address, the first of a run included.
            if (!first && haveStop && pc == stopAddress) return StopReason::Address;
            // While CPUOFF is set nothing is fetched, so breakpoints do not fire.
            if (breakpointCount_ && (breakpointBits_[pc >> 3] & (1u << (pc & 7))) &&
                !(cpu.sr() & kSrCpuOff))
                return StopReason::Breakpoint;
        }
        if constexpr (kEem) {
            // A break fired by the interrupt entry's stack writes.
            if (eem_.breakPending()) return StopReason::EemBreak;
            if (!(cpu.sr() & kSrCpuOff)) {
                // The opcode fetch: a break here stops before the instruction runs.
                uint32_t pc = cpu.pc() & kAddressMask;
                if (eem_.fetchCycle(pc, peek16(pc))) return StopReason::EemBreak;
                eemSkipFetch_ = true;
            }
        }
        first = false;
        // A result of 0 or less means the CPU is off and ran no instruction.
        int used = cpu.step();
        if (used > 0) {
            cycles_ += static_cast<uint64_t>(used);
            ++instructions_;
            if constexpr (kEem) eem_.instructionDone(cpu);
        } else {
            // CPU off: time runs on to whatever can wake it.
            if (nextEvent_ == kNoEvent) return StopReason::Sleeping;
            cycles_ = std::max(cycles_, nextEvent_);
        }
        if (cycles_ >= nextEvent_) {
            handleEvents();
            if (!powered_) return StopReason::NoPower;
            if constexpr (kEem) {
                if (eem_.breakPending()) return StopReason::EemBreak;
            }
            // The cycle and time budgets are part of nextEvent_, so they need checking only here.
            if (cycles_ >= budgetEnd_) return StopReason::CycleBudget;
        }
        if constexpr (kEem) {
            // Read, write and register breaks stop after the instruction.
            if (eem_.breakPending()) return StopReason::EemBreak;
        }
        if (instructions_ >= instructionEnd) return StopReason::Instructions;
        // stopWhen is polled once per pass, after the instruction limit.
        if (limits.stopWhen && limits.stopWhen()) return StopReason::Condition;
    }
}

}  // namespace kv::sim

namespace kv::sim {

// Scales of zero or below are replaced by 1e-6. Syncing first keeps the cycles already run timed
// at the old rate.
void Chip::setDcoScale(double scale) {
    syncAll();
    clocks_.setScale(scale > 0 ? scale : 1e-6);
    mclk_ = clocks_.mclkHz() > 0 ? clocks_.mclkHz() : 1.0;
    scheduleEvents();
}

void Chip::setDcoLimits(double minHz, double maxHz) {
    syncAll();
    clocks_.setDcoLimits(minHz, maxHz);
    mclk_ = clocks_.mclkHz() > 0 ? clocks_.mclkHz() : 1.0;
    scheduleEvents();
}

void Chip::setCrystals(double lfxt1Hz, double xt2Hz) {
    syncAll();
    clocks_.setCrystals(lfxt1Hz, xt2Hz);
    mclk_ = clocks_.mclkHz() > 0 ? clocks_.mclkHz() : 1.0;
    // An oscillator fault after the crystal change raises OFIFG, and the interrupt lines are
    // updated so that it can be taken.
    if (clocks_.oscillatorFault()) ifg1_ |= kOfIfg;
    updateInterrupts();
    scheduleEvents();
}

}  // namespace kv::sim
