/*
 * Emulates the adapter on simulated time: host writes and the target's replies become events keyed
 * by the time each character ends in one ordered multimap, and advance() delivers those whose time
 * has passed, to the target or into hostQueue_. Time is kv::clock() milliseconds plus skippedUs_,
 * which pause() and runUntilSilent() raise on modelled time to jump straight to the next event.
 * Edges from setRts/setDtr feed edge(), which decodes command bits, presents reply bits on CTS and
 * hands each finished command to commandComplete(); register changes reach the target through
 * applyLines(). Most host calls run advance() first, so each acts on a line already brought up to
 * date.
 */
#include "kelvane/sim/tovrin_adapter.h"

#include <algorithm>

#include "kelvane/platform/clock.h"

namespace kv::sim {

namespace usb = kv::usb;

namespace {
// Bits of the enable register.
constexpr uint8_t kRx = 0x01, kTx = 0x02, kBsl = 0x04, kF12 = 0x08, kXrs = 0x10;
// Bits of the data register.
constexpr uint8_t kF2 = 0x01, kDataF12 = 0x08, kVtgt = 0x10;
}  // namespace

TovrinAdapter::TovrinAdapter() : TovrinAdapter(Config{}) {}
TovrinAdapter::TovrinAdapter(Config config) : config_(config) {}

// The target holds a pointer back to this adapter, so it is detached before the adapter goes.
TovrinAdapter::~TovrinAdapter() {
    if (target_) target_->attachTransmitter(nullptr);
}

void TovrinAdapter::attachTarget(BslTargetLines* target) {
    // Characters already due reach the old target before it is swapped out.
    advance();
    if (target_) target_->attachTransmitter(nullptr);
    target_ = target;
    if (!target_) return;
    target_->attachTransmitter(this);
    const uint64_t now = nowUs();
    const Lines l = lines();
    target_->setReset(l.reset, now);
    target_->setTest(l.test, now);
    target_->setTck(l.tck, now);
    // All four lines are pushed once, and driven_ then records what the new target has, so
    // applyLines() later sends only changes.
    target_->setSupply(l.supply, now);
    driven_ = l;
}

// The first call anchors lastTick_; after that, elapsed ticks are added in milliseconds, so 3 ms
// elapsed and 500 µs skipped give 3500.
uint64_t TovrinAdapter::nowUs() {
    const uint32_t tick = kv::clock().tickCount();
    if (!clockStarted_) {
        clockStarted_ = true;
        lastTick_ = tick;
    }
    elapsedMs_ += kv::ticksSince(lastTick_, tick);
    lastTick_ = tick;
    return elapsedMs_ * 1000 + skippedUs_;
}

// Events are copied and erased before delivery, because delivering to the target can lead it to
// answer through transmit(), which adds to events_ while this loop runs; answers due by now are
// delivered in the same loop.
void TovrinAdapter::advance() {
    const uint64_t now = nowUs();
    while (!events_.empty() && events_.begin()->first <= now) {
        const auto it = events_.begin();
        const uint64_t at = it->first;
        const Event e = it->second;
        events_.erase(it);
        deliver(at, e);
    }
}

// Each pass skips time forward to the next event and delivers it, so answers the target queues
// meanwhile are run too; the loop ends once no event is left.
void TovrinAdapter::runUntilSilent() {
    if (!config_.modelledTime) return;
    advance();
    while (!events_.empty()) {
        const uint64_t next = events_.begin()->first;
        const uint64_t now = nowUs();
        // An event that is already due adds no skipped time.
        if (next > now) skippedUs_ += next - now;
        advance();
    }
}

// A character reaches the target only while Tx is enabled and a target is attached; otherwise it
// is lost. receiveCharacter() samples the sender's framing with the receiver's, so mismatched
// settings garble the value.
void TovrinAdapter::deliver(uint64_t atUs, const Event& e) {
    if (e.direction == Direction::ToTarget) {
        if (!target_ || !(enable_ & kTx)) return;
        const ReceivedCharacter c = receiveCharacter(e.value, e.format, target_->serialFormat());
        target_->receive(c.value, c.ok, atUs);
    } else {
        // With Rx disabled the target's byte never reaches the host.
        if (!(enable_ & kRx)) return;
        // The converter hands over what it sampled, error or not.
        hostQueue_.push_back(receiveCharacter(e.value, e.format, host_).value);
    }
}

// Returns false, moving nothing, on real time or once unplugged. Events due before the pause are
// delivered first, then everything within the paused span.
bool TovrinAdapter::pause(uint32_t ms) {
    if (!config_.modelledTime || unplugged_) return false;
    advance();
    skippedUs_ += uint64_t{ms} * 1000;
    advance();
    return true;
}

usb::Status TovrinAdapter::linkStatus() const {
    return unplugged_ ? usb::kIoError : usb::kOk;
}

usb::Status TovrinAdapter::write(const uint8_t* data, size_t count, size_t* written) {
    *written = 0;
    // written was zeroed first, so an unplugged write reports 0 bytes.
    if (unplugged_) return usb::kIoError;
    advance();
    ++usbWrites_;
    // Write numbers start at 1 after the increment, so a shortWrite of 0 never matches; with 3, a
    // third write of 5 bytes sends and reports 4.
    if (usbWrites_ == config_.shortWrite && count > 0) --count;
    const uint64_t now = nowUs();
    for (size_t i = 0; i < count; ++i) {
        const uint64_t nth = ++toTargetCount_;
        // Characters queue back to back: each starts at the later of now and the end of the one
        // before.
        const uint64_t start = std::max(now, toTargetFree_);
        const uint64_t end = start + characterTimeUs(host_);
        toTargetFree_ = end;
        // A dropped character is logged with its flag but never scheduled.
        const bool dropped = dropToTarget_.count(nth) != 0;
        wire_.push({end, Direction::ToTarget, data[i], dropped});
        if (!dropped) events_.emplace(end, Event{Direction::ToTarget, data[i], host_, start});
    }
    *written = count;
    // The unplug comes after this write's bytes are scheduled, and the write itself still returns
    // kOk; only later calls fail.
    if (config_.unplugAfterWrites != 0 && usbWrites_ >= config_.unplugAfterWrites) {
        // Unplugged: the adapter's lines fall with its power.
        unplugged_ = true;
        // Clearing both registers takes supply away, so applyLines() lowers the target's lines.
        enable_ = 0;
        data_ = 0;
        applyLines(nowUs());
    }
    return usb::kOk;
}

// The target's bytes use the target's own framing and queue on their own direction, counted and
// dropped as host writes are.
void TovrinAdapter::transmit(uint8_t value, uint64_t atUs) {
    if (!target_) return;
    const SerialFormat format = target_->serialFormat();
    const uint64_t nth = ++toHostCount_;
    const uint64_t start = std::max(atUs, toHostFree_);
    const uint64_t end = start + characterTimeUs(format);
    toHostFree_ = end;
    const bool dropped = dropToHost_.count(nth) != 0;
    wire_.push({end, Direction::ToHost, value, dropped});
    if (!dropped) events_.emplace(end, Event{Direction::ToHost, value, format, start});
}

size_t TovrinAdapter::rxAvailable() {
    // On modelled time the whole exchange is run first, so the count already includes the target's
    // replies.
    runUntilSilent();
    advance();
    return hostQueue_.size();
}

size_t TovrinAdapter::read(uint8_t* buffer, size_t count) {
    advance();
    // Returns at most count bytes and never waits.
    const size_t n = std::min(count, hostQueue_.size());
    for (size_t i = 0; i < n; ++i) {
        buffer[i] = hostQueue_.front();
        hostQueue_.pop_front();
    }
    return n;
}

// Lets simulated time pass up to the next character on the line, so a wait
// costs a few clock steps rather than one per millisecond.
void TovrinAdapter::waitForData(size_t wanted, uint32_t timeoutMs) {
    runUntilSilent();
    kv::Clock& c = kv::clock();
    const uint32_t start = c.tickCount();
    // rxAvailable() advances the line on each pass.
    while (rxAvailable() < wanted) {
        const uint32_t elapsed = kv::ticksSince(start, c.tickCount());
        if (elapsed >= timeoutMs) break;
        const uint32_t left = timeoutMs - elapsed;
        uint32_t step = left;
        if (!events_.empty()) {
            const uint64_t now = nowUs();
            const uint64_t next = events_.begin()->first;
            // Rounded up to whole milliseconds: an event 2500 µs away gives a 3 ms step, one
            // already due gives 1, and with no event the whole time left is slept.
            const uint64_t ms = next > now ? (next - now + 999) / 1000 : 1;
            step = static_cast<uint32_t>(std::clamp<uint64_t>(ms, 1, left));
        }
        c.sleep(step);
    }
}

usb::Status TovrinAdapter::purge(uint32_t mask) {
    if (unplugged_) return usb::kIoError;
    advance();
    // Rx drops received bytes not yet read.
    if (mask & usb::kPurgeRx) hostQueue_.clear();
    if (mask & usb::kPurgeTx) {
        // Characters not yet on the line leave the converter's buffer.
        const uint64_t now = nowUs();
        toTargetFree_ = now;
        for (auto it = events_.begin(); it != events_.end();) {
            // Only host characters that have not yet started are removed; those already on the
            // line, and all the target's characters, stay.
            if (it->second.direction == Direction::ToTarget && it->second.startUs > now) {
                it = events_.erase(it);
            } else {
                if (it->second.direction == Direction::ToTarget)
                    toTargetFree_ = std::max(toTargetFree_, it->first);
                ++it;
            }
        }
    }
    return usb::kOk;
}

usb::Status TovrinAdapter::setBaudRate(uint32_t baud) {
    if (unplugged_) return usb::kIoError;
    // A baud rate of 0 is refused before any state changes.
    if (baud == 0) return usb::kInvalidBaudRate;
    // Due characters are delivered first, so they are sampled with the old settings.
    advance();
    host_.baud = baud;
    return usb::kOk;
}

usb::Status TovrinAdapter::setDataCharacteristics(uint8_t wordLength, uint8_t stopBits,
                                                  uint8_t parity) {
    if ((wordLength != usb::kBits7 && wordLength != usb::kBits8) ||
        (stopBits != usb::kStopBits1 && stopBits != usb::kStopBits2) || parity > usb::kParitySpace)
        return usb::kInvalidParameter;
    advance();
    host_.dataBits = wordLength;
    host_.stopBits = stopBits;
    host_.parity = parity;
    return usb::kOk;
}

usb::Status TovrinAdapter::setRts(bool level) {
    if (unplugged_) return usb::kIoError;
    advance();
    // Only a change of level counts as an edge; setting the same level again is ignored.
    if (level != rts_) {
        rts_ = level;
        edge(true);
    }
    return usb::kOk;
}

usb::Status TovrinAdapter::setDtr(bool level) {
    if (unplugged_) return usb::kIoError;
    advance();
    if (level != dtr_) {
        dtr_ = level;
        edge(false);
    }
    return usb::kOk;
}

usb::Status TovrinAdapter::modemStatus(uint32_t* status) {
    if (unplugged_) return usb::kIoError;
    advance();
    // DSR is clear only with BSL enabled, a target attached and its bootloader signal up; in every
    // other case it is set.
    const bool signal = (enable_ & kBsl) && target_ && target_->bootloaderSignal();
    *status = (cts_ ? usb::kModemCts : 0u) | (signal ? 0u : usb::kModemDsr);
    return usb::kOk;
}

void TovrinAdapter::presentReplyBit() {
    // Inverted: a 1 bit drops CTS, so reply 0x03 at bit 0 gives CTS false.
    cts_ = !((replyByte_ >> bitIndex_) & 1);
}

// Worked example, 0x40 sent LSB first (0,0,0,0,0,0,1,0): D start with level 0, then R R R R for
// the repeated zeros, an extra D after those four, R R, D for the 1, and D for the final 0, giving
// shift_ 0x40.
void TovrinAdapter::edge(bool rts) {
    edges_ += rts ? 'R' : 'D';
    int bit = 0;
    if (rts) {
        // rtsRun_ counts RTS edges since the last DTR edge, so five in a row reset the session
        // even in the middle of a command.
        if (++rtsRun_ >= 5) {
            // Five RTS edges in a row: a new session, whatever came before.
            receiving_ = false;
            replies_.clear();
            replyByte_ = 0;
            cts_ = true;
            return;
        }
        if (!receiving_) return;
        bit = level_;
    } else {
        // A DTR edge outside a command is the start edge: it loads the next queued reply byte, or
        // 0, and shows its bit 0.
        if (!receiving_) {
            receiving_ = true;
            level_ = 0;
            bitIndex_ = 0;
            shift_ = 0;
            rtsRun_ = 0;
            replyByte_ = 0;
            if (!replies_.empty()) {
                replyByte_ = replies_.front();
                replies_.pop_front();
            }
            presentReplyBit();
            return;
        }
        // After four RTS edges the next DTR edge is the extra one that prevents five RTS edges in
        // a row, so it carries no bit.
        const bool stuffing = rtsRun_ == 4;
        rtsRun_ = 0;
        if (stuffing) return;
        bit = level_ ^ 1;
        level_ = bit;
    }
    shift_ |= static_cast<uint8_t>(bit << bitIndex_);
    if (++bitIndex_ < 8) {
        presentReplyBit();
        return;
    }
    // The next DTR edge is then a start edge again.
    receiving_ = false;
    commandComplete(shift_);
}

void TovrinAdapter::commandComplete(uint8_t command) {
    commands_.push_back(command);
    // 0x40 replaces the queue with the version, low byte first, so 0x0103 gives 03 01.
    if (command == 0x40) {
        replies_.assign({static_cast<uint8_t>(config_.version & 0xFF),
                         static_cast<uint8_t>(config_.version >> 8)});
    } else if (command == 0x41) {
        // The serial number goes lowest byte first, so 0x00A1B2C3 gives C3 B2 A1 00.
        replies_.clear();
        for (int i = 0; i < 4; ++i)
            replies_.push_back(static_cast<uint8_t>(config_.serialNumber >> (8 * i)));
    } else if ((command & 0xE0) == 0x80) {
        enable_ = command & 0x1F;
        applyLines(nowUs());
    } else if ((command & 0xE0) == 0xC0) {
        data_ = command & 0x1F;
        applyLines(nowUs());
    }
}

// Example: data 0x10 with enable 0x10 gives supply on and reset held low; with BSL off, TCK stays
// high.
TovrinAdapter::Lines TovrinAdapter::lines() const {
    Lines l{};
    l.supply = (data_ & kVtgt) != 0;
    l.reset = l.supply && !(enable_ & kXrs);
    l.test = (enable_ & kF12) ? (data_ & kDataF12) != 0 : false;
    l.tck = (enable_ & kBsl) ? (data_ & kF2) != 0 : true;
    return l;
}

void TovrinAdapter::applyLines(uint64_t atUs) {
    const Lines l = lines();
    if (target_) {
        // Supply is raised before and dropped after the other lines, so the target sees those
        // changes while it is powered; only lines that changed are sent.
        if (l.supply && !driven_.supply) target_->setSupply(true, atUs);
        if (l.reset != driven_.reset) target_->setReset(l.reset, atUs);
        if (l.test != driven_.test) target_->setTest(l.test, atUs);
        if (l.tck != driven_.tck) target_->setTck(l.tck, atUs);
        if (!l.supply && driven_.supply) target_->setSupply(false, atUs);
    }
    // Updated with no target attached too, so a later attach starts from the present state.
    driven_ = l;
}

std::vector<uint8_t> TovrinAdapter::wireBytes(Direction direction) const {
    std::vector<uint8_t> out;
    // Only characters still in the bounded log are seen.
    wire_.forEach([&](const WireEntry& e) {
        if (e.direction == direction && !e.dropped) out.push_back(e.value);
    });
    return out;
}

// Counters and drop lists are kept, so the character numbering for drops continues.
void TovrinAdapter::clearLogs() {
    commands_.clear();
    edges_.clear();
    wire_.clear();
}

}  // namespace kv::sim
