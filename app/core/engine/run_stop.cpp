/*
 * Keeps the number of the signal that asked for a stop in one process-wide atomic, where zero
 * means no stop. RequestRunStop sets it, ClearRunStop resets it, and RunStopText makes a message
 * such as "Stopped by SIGINT".
 */
#include "kelvane/core/run_stop.h"

#include <atomic>
#include <csignal>

namespace kv {

namespace {

// Written by a signal handler: only a lock-free atomic may be.
std::atomic<int> gStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void RequestRunStop(int signalNumber) noexcept {
    // Relaxed order is enough here, because only the value itself is read and no other data is
    // published with it.
    gStopSignal.store(signalNumber, std::memory_order_relaxed);
}

int GetRunStopSignal() noexcept {
    return gStopSignal.load(std::memory_order_relaxed);
}

void ClearRunStop() noexcept {
    gStopSignal.store(0, std::memory_order_relaxed);
}

std::string SignalName(int signalNumber) {
    switch (signalNumber) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        case SIGQUIT:
            return "SIGQUIT";
        case SIGPIPE:
            return "SIGPIPE (the standard output was closed)";
        default:
            // A number not listed above gives "signal" followed by that number.
            return "signal " + std::to_string(signalNumber);
    }
}

std::string RunStopText() {
    return "Stopped by " + SignalName(GetRunStopSignal());
}

}  // namespace kv
