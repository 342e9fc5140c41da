// State storage: the trace of bus cycles and the variable watch, set up by
// the client and read out by the polling thread.
#include "eem_operation.h"

namespace nandrel {

namespace {

// Register numbers of the state storage. The slot index is written at 154, and its readback at 155
// holds the stored-entry count in bits 8 to 15 and the next slot in bits 0 to 2. Each entry is
// read as successive words from 157. The control word is written at 158, and the status is read at
// 159.
constexpr uint16_t kStorageIndex = 154;
constexpr uint16_t kStorageData = 157;
constexpr uint16_t kStorageControl = 158;
// Status bits at 159: HandleWatch acts on the data bit, and HandleTrace acts on either the
// triggered bit or the stopped bit.
constexpr uint32_t kStatusData = 0x0100;
constexpr uint32_t kStatusTriggered = 0x0200;
constexpr uint32_t kStatusStopped = 0x0400;
constexpr uint16_t kWatchControl = 73;  // store on trigger, every cycle, on
// Warning number that SetVariableWatch passes to NotifyWarning after enabling the watch.
constexpr uint32_t kWarningWatch = 5;
// Bit of the copy of CPU register 2; while it is set, a settled trace of store 0 is not reported.
constexpr uint32_t kCpuOff = 0x0010;

}  // namespace

// Worked values: store 0 without option gives 97 + 2 = 99; store 1 with option gives 89 + 6 = 95;
// store 3 gives 73 with nothing added whatever the option; store 5 gives 65 + 2 = 67. No result is
// 0, so a write of it always claims the storage.
uint16_t CEemJTAG::TraceControl() const {
    // The storage control by what to store; values above 3 keep the base.
    uint16_t value = 65;
    if (trace_.store == 0)
        value = 97;
    else if (trace_.store == 1)
        value = 89;
    else if (trace_.store <= 3)
        value = 73;
    if (trace_.store != 3) value = static_cast<uint16_t>(value + (trace_.option ? 6 : 2));
    return value;
}

// Mode 0 keeps the settings and arms the storage with their control word. Mode 2 rearms with the
// kept settings only while the trace owns the storage, and otherwise succeeds untouched. Any other
// mode records only the mode and writes 0, so storageUse_ becomes 0 and the variable watch may
// take the storage.
int32_t CEemJTAG::SetTrace(const EemTraceSettings* settings) {
    return Operation([&] {
        if (!settings) return t_.SetError(kErrParameter);
        if (t_.selectedDevice() == 0) return t_.SetError(kErrUnknownDevice);
        if (t_.classValues().emulationLevel < 3) return t_.SetError(kErrResources);
        // While the variable watch owns the storage, only mode 1 gets past here, and it then
        // returns success untouched at the branch below.
        if (storageUse_ == 2 && settings->mode != 1) return t_.SetError(kErrResources);
        uint16_t value = 0;
        if (settings->mode == 0) {
            trace_ = *settings;
            value = TraceControl();
        } else if (settings->mode == 2) {
            if (storageUse_ != 1) return t_.ClearError();
            value = TraceControl();
        } else if (storageUse_ == 2) {
            return t_.ClearError();  // the storage belongs to the variable watch
        } else {
            trace_.mode = settings->mode;
        }
        if (!WriteReg(kStorageControl, value)) return t_.SetError(kErrBreakpoint);
        storageUse_ = value ? 1 : 0;
        // A fresh arming clears the reporting state, so HandleTrace reports the next trigger and
        // counts its settling polls from zero.
        traceReported_ = false;
        sameIndexPolls_ = 0;
        lastReportedIndex_ = 0;
        return t_.ClearError();
    });
}

// Runs outside Operation, without pause or port lock. trace_.mode shows the last mode passed to
// SetTrace, even one that kept no other settings.
int32_t CEemJTAG::GetTrace(EemTraceSettings* settings) {
    if (!settings) return t_.SetError(kErrParameter);
    *settings = trace_;
    return t_.ClearError();
}

// entries needs room for traceBuffer_.size() entries. They are copied as the last ReadTrace left
// them.
int32_t CEemJTAG::ReadTraceBuffer(EemTraceEntry* entries) {
    // The thread fills the copy: it is read while the thread is paused.
    return Operation([&] {
        if (!entries) return t_.SetError(kErrParameter);
        for (size_t i = 0; i < traceBuffer_.size(); ++i)
            entries[i] = traceBuffer_[i];
        return t_.ClearError();
    });
}

// Rewriting the control word rearms the trace with its kept settings, and lets a store 0 to 2
// trace be reported once more. lastReportedIndex_ is kept, unlike in SetTrace. While the storage
// is free or watched, it only succeeds.
int32_t CEemJTAG::RefreshTraceBuffer() {
    return Operation([&] {
        if (t_.selectedDevice() == 0) return t_.SetError(kErrUnknownDevice);
        if (storageUse_ == 1) {
            if (!WriteReg(kStorageControl, TraceControl())) return t_.SetError(kErrBreakpoint);
            traceReported_ = false;
            sameIndexPolls_ = 0;
        }
        return t_.ClearError();
    });
}

// The data register yields address, data and control in that order after the slot is selected, so
// the reads cannot be reordered. Without control, entry->control becomes 0, and only the low 16
// bits of control are kept. The first failed access returns false.
bool CEemJTAG::ReadStorageEntry(int slot, EemTraceEntry* entry, bool withControl) {
    uint32_t control = 0;
    if (!WriteReg(kStorageIndex, static_cast<uint32_t>(slot)) ||
        !ReadReg(kStorageData, &entry->address) || !ReadReg(kStorageData, &entry->data) ||
        (withControl && !ReadReg(kStorageData, &control)))
        return false;
    entry->control = static_cast<uint16_t>(control);
    return true;
}

bool CEemJTAG::ReadTrace() {
    uint32_t index = 0;
    if (!ReadReg(kStorageIndex + 1, &index)) return false;
    // Oldest first: behind the next slot once all eight hold an entry.
    const int first = ((index >> 8) & 0xFF) >= 8 ? static_cast<int>(index & 7) : 0;
    for (int i = 0; i < 8; ++i)
        if (!ReadStorageEntry((first + i) % 8, &traceBuffer_[static_cast<size_t>(i)], true))
            return false;
    return true;
}

// Called from Poll under the port lock. Store 0 reports once the storage has settled. Store 1 and
// 2 report once per arming. Store 3 and above report each time index >> 10 changes: for example, a
// count going from 3 to 4 turns 0x0300 into 0x0400.
void CEemJTAG::HandleTrace(int32_t state, std::vector<EemMessage>* out) {
    uint32_t status = 0;
    // Something to report once a storage trigger fired, or once the storage
    // stopped by itself (eight entries stored with "stop after eight").
    if (!ReadReg(kStorageControl + 1, &status) || !(status & (kStatusTriggered | kStatusStopped)))
        return;
    bool report = false;
    uint32_t index = 0;
    if (trace_.store == 0) {
        if (!ReadReg(kStorageIndex + 1, &index)) return;
        const uint32_t count = (index >> 8) & 0xFF;
        // Example: a count staying at 5 gives 1, 2, 3 on the following polls, and the third repeat
        // settles.
        sameIndexPolls_ = count == lastIndex_ ? sameIndexPolls_ + 1 : 0;
        lastIndex_ = count;
        // Settled: three polls without a new entry, or a CPU that stopped.
        const bool settled = sameIndexPolls_ >= 3 || state != kRunning;
        // Cleared so that a later settle needs three further unchanged polls.
        if (settled) sameIndexPolls_ = 0;
        const uint32_t sr = t_.Cpu().registerCopy(2);
        report = settled && !traceReported_ && !(sr & kCpuOff);
    } else if (trace_.store <= 2) {
        report = !traceReported_;
    } else {
        if (!ReadReg(kStorageIndex + 1, &index)) return;
        report = (index >> 10) != (lastReportedIndex_ >> 10);
        if (report) lastReportedIndex_ = index;
    }
    if (!report) return;
    // The result is not checked, so the message goes out even after a failed read. It carries 0 in
    // both parameters; the entries stay in traceBuffer_ for ReadTraceBuffer.
    ReadTrace();
    if (trace_.store <= 2) traceReported_ = true;
    out->push_back({messages_.stateStorage, 0, 0});
}

int32_t CEemJTAG::SetVariableWatch(bool enable) {
    bool warn = false;
    const int32_t result = Operation([&] {
        if (t_.selectedDevice() == 0) return t_.SetError(kErrUnknownDevice);
        if (t_.classValues().emulationLevel < 3) return t_.SetError(kErrNoStateStorage);
        // Refused while the trace owns the storage.
        if (storageUse_ == 1) return t_.SetError(kErrResources);
        storageUse_ = enable ? 2 : 0;
        // Enabling adds bit 1 to kWatchControl. HandleWatch rearms later with kWatchControl alone.
        if (!WriteReg(kStorageControl, enable ? kWatchControl | 2u : 0u) || !UpdateReactions())
            return t_.SetError(kErrBreakpoint);
        warn = enable;
        return t_.ClearError();
    });
    // Sent after Operation has released the port lock and woken the thread, so the callback runs
    // without the lock held.
    if (warn) NotifyWarning(kWarningWatch);
    return result;
}

int32_t CEemJTAG::SetVariable(uint16_t* handle, const EemVariableSettings* settings) {
    return Operation([&] { return SetVariableLocked(handle, settings); });
}

// Size 0 watches a byte, size 1 a word, and size 2 a 32-bit value as two words at address and
// address + 2. Each word has its own write breakpoint with the state-storage action. The handle
// returned is the handle of the lower breakpoint.
int32_t CEemJTAG::SetVariableLocked(uint16_t* handle, const EemVariableSettings* settings) {
    if (!handle || !settings) return t_.SetError(kErrParameter);
    if (storageUse_ != 2) return t_.SetError(kErrVariableWatchOff);
    if (settings->remove == 1) {
        auto it = variables_.begin();
        while (it != variables_.end() && it->handle != *handle)
            ++it;
        if (it == variables_.end()) return t_.SetError(kErrParameter);
        BreakpointRecord clear{};
        // SetBreakpoint takes a handle pointer, so each handle is copied first. An upper of 0
        // marks a variable with a single breakpoint and is skipped. On a failure the function
        // returns 0 with no error of its own, and the variable stays in the list.
        for (uint16_t h : {it->handle, it->upper}) {
            uint16_t hh = h;
            if (h && !SetBreakpoint(&hh, &clear)) return 0;
        }
        variables_.erase(it);
        *handle = 0;
        return t_.ClearError();
    }
    // Example: size 3 gives kErrParameter even when the list is full.
    if (variables_.size() >= static_cast<size_t>(BusBlocks()) || settings->size > 2)
        return t_.SetError(settings->size > 2 ? kErrParameter : kErrResources);
    BreakpointRecord r{};
    r.mode = 3;
    r.access = 7;  // write
    r.action = 2;  // state storage
    r.mask = 0xFFFFF;
    r.address = settings->address;
    EemVariable v;
    v.address = settings->address;
    v.size = settings->size;
    if (!SetBreakpoint(&v.handle, &r)) return 0;
    if (settings->size == 2) {
        r.address = settings->address + 2;
        // When the upper half fails, the lower breakpoint is cleared, so no half-watched variable
        // remains.
        if (!SetBreakpoint(&v.upper, &r)) {
            uint16_t h = v.handle;
            BreakpointRecord clear{};
            SetBreakpoint(&h, &clear);
            return t_.SetError(kErrResources);
        }
    }
    variables_.push_back(v);
    *handle = v.handle;
    return t_.ClearError();
}

int32_t CEemJTAG::GetVariableWatch(uint32_t* state, EemVariableEntry* entries) {
    return Operation([&] { return GetVariableWatchLocked(state, entries); });
}

// state is 0 while the watch owns the storage and 1 otherwise. entries needs BusBlocks() slots;
// slots past the variables are zeroed, and addresses are cut to 16 bits.
int32_t CEemJTAG::GetVariableWatchLocked(uint32_t* state, EemVariableEntry* entries) {
    if (!state || !entries) return t_.SetError(kErrParameter);
    *state = storageUse_ == 2 ? 0 : 1;
    for (int i = 0; i < BusBlocks(); ++i) {
        EemVariableEntry e{};
        if (static_cast<size_t>(i) < variables_.size()) {
            const EemVariable& v = variables_[static_cast<size_t>(i)];
            e = {v.handle, static_cast<uint16_t>(v.address), v.reported};
        }
        entries[i] = e;
    }
    return t_.ClearError();
}

// Example: count 3 and next 5 read slots 2, 3, 4. A count of 10 is capped to 8, so with next 2 the
// reads cover slots 2 through 7, then 0 and 1. A failed read returns before the rearm at the end.
void CEemJTAG::HandleWatch(std::vector<EemMessage>* out) {
    uint32_t status = 0, index = 0;
    if (!ReadReg(kStorageControl + 1, &status) || !(status & kStatusData)) return;
    if (!ReadReg(kStorageIndex + 1, &index)) return;
    // The entries stored since the storage was last armed, oldest first.
    const int count = std::min<int>(8, static_cast<int>((index >> 8) & 0xFF));
    const int next = static_cast<int>(index & 7);
    for (int i = 0; i < count; ++i) {
        EemTraceEntry e{};
        if (!ReadStorageEntry((next - count + i + 8) % 8, &e, false)) return;
        for (EemVariable& v : variables_) {
            if (e.address == v.address) {
                // Example: for size 2, a low write of 0x1234 and a high write of 0x00AB give
                // 0x00AB1234. It is reported only when both halves have arrived since the last
                // report.
                v.value = v.size == 0   ? (e.data & 0xFF)
                          : v.size == 1 ? (e.data & 0xFFFF)
                                        : ((v.value & 0xFFFF0000u) | (e.data & 0xFFFF));
                v.halves |= 1;
            } else if (v.size == 2 && e.address == v.address + 2) {
                v.value = (v.value & 0xFFFF) | (e.data & 0xFFFF) << 16;
                v.halves |= 2;
            } else {
                continue;
            }
            if (v.size != 2 || v.halves == 3) {
                v.halves = 0;
                v.reported = 1;
                out->push_back({messages_.stateStorage, v.address, static_cast<intptr_t>(v.value)});
            }
        }
    }
    WriteReg(kStorageControl, kWatchControl);
}

}  // namespace nandrel
