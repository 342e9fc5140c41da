/*
 * Simulates the programmer pod on the USB side. Bytes the host writes collect in pending_, parse
 * cuts complete commands from them, and execute answers each one into rx_, which read drains.
 * Pod-level commands (ping, version, serial, debug, and erase, write and verify of the pod's own
 * firmware flash) are answered here, and all others go to the PodTarget that drives the simulated
 * chip. Configured faults can refuse a write or shorten, alter, pad or suppress a reply. Public
 * methods take mutex_, directly or through another public call, and the *Locked helpers, parse,
 * execute, answer and reply expect it to be held already.
 */
#include "kelvane/sim/dravik_pod.h"

#include <algorithm>
#include <cstdio>

#include "kelvane/platform/clock.h"
#include "kelvane/sim/pod_commands.h"
#include "kelvane/sim/pod_firmware.h"

namespace kv::sim {

using kv::usb::Status;

// Pads the hardware text with spaces to at least six characters and then sets index 5; the test's
// version answer "DRV-1E-A…" shows the letter as the sixth character.
void PodConfig::setHardwareLetter(char letter) {
    if (hardware.size() < 6) hardware.resize(6, ' ');
    hardware[5] = letter;
}

// The pod's flash is built from the configured firmware version. The chip exists only if the
// profile is found, so chip_ may be null, and the PodTarget is then made with no chip.
DravikPod::DravikPod(PodConfig config) : config_(std::move(config)) {
    flash_ = podfw::buildImage(config_.firmware);
    // Flips bits of the word at kCheckAt so that the image no longer verifies, which the test sees
    // as kVerifyBadCheck.
    if (config_.corruptFlash) flash_[podfw::kCheckAt] ^= 0x5A5A;
    if (const DeviceProfile* profile = findProfile(config_.chip)) {
        chip_ = std::make_shared<Chip>(*profile);
        if (config_.configFuses >= 0)
            chip_->setConfigFuses(static_cast<uint8_t>(config_.configFuses));
        if (!config_.statePath.empty()) {
            // A state file that does not exist yet is not an error: saved_ stays empty, so the
            // first save writes it.
            if (FILE* f = std::fopen(config_.statePath.c_str(), "rb")) {
                std::fclose(f);
                // A failed load always leaves a non-empty stateError_, and that blocks every later
                // save in saveStateLocked.
                if (!chip_->load(config_.statePath, &stateError_) && stateError_.empty())
                    stateError_ = "Cannot load chip file " + config_.statePath;
                // saved_ holds the state as loaded, so an unchanged chip is not written back.
                if (stateError_.empty()) saved_ = chip_->stateBytes();
            }
        }
        // What this run asks for stands before what the state file holds.
        chip_->setStrictFlashTiming(!config_.lenient);
        // A scale of zero or less keeps whatever the chip already has.
        if (config_.dcoScale > 0) chip_->setDcoScale(config_.dcoScale);
        for (uint32_t cell : config_.leakyCells)
            chip_->addLeakyCell(cell);
    }
    target_ = std::make_unique<PodTarget>(chip_);
    target_->setFaults(config_.target);
    target_->setLookLimit(config_.budget);
    target_->setRoutineLimit(config_.routineLimit);
}

// Takes the lock so that a final save cannot overlap another thread's call, and reports rule
// breaks before the chip goes away.
DravikPod::~DravikPod() {
    std::lock_guard lock(mutex_);
    if (chip_) chip_->reportRuleBreaks();
    saveStateLocked(nullptr);
}

std::string DravikPod::stateError() const {
    std::lock_guard lock(mutex_);
    return stateError_;
}

bool DravikPod::saveState(std::string* error) {
    std::lock_guard lock(mutex_);
    return saveStateLocked(error);
}

// The caller must hold mutex_. The method returns true whenever there is nothing to write, and
// false only when writeState fails.
bool DravikPod::saveStateLocked(std::string* error) {
    // A file that did not load is left alone rather than overwritten.
    if (!chip_ || config_.statePath.empty() || !stateError_.empty()) return true;
    // A chip that is as the file holds it is not written again.
    std::vector<uint8_t> bytes = chip_->stateBytes();
    if (bytes == saved_) return true;
    // saved_ is updated only after a successful write, so a failed write is tried again at the
    // next save.
    if (!Chip::writeState(config_.statePath, bytes, error)) return false;
    saved_ = std::move(bytes);
    return true;
}

std::string DravikPod::description() const {
    std::lock_guard lock(mutex_);
    return config_.description;
}

// Each open is counted even when the pod is already open, and the target is told that the host
// connected.
Status DravikPod::open() {
    std::lock_guard lock(mutex_);
    ++opens_;
    open_ = true;
    target_->hostOpened();
    return kv::usb::kOk;
}

// Partial command bytes are dropped, but unread answers in rx_ stay.
void DravikPod::close() {
    std::lock_guard lock(mutex_);
    open_ = false;
    pending_.clear();
    if (chip_) chip_->reportRuleBreaks();
    saveStateLocked(nullptr);
}

Status DravikPod::reset() {
    std::lock_guard lock(mutex_);
    ++resets_;
    // A failing reset is still counted, and it returns before the buffers are cleared, so pending
    // and unread bytes survive it.
    if (config_.resetStatus != kv::usb::kOk) return config_.resetStatus;
    pending_.clear();
    rx_.clear();
    return kv::usb::kOk;
}

Status DravikPod::write(const uint8_t* data, size_t count, size_t* written) {
    std::lock_guard lock(mutex_);
    *written = 0;
    if (count == 0) return kv::usb::kOk;
    // Faults are checked only when this write starts a new command; a write that continues a
    // partly sent command never fails. The nth start of a command id matches a fault whose
    // occurrence is n, and occurrence 0 matches every start. The test's WriteFails fault with
    // occurrence 2 lets the first Debug through and refuses the second with kIoError, because its
    // value of 0 falls back to kIoError. A refused write logs nothing and buffers nothing.
    if (pending_.empty()) {
        const uint8_t command = data[0];
        const uint32_t n = ++writeStarts_[command];
        for (const PodFault& f : config_.faults) {
            if (f.kind == PodFaultKind::WriteFails && f.command == command &&
                (f.occurrence == 0 || f.occurrence == n)) {
                return f.value ? f.value : kv::usb::kIoError;
            }
        }
    }
    // The second argument is the size charged to the log; the test shows the logs keep only their
    // newest entries within a size bound.
    wire_.push({true, std::vector<uint8_t>(data, data + count)}, count);
    pending_.insert(pending_.end(), data, data + count);
    *written = count;
    parse();
    // Saving after every write keeps the state file in step with whatever the commands did to the
    // chip.
    saveStateLocked(nullptr);
    return kv::usb::kOk;
}

bool DravikPod::pause(uint32_t ms) {
    std::lock_guard lock(mutex_);
    target_->pause(ms);
    return true;
}

size_t DravikPod::rxAvailable() {
    std::lock_guard lock(mutex_);
    return rx_.size();
}

size_t DravikPod::read(uint8_t* buffer, size_t count) {
    std::lock_guard lock(mutex_);
    const size_t n = std::min(count, rx_.size());
    std::copy_n(rx_.begin(), n, buffer);
    rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

// rxAvailable takes the lock itself, so the sleep happens without holding mutex_.
void DravikPod::waitForData(size_t wanted, uint32_t timeoutMs) {
    // The pod answers while the host writes, so nothing more arrives by waiting:
    // let the whole time-out pass at once.
    if (rxAvailable() < wanted) kv::clock().sleep(timeoutMs);
}

Status DravikPod::purge(uint32_t mask) {
    std::lock_guard lock(mutex_);
    if (mask & kv::usb::kPurgeRx) rx_.clear();
    // Purging TX discards a partly received command, so the next byte written starts a new one.
    if (mask & kv::usb::kPurgeTx) pending_.clear();
    return kv::usb::kOk;
}

PodConfig DravikPod::config() const {
    std::lock_guard lock(mutex_);
    return config_;
}

void DravikPod::addFault(PodFault fault) {
    std::lock_guard lock(mutex_);
    config_.faults.push_back(fault);
}

void DravikPod::clearFaults() {
    std::lock_guard lock(mutex_);
    config_.faults.clear();
    // Resetting stopped_ undoes an earlier StopAnswering fault as well as removing the faults.
    stopped_ = false;
}

void DravikPod::setSilent(bool silent) {
    std::lock_guard lock(mutex_);
    config_.silent = silent;
}

// Puts unsolicited bytes ahead of any later answer and logs them as coming from the pod.
void DravikPod::queueStray(const std::vector<uint8_t>& bytes) {
    std::lock_guard lock(mutex_);
    rx_.insert(rx_.end(), bytes.begin(), bytes.end());
    wire_.push({false, bytes}, bytes.size());
}

std::vector<uint16_t> DravikPod::flash() const {
    std::lock_guard lock(mutex_);
    return flash_;
}

std::string DravikPod::versionText() const {
    std::lock_guard lock(mutex_);
    return versionTextLocked();
}

std::string DravikPod::firmwareVersion() const {
    // Strips the eight-character hardware prefix that versionTextLocked always puts in front.
    return versionText().substr(8);
}

uint8_t DravikPod::verifyStatus() const {
    std::lock_guard lock(mutex_);
    // Gives the same byte that a VerifyFlash command would answer, without sending anything.
    return config_.verifyFails ? config_.verifyFailStatus : podfw::verifyImage(flash_);
}

std::vector<WireEntry> DravikPod::wire() const {
    std::lock_guard lock(mutex_);
    return wire_.entries();
}

std::vector<uint8_t> DravikPod::hostBytes() const {
    std::lock_guard lock(mutex_);
    std::vector<uint8_t> out;
    wire_.forEach([&](const WireEntry& e) {
        if (e.fromHost) out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    });
    return out;
}

std::vector<uint8_t> DravikPod::podBytes() const {
    std::lock_guard lock(mutex_);
    std::vector<uint8_t> out;
    wire_.forEach([&](const WireEntry& e) {
        if (!e.fromHost) out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    });
    return out;
}

std::vector<uint8_t> DravikPod::commands() const {
    std::lock_guard lock(mutex_);
    std::vector<uint8_t> out;
    records_.forEach([&](const CommandRecord& r) { out.push_back(r.command); });
    return out;
}

// counts_ is kept outside the size-bounded logs, so it covers every command since the last
// clearLog, even those whose records were dropped.
uint32_t DravikPod::count(uint8_t command) const {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(command);
    return it == counts_.end() ? 0 : it->second;
}

std::vector<size_t> DravikPod::flashWriteSizes() const {
    std::lock_guard lock(mutex_);
    return flashWrites_;
}

std::vector<uint8_t> DravikPod::unknownBytes() const {
    std::lock_guard lock(mutex_);
    return unknown_;
}

uint32_t DravikPod::openCount() const {
    std::lock_guard lock(mutex_);
    return opens_;
}

uint32_t DravikPod::resetCount() const {
    std::lock_guard lock(mutex_);
    return resets_;
}

bool DravikPod::isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

// The open and reset counters, the flash and the fault state are left as they are.
void DravikPod::clearLog() {
    std::lock_guard lock(mutex_);
    wire_.clear();
    counts_.clear();
    writeStarts_.clear();
    flashWrites_.clear();
    unknown_.clear();
    records_.clear();
}

std::vector<CommandRecord> DravikPod::records() const {
    std::lock_guard lock(mutex_);
    return records_.entries();
}

// Writes one line per record as "> id name request-bytes | reply-bytes", with the id in decimal,
// the request bytes after the id in hex and "-" for an unanswered command. The serial query of a
// pod with serial 0x01020304 gives "> 22 ReportSerial | 17 01 02 03 04". The four-byte buffer fits
// " %02x" and its terminating NUL, and it fits a decimal uint8_t.
std::string DravikPod::wireText() const {
    std::lock_guard lock(mutex_);
    std::string text;
    char hex[4];
    records_.forEach([&](const CommandRecord& r) {
        std::snprintf(hex, sizeof hex, "%u", r.command);
        text += "> ";
        text += hex;
        text += ' ';
        text += r.name;
        for (size_t i = 1; i < r.request.size(); ++i) {
            std::snprintf(hex, sizeof hex, " %02x", r.request[i]);
            text += hex;
        }
        text += " |";
        if (r.reply.empty()) text += " -";
        for (uint8_t b : r.reply) {
            std::snprintf(hex, sizeof hex, " %02x", b);
            text += hex;
        }
        text += '\n';
    });
    return text;
}

void DravikPod::parse() {
    while (!pending_.empty()) {
        // podRequestLength returns 0 for a first byte that is not a known command; otherwise it
        // gives the full request length, counting the data that a count byte announces.
        const size_t length = podRequestLength(pending_.data(), pending_.size());
        if (length == 0) {
            // Not a command this pod knows: log it and drop the byte.
            unknown_.push_back(pending_[0]);
            pending_.erase(pending_.begin());
            continue;
        }
        // A command with data is complete once its count and all its data are in.
        if (pending_.size() < length) return;
        std::vector<uint8_t> command(pending_.begin(),
                                     pending_.begin() + static_cast<std::ptrdiff_t>(length));
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(length));
        execute(command);
    }
}

// counts_ is incremented before the faults are matched, so a fault's occurrence n means the nth
// parsed arrival of this id, counted since the last clearLog.
void DravikPod::execute(const std::vector<uint8_t>& command) {
    const uint8_t id = command[0];
    const uint32_t n = ++counts_[id];
    // Lets the chip run freely for the time that passed since the last command before this command
    // sees it.
    target_->beforeCommand();
    // The answer is always computed, so the command's effects, such as an erase, happen even when
    // no reply is sent.
    std::vector<uint8_t> bytes = answer(command);
    bool answerIt = !config_.silent && !stopped_;
    std::vector<uint8_t> stray;
    // Faults are applied in list order, and each one sees the reply as the earlier ones left it.
    for (const PodFault& f : config_.faults) {
        if (f.command != id || (f.occurrence != 0 && f.occurrence != n)) continue;
        switch (f.kind) {
            case PodFaultKind::ShortReply:
                // Removes max(1, value) bytes, but never more than the reply holds: the 17-byte
                // version answer with value 3 becomes 14 bytes, and a value of 0 still removes one
                // byte.
                bytes.resize(bytes.size() - std::min<size_t>(bytes.size(), std::max(1u, f.value)));
                break;
            case PodFaultKind::WrongReplyId:
                if (!bytes.empty()) bytes[0] = static_cast<uint8_t>(f.value);
                break;
            case PodFaultKind::StrayBytes:
                // The stray bytes are added only if the reply is actually sent.
                stray.assign(f.value, 0xEE);
                break;
            case PodFaultKind::NoReply:
                answerIt = false;
                break;
            case PodFaultKind::StopAnswering:
                // stopped_ stays set for every later command until clearFaults.
                stopped_ = true;
                answerIt = false;
                break;
            case PodFaultKind::Status:
                // The fuse command's result byte stands where a status would.
                if (bytes.size() > 1 && (findPodCommand(id)->status || id == kPodFuseCommand))
                    bytes[1] = static_cast<uint8_t>(f.value);
                break;
            case PodFaultKind::WriteFails:
                break;
        }
    }
    CommandRecord record{id, findPodCommand(id)->name, command, {}};
    // The command's own JTAG time is run freely after it, at jtagPeriods / kPodTckHz seconds.
    record.jtagPeriods = podJtagPeriods(command.data());
    target_->afterCommand(record.jtagPeriods);
    if (chip_) {
        record.chipSeconds = chip_->seconds();
        record.programSeconds = chip_->flash().programSeconds();
        record.eraseSeconds = chip_->flash().eraseSeconds();
    }
    // record.reply is filled only for a sent reply, which is why wireText prints "-" for a
    // suppressed one.
    if (answerIt) {
        bytes.insert(bytes.end(), stray.begin(), stray.end());
        record.reply = bytes;
        reply(std::move(bytes));
    }
    const size_t owned = record.name.size() + record.request.size() + record.reply.size();
    records_.push(std::move(record), owned);
}

std::vector<uint8_t> DravikPod::answer(const std::vector<uint8_t>& command) {
    const uint8_t id = command[0];
    // Every reply starts with the command id plus one, so Ping (18) answers 19.
    std::vector<uint8_t> out{static_cast<uint8_t>(id + 1)};
    switch (id) {
        case kPodPing:
            break;
        case kPodReportVersion: {
            const std::string text = versionTextLocked();
            out.insert(out.end(), text.begin(), text.end());
            break;
        }
        case kPodReportSerial:
            for (int shift = 24; shift >= 0; shift -= 8)
                out.push_back(static_cast<uint8_t>(config_.serial >> shift));
            break;
        case kPodDebug:
            out.push_back(static_cast<uint8_t>(config_.debugValue >> 8));
            out.push_back(static_cast<uint8_t>(config_.debugValue));
            out.push_back(0);
            out.push_back(0);
            break;
        case kPodEraseFlash: {
            // A non-zero eraseFailAddress stops the erase at that word index and is reported
            // big-endian; 0x1234 answers 9, 0x12, 0x34, while 0 erases everything and answers 9,
            // 0, 0.
            const size_t end = config_.eraseFailAddress ? config_.eraseFailAddress : flash_.size();
            std::fill(flash_.begin(),
                      flash_.begin() + static_cast<std::ptrdiff_t>(std::min(end, flash_.size())),
                      0xFFFF);
            // Writes after an erase start again at word 0.
            writePointer_ = 0;
            out.push_back(static_cast<uint8_t>(config_.eraseFailAddress >> 8));
            out.push_back(static_cast<uint8_t>(config_.eraseFailAddress));
            break;
        }
        case kPodWriteFlashBuffer: {
            const size_t words = command[1];
            // Logs the size in bytes that was announced, even when fewer words fit.
            flashWrites_.push_back(2 * words);
            // Words past the end of the flash are dropped, and the reply's count tells the host
            // how many were taken.
            const size_t taken = std::min(words, flash_.size() - writePointer_);
            for (size_t i = 0; i < taken; ++i) {
                // Flash bits only go from 1 to 0 until the next erase.
                const auto w = static_cast<uint16_t>(command[2 + 2 * i] << 8 | command[3 + 2 * i]);
                // AND-ing means that writing over an unerased image corrupts it, as the
                // write-without-erase test relies on.
                flash_[writePointer_++] &= w;
            }
            out.push_back(static_cast<uint8_t>(taken));
            break;
        }
        case kPodVerifyFlash:
            out.push_back(config_.verifyFails ? config_.verifyFailStatus
                                              : podfw::verifyImage(flash_));
            break;
        default:
            // The target builds its own reply, with the id plus one in byte 0.
            return target_->execute(command.data(), command.size());
    }
    return out;
}

// The hardware text is cut or padded to exactly eight characters, which is what firmwareVersion's
// substr(8) relies on.
std::string DravikPod::versionTextLocked() const {
    std::string text = config_.hardware.substr(0, 8);
    text.resize(8, ' ');
    // Without an intact image only the boot loader answers, with version 00.00.00.
    std::string version = podfw::imageVersion(flash_);
    text += version.empty() ? "00.00.00" : version;
    return text;
}

void DravikPod::reply(std::vector<uint8_t> bytes) {
    // A reply that a ShortReply fault emptied sends and logs nothing.
    if (bytes.empty()) return;
    rx_.insert(rx_.end(), bytes.begin(), bytes.end());
    const size_t owned = bytes.size();
    wire_.push({false, std::move(bytes)}, owned);
}

}  // namespace kv::sim
