// A free CPU at the end of the pod's cable runs by modelled time: what passed
// on the platform clock between two commands, and each command's own time on
// the JTAG lines, at MCLK as the chip's clock module has it.
#include "kelvane/platform/clock.h"
#include "kelvane/sim/pod_commands.h"
#include "kelvane/sim/pod_target.h"

namespace kv::sim {

void PodTarget::beforeCommand() {
    const uint32_t now = kv::clock().tickCount();
    const uint64_t ms = kv::ticksSince(lastLook_, now) + pausedMs_;
    lastLook_ = now;
    pausedMs_ = 0;
    runFree(static_cast<double>(ms) / 1000.0);
}

void PodTarget::afterCommand(uint32_t jtagPeriods) {
    runFree(jtagPeriods / kPodTckHz);
}

void PodTarget::runFree(double seconds) {
    if (!chip_ || !chip_->powered() || held_ || seconds <= 0) return;
    RunLimits limits;
    limits.maxSeconds = seconds;
    limits.maxCycles = lookLimit_;
    run(limits);
}

void PodTarget::run(RunLimits limits) {
    // The chip's emulation module stops the run itself. A simple breakpoint
    // fires on every fetch of its address: at the first instruction of a run
    // (the CPU released at it, or armed while the CPU ran) and after each one.
    const bool simple = bpEnabled_ && bpArmed_ != 0;
    uint8_t simpleHits = 0;
    auto atSimpleBreakpoint = [&] {
        if (chip_->reg(2) & kSrCpuOff) return false;  // no fetch while the CPU is off
        const uint32_t pc = chip_->reg(0);
        for (int n = 0; n < 2; ++n)
            if ((bpArmed_ & (1u << n)) && pc == bpAddress_[n])
                simpleHits = static_cast<uint8_t>(simpleHits | (1u << n));
        return simpleHits != 0;
    };
    if (simple) {
        if (atSimpleBreakpoint()) {
            bpHits_ = static_cast<uint8_t>(bpHits_ | simpleHits);
            held_ = true;
            return;
        }
        limits.stopWhen = atSimpleBreakpoint;
    }
    const RunResult result = chip_->run(limits);
    if (result.reason == StopReason::Condition) {
        bpHits_ = static_cast<uint8_t>(bpHits_ | simpleHits);
        held_ = true;
    } else if (result.reason == StopReason::EemBreak) {
        held_ = true;
    }
}

}  // namespace kv::sim
