/*
 * Implements the chip's memory map, register dispatch and resets. Memory is split into 64-byte
 * pages tagged as peripheral, RAM, ROM, flash or unmapped. kinds_ points either at that map or at
 * an all-unmapped copy, so an unpowered chip answers every access as empty. Reads of RAM, ROM and
 * idle flash come straight from mem_. Every other access takes the slow path into the IE1/IFG1
 * bytes, the clock module, the watchdog, the flash controller or Timer_A; each register change
 * then recomputes pending interrupts and reschedules events. Power-off, power-on reset and PUC
 * decide what survives a reset and what comes back patterned.
 */
#include "kelvane/sim/chip.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "kelvane/sim/rule_breaks.h"

namespace kv::sim {

// Members are initialised in declaration order, so clocks_ exists before flash_ and cpu_ take it.
// kinds_ starts at the unpowered table because a new chip is off.
Chip::Chip(const DeviceProfile& profile)
    : profile_(profile),
      memory_(new uint8_t[kMemorySize + 1]()),
      mem_(memory_.get()),
      pages_(kMemorySize >> kPageShift, kUnmapped),
      unpoweredPages_(kMemorySize >> kPageShift, kUnmapped),
      kinds_(unpoweredPages_.data()),
      clocks_(profile_),
      flash_(profile_, mem_, clocks_),
      cpu_(std::make_unique<Cpu>(*this, profile_.extended)),
      eem_(profile_),
      configFuses_(profile_.fuses),
      breakpointBits_(kMemorySize / 8, 0) {
    // The map has to exist first: mapped() and loseVolatileContents() below both read pages_.
    buildMemoryMap();
    std::fill(mem_, mem_ + kMemorySize, 0xFF);  // erased flash, blank ROM
    // Every cell starts erased at 0xFF, then the peripheral space 0x0000-0x01FF is zeroed.
    std::memset(mem_, 0, 0x200);
    std::array<uint8_t, 16> id = profile_.idBlock;
    // The profile's ID bytes are placed at 0x0FF0 only on parts that map that address.
    if (mapped(0x0FF0)) std::memcpy(mem_ + 0x0FF0, id.data(), id.size());
    loseVolatileContents();
    mclk_ = clocks_.mclkHz();
}

Chip::~Chip() = default;

// The end is inclusive and both ends round out to whole pages. For example, 0x0200-0x09FF marks
// pages 8 to 39. An end below the start marks nothing, and a later call overwrites pages an
// earlier one set.
void Chip::mapRange(uint32_t start, uint32_t end, PageKind kind) {
    if (end < start) return;
    for (uint32_t page = start >> kPageShift; page <= (end >> kPageShift); ++page)
        pages_[page] = kind;
}

// A region whose end is 0 is treated as absent. Because later ranges win on shared pages, the
// peripheral space is laid down first.
void Chip::buildMemoryMap() {
    mapRange(0x0000, 0x01FF, kPeripheral);
    if (profile_.ramEnd != 0) mapRange(profile_.ramStart, profile_.ramEnd, kRam);
    if (profile_.hasRam2()) mapRange(profile_.ram2Start, profile_.ram2End, kRam);
    if (profile_.bootEnd != 0) mapRange(profile_.bootStart, profile_.bootEnd, kRom);
    if (profile_.infoEnd != 0) mapRange(profile_.infoStart, profile_.infoEnd, kFlash);
    if (profile_.mainEnd != 0) mapRange(profile_.mainStart, profile_.mainEnd, kFlash);
}

bool Chip::mapped(uint32_t address) const {
    // This reads pages_, not kinds_, so it reports the layout even while the chip is unpowered.
    return pages_[(address & kAddressMask) >> kPageShift] != kUnmapped;
}

std::array<uint8_t, 16> Chip::idBlock() const {
    std::array<uint8_t, 16> id{};
    for (size_t i = 0; i < id.size(); ++i)
        id[i] = mem_[0x0FF0 + i];
    return id;
}

// --- Bus -----------------------------------------------------------------

uint16_t Chip::read16(uint32_t address) {
    // Word accesses clear bit 0 after wrapping to 20 bits, so 0x10203 reads the word at 0x10202.
    address &= kAddressMask & ~1u;
    ++counts_.reads;
    uint8_t kind = kinds_[address >> kPageShift];
    // Busy flash drops to the slow path, where a data read is an access violation.
    uint16_t value = (kind == kRam || kind == kRom || (kind == kFlash && !flash_.busy()))
                         ? load16(address)
                         : slowRead16(address, false);
    // The EEM sees the value after it has been read.
    if (eemActive_) eemCycle(address, value, kEemCycleRead);
    return value;
}

// The slow path is told this is a fetch, so busy flash yields kUnmappedWord without raising an
// access violation.
uint16_t Chip::fetch16(uint32_t address) {
    address &= kAddressMask & ~1u;
    ++counts_.fetches;
    uint8_t kind = kinds_[address >> kPageShift];
    uint16_t value = (kind == kRam || kind == kRom || (kind == kFlash && !flash_.busy()))
                         ? load16(address)
                         : slowRead16(address, true);
    if (eemActive_) {
        if (eemSkipFetch_)
            eemSkipFetch_ = false;  // the opcode fetch, seen before the instruction ran
        else
            eemCycle(address, value, kEemCycleRead | kEemCycleStream);
    }
    return value;
}

uint8_t Chip::read8(uint32_t address) {
    address &= kAddressMask;
    ++counts_.reads;
    uint8_t kind = kinds_[address >> kPageShift];
    uint8_t value = (kind == kRam || kind == kRom || (kind == kFlash && !flash_.busy()))
                        ? mem_[address]
                        : slowRead8(address);
    if (eemActive_) eemCycle(address, value, kEemCycleRead | kEemCycleByte);
    return value;
}

// The EEM sees the write before it takes effect. Only RAM is stored directly; flash, ROM and
// peripherals go through slowWrite.
void Chip::write16(uint32_t address, uint16_t value) {
    address &= kAddressMask & ~1u;
    ++counts_.writes;
    if (eemActive_) eemCycle(address, value, kEemCycleWrite);
    if (kinds_[address >> kPageShift] == kRam) {
        mem_[address] = static_cast<uint8_t>(value);
        mem_[address + 1] = static_cast<uint8_t>(value >> 8);
        return;
    }
    slowWrite(address, value, 2);
}

void Chip::write8(uint32_t address, uint8_t value) {
    address &= kAddressMask;
    ++counts_.writes;
    if (eemActive_) eemCycle(address, value, kEemCycleWrite | kEemCycleByte);
    if (kinds_[address >> kPageShift] == kRam) {
        mem_[address] = value;
        return;
    }
    slowWrite(address, value, 1);
}

void Chip::eemCycle(uint32_t address, uint32_t data, uint16_t kind) {
    eem_.busCycle(address, data, kind);
}

uint16_t Chip::slowRead16(uint32_t address, bool fetch) {
    // On an unpowered chip kinds_ is all unmapped, so every non-RAM access lands here and is
    // counted as unmapped.
    if (!powered_) {
        ++counts_.unmappedReads;
        return kUnmappedWord;
    }
    switch (pages_[address >> kPageShift]) {
        case kPeripheral:
            // From 0x100 upward modules are word-wide. Below that, two byte reads are combined low
            // byte first.
            if (address >= 0x100) return peripheralRead16(address);
            return static_cast<uint16_t>(peripheralRead8(address) |
                                         (peripheralRead8(address + 1) << 8));
        case kFlash:
            // Flash is busy: the CPU fetches JMP $, a data read is an access violation.
            if (!fetch) {
                // The accessor is noted first so the violation is charged correctly, and
                // interrupts are recomputed because ACCVIFG may now request an NMI.
                noteFlashAccessor();
                flash_.readWhileBusy(address);
                updateInterrupts();
            }
            return kUnmappedWord;
        default:
            ++counts_.unmappedReads;
            return kUnmappedWord;
    }
}

// Peripheral bytes are read directly. Anything else reads the aligned word and takes one half:
// unmapped 0x0301 gives the high byte of 0x3FFF, which is 0x3F.
uint8_t Chip::slowRead8(uint32_t address) {
    uint8_t kind = pages_[address >> kPageShift];
    if (powered_ && kind == kPeripheral) return peripheralRead8(address);
    uint16_t word = slowRead16(address & ~1u, false);
    return static_cast<uint8_t>((address & 1) ? word >> 8 : word);
}

// Writes while unpowered and writes to unmapped pages are counted; writes to ROM are ignored
// without counting.
void Chip::slowWrite(uint32_t address, uint16_t value, int size) {
    if (!powered_) {
        ++counts_.unmappedWrites;
        return;
    }
    switch (pages_[address >> kPageShift]) {
        case kPeripheral:
            if (size == 1) {
                peripheralWrite8(address, static_cast<uint8_t>(value));
            } else if (address >= 0x100) {
                peripheralWrite16(address, value);
            } else {
                // A byte-wide module takes only the low byte of a word write.
                peripheralWrite8(address, static_cast<uint8_t>(value));
            }
            break;
        case kFlash:
            writeFlashCell(address, value, size);
            break;
        case kRom:
            break;  // read-only
        default:
            ++counts_.unmappedWrites;
            break;
    }
}

// --- Peripheral space ----------------------------------------------------

uint8_t Chip::peripheralRead8(uint32_t address) {
    // Checks run in this order: Timer_A, IE1, IFG1, clocks, watchdog, flash registers. Timer
    // registers are word registers, so a byte read selects a half of the word.
    if (profile_.timerA && TimerA::owns(address)) {
        uint16_t w = peripheralRead16(address & ~1u);
        return static_cast<uint8_t>(address & 1 ? w >> 8 : w);
    }
    if (address == 0x0000) return ie1_;
    if (address == 0x0002) return ifg1_;
    if (clocks_.owns(address)) return clocks_.read8(address);
    if (address == 0x0120 || address == 0x0121) {
        uint16_t w = watchdog_.read();
        return static_cast<uint8_t>(address & 1 ? w >> 8 : w);
    }
    if (address >= 0x0128 && address <= 0x012D) {
        uint16_t w = flash_.readRegister(address);
        return static_cast<uint8_t>(address & 1 ? w >> 8 : w);
    }
    // Any other peripheral byte behaves as plain storage in mem_.
    return mem_[address];
}

uint16_t Chip::peripheralRead16(uint32_t address) {
    if (profile_.timerA && TimerA::owns(address)) {
        // syncAll brings the timer's counter up to date before it is read.
        syncAll();
        uint16_t value = timer_.read(address);
        // A read of 0x012E is followed by recomputing the pending interrupts.
        if (address == 0x012E) updateInterrupts();
        return value;
    }
    if (address == 0x0120) return watchdog_.read();
    if (address >= 0x0128 && address <= 0x012D) return flash_.readRegister(address);
    return static_cast<uint16_t>(peripheralRead8(address) | (peripheralRead8(address + 1) << 8));
}

void Chip::peripheralWrite8(uint32_t address, uint8_t value) {
    if (profile_.timerA && TimerA::owns(address)) {
        // A byte of a word register: the other byte keeps its value.
        syncAll();
        uint32_t word = address & ~1u;
        // For 0x012E the other byte is taken as 0 rather than read back. Elsewhere, writing 0xAB
        // to the odd byte of a word holding 0x1234 stores 0xAB34.
        uint16_t old = word == 0x012E ? 0 : timer_.read(word);
        uint16_t merged = address & 1 ? static_cast<uint16_t>((old & 0x00FF) | (value << 8))
                                      : static_cast<uint16_t>((old & 0xFF00) | value);
        peripheralWrite16(word, merged);
        return;
    }
    if (address == 0x0000) {
        ie1_ = value;
        updateInterrupts();
        return;
    }
    if (address == 0x0002) {
        ifg1_ = value;
        // OFIFG cannot be cleared while the clock module still reports an oscillator fault.
        if (clocks_.oscillatorFault()) ifg1_ |= kOfIfg;
        updateInterrupts();
        return;
    }
    if (clocks_.owns(address)) {
        writeClockRegister(address, value);
        return;
    }
    if (address == 0x0120 || address == 0x0121 || (address >= 0x0128 && address <= 0x012D)) {
        // Word-only registers: a byte write cannot carry the password.
        peripheralWrite16(address & ~1u, value);
        return;
    }
    mem_[address] = value;
}

void Chip::peripheralWrite16(uint32_t address, uint16_t value) {
    if (profile_.timerA && TimerA::owns(address)) {
        syncAll();
        timer_.write(address, value, seconds());
        updateInterrupts();
        scheduleEvents();
        return;
    }
    if (address == 0x0120) {
        syncAll();
        // A wrong password sets WDTIFG and resets. The early return skips the updates, since
        // applyPuc, now or at the instruction's end, does them.
        if (!watchdog_.write(value, seconds())) {
            ifg1_ |= kWdtIfg;
            requestPuc(ResetCause::WatchdogPassword);
            return;
        }
        updateInterrupts();
        scheduleEvents();
        return;
    }
    if (address >= 0x0128 && address <= 0x012D) {
        noteFlashAccessor();
        // A rejected write means a bad key, and it resets the chip.
        if (!flash_.writeRegister(address, value, seconds())) {
            requestPuc(ResetCause::FlashKey);
            return;
        }
        // Once the write mode is off, every leaky cell reads as erased again.
        if ((flash_.fctl1() & kFctl1Wrt) == 0)
            for (uint32_t cell : leakyCells_)
                mem_[cell] = 0xFF;
        updateInterrupts();
        scheduleEvents();
        return;
    }
    // Other word writes split into two byte writes, low byte first.
    peripheralWrite8(address, static_cast<uint8_t>(value));
    peripheralWrite8(address + 1, static_cast<uint8_t>(value >> 8));
}

void Chip::writeClockRegister(uint32_t address, uint8_t value) {
    // syncAll accounts the time already elapsed at the old clock rates before they change.
    syncAll();
    clocks_.write8(address, value);
    if (clocks_.hasFll() && (address == 0x50 || address == 0x51)) lastFllWrite_ = seconds();
    // mclk_ is kept at 1 Hz at least when the clock module reports 0 Hz.
    mclk_ = clocks_.mclkHz() > 0 ? clocks_.mclkHz() : 1.0;
    if (clocks_.oscillatorFault()) ifg1_ |= kOfIfg;
    updateInterrupts();
    scheduleEvents();
}

void Chip::noteFlashAccessor() {
    // The programmer is the accessor outside a run, during fed instructions and during programmer
    // runs.
    flash_.setAccessByProgrammer(!running_ || feeding_ || programmerRun_);
}

void Chip::writeFlashCell(uint32_t address, uint16_t value, int size) {
    noteFlashAccessor();
    double now = seconds();
    flash_.writeCell(address, value, size, now);
    // While the CPU runs from flash, time jumps to the end of the flash operation, so the program
    // never fetches from busy flash. Nothing happens when the controller reports no end time.
    if (flash_.busy() && running_ && !feeding_ &&
        pages_[(cpu_->pc() & kAddressMask) >> kPageShift] == kFlash) {
        // Code running from flash is held until the flash is ready again.
        double end = flash_.nextEventTime();
        if (end < FlashController::kNever) {
            uint64_t target = cycleAt(end);
            if (target > cycles_) cycles_ = target;
            flash_.complete(end);
        }
    }
    updateInterrupts();
    scheduleEvents();
}

// --- Debugger and factory access -----------------------------------------

void Chip::debugRead(uint32_t address, uint8_t* data, size_t size) {
    // Each byte goes through read8, so reads are counted, visible to the EEM and subject to busy
    // flash.
    for (size_t i = 0; i < size; ++i)
        data[i] = read8(address + static_cast<uint32_t>(i));
}

// Aligned pairs are written as words, and any flash operation completes before the next write. For
// example, 0x1001 with 4 bytes writes a byte at 0x1001, a word at 0x1002 and a byte at 0x1004.
void Chip::debugWrite(uint32_t address, const uint8_t* data, size_t size) {
    size_t i = 0;
    while (i < size) {
        uint32_t a = address + static_cast<uint32_t>(i);
        if ((a & 1) == 0 && i + 1 < size) {
            write16(a, static_cast<uint16_t>(data[i] | (data[i + 1] << 8)));
            if (flash_.busy()) idleUntilFlashReady();
            i += 2;
        } else {
            write8(a, data[i]);
            if (flash_.busy()) idleUntilFlashReady();
            i += 1;
        }
    }
}

uint16_t Chip::peek16(uint32_t address) const {
    address &= kAddressMask & ~1u;
    return load16(address);
}

// Unmapped cells are skipped. The flash then forgets erase state for the range and reapplies stuck
// bits, so stuck bits still shape poked contents.
void Chip::poke(uint32_t address, const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        uint32_t a = (address + static_cast<uint32_t>(i)) & kAddressMask;
        if (pages_[a >> kPageShift] != kUnmapped) mem_[a] = data[i];
    }
    flash_.forgetErase(address & kAddressMask, static_cast<uint32_t>(size));
    flash_.applyStuckBits();
}

namespace {
// A process-wide total shared by every chip; it is atomic so chips on different threads can add to
// it.
std::atomic<uint64_t> processBreaks{0};
}  // namespace

// The open erase run is closed first so it is counted. Lines are printed only when the total
// changed since the last report, and only increases are added to the process total.
uint64_t Chip::reportRuleBreaks() {
    flash_.endEraseRun();
    const uint64_t total = flash_.ruleBreaks().total();
    if (total != reportedBreaks_) {
        for (const std::string& line : flash_.ruleBreakLines())
            std::fprintf(stderr, "Simulated %s: %s\n", profile_.name.c_str(), line.c_str());
        if (total > reportedBreaks_) processBreaks += total - reportedBreaks_;
        reportedBreaks_ = total;
    }
    return total;
}

uint64_t ruleBreaksReported() {
    return processBreaks.load();
}

void Chip::poke16(uint32_t address, uint16_t value) {
    uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    // The address is aligned, so an odd address pokes the word below it.
    poke(address & ~1u, bytes, 2);
}

bool Chip::blowFuse() {
    // This fails on parts without a fuse-blow voltage and on unpowered chips.
    if (profile_.fuseBlowMillivolts == 0 || !powered_) return false;
    fuseBlown_ = true;
    return true;
}

// --- Supply and resets ---------------------------------------------------

void Chip::loseVolatileContents() {
    // Unpowered RAM comes back with a pattern rather than what was left in it.
    uint32_t seed = 0x2545F491u;
    // A fixed seed feeds a linear congruential sequence, and the top byte of each step fills RAM
    // cells only. Every power loss therefore leaves the same pattern.
    for (uint32_t a = 0; a < kMemorySize; ++a) {
        if (pages_[a >> kPageShift] != kRam) continue;
        seed = seed * 1664525u + 1013904223u;
        mem_[a] = static_cast<uint8_t>(seed >> 24);
    }
    std::memset(mem_, 0, 0x200);
}

void Chip::setSupply(uint32_t millivolts) {
    // Below the minimum the chip turns off but still keeps the given voltage, which powerOff had
    // reset to 0.
    if (millivolts < profile_.vccMinMillivolts) {
        powerOff();
        supply_ = millivolts;
        flash_.setSupply(millivolts);
        return;
    }
    supply_ = millivolts;
    powerOn();
}

void Chip::powerOn() {
    // A supply below the minimum is raised to 3000 mV or to the minimum if that is higher. If the
    // chip is already powered, only the flash learns the new voltage.
    if (supply_ < profile_.vccMinMillivolts)
        supply_ = std::max<uint32_t>(3000, profile_.vccMinMillivolts);
    flash_.setSupply(supply_);
    if (powered_) return;
    powered_ = true;
    kinds_ = pages_.data();
    por(ResetCause::PowerOn);
}

void Chip::powerOff() {
    supply_ = 0;
    flash_.setSupply(0);
    if (!powered_) return;
    powered_ = false;
    kinds_ = unpoweredPages_.data();
    // The flash controller is reset before RAM is patterned, so an operation under way is cut off.
    flash_.powerOnReset();  // an operation under way is cut off
    loseVolatileContents();
    // The CPU's registers go with the supply; a power-on reset sets only PC
    // and SR, so the others come back with a pattern too.
    for (int n : {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})
        cpu_->setReg(n, 0xA5A5A5A5u ^ static_cast<uint32_t>(n * 0x1111));
    eem_.reset();
    ie1_ = 0;
    ifg1_ = 0;
    pucPending_ = false;
    // The CPU's cached page pointers are dropped because every page now reads as unmapped.
    cpu_->invalidateDirectPages();
    updateInterrupts();
    scheduleEvents();
}

void Chip::por(ResetCause cause) {
    if (!powered_) return;
    flash_.powerOnReset();
    ifg1_ = 0;
    // On parts with reset flags, IFG1 is set to PORIFG or RSTIFG alone. applyPuc keeps that flag.
    if (profile_.resetFlags) ifg1_ = cause == ResetCause::PowerOn ? kPorIfg : kRstIfg;
    std::memset(mem_, 0, 0x200);
    applyPuc(cause);
}

void Chip::puc(ResetCause cause) {
    if (!powered_) return;
    applyPuc(cause);
}

void Chip::requestPuc(ResetCause cause) {
    // Outside a run the reset applies at once. Inside one, setting nextEvent_ to 0 makes the event
    // check come due immediately.
    if (!running_) {
        applyPuc(cause);
        return;
    }
    // Inside an instruction: the reset takes effect when it ends.
    pucPending_ = true;
    pucCause_ = cause;
    nextEvent_ = 0;
}

void Chip::applyPuc(ResetCause cause) {
    pucPending_ = false;
    // Time is synchronised first so every peripheral resets at the current moment.
    syncTime();
    double now = seconds();
    watchdog_.puc(now);
    timer_.reset(now);
    flash_.puc();
    clocks_.reset();
    mclk_ = clocks_.mclkHz() > 0 ? clocks_.mclkHz() : 1.0;
    ie1_ = 0;
    // Only WDTIFG, PORIFG and RSTIFG survive, and OFIFG is always set.
    ifg1_ = static_cast<uint8_t>((ifg1_ & (kWdtIfg | kPorIfg | kRstIfg)) | kOfIfg);
    lastFllWrite_ = now;
    nextHousekeeping_ = now;
    lastReset_ = cause;
    ++pucCount_;
    updateInterrupts();
    // The CPU resets after interrupts are recomputed so it starts with the reset's pending state.
    cpu_->reset();
    scheduleEvents();
}

void Chip::updateInterrupts() {
    // noteFlashState runs first so busy-flash page changes reach the CPU before anything else.
    noteFlashState();
    uint8_t fctl3 = flash_.fctl3();
    nmiPending_ = ((ifg1_ & kNmiIfg) && (ie1_ & kNmiIe)) || ((ifg1_ & kOfIfg) && (ie1_ & kOfIe)) ||
                  ((fctl3 & kFctl3Accvifg) && (ie1_ & kAccvIe));
    // A watchdog flag is a maskable request only in interval mode.
    maskablePending_ = ((ifg1_ & kWdtIfg) && (ie1_ & kWdtIe) && watchdog_.intervalMode()) ||
                       timer_.interruptCcr0() || timer_.interruptGroup();
}

bool Chip::serviceInterrupt() {
    // An NMI clears NMIIE, OFIE and ACCVIE, so the same source cannot re-enter, then vectors
    // through 0xFFFC.
    if (nmiPending_) {
        ie1_ &= static_cast<uint8_t>(~(kNmiIe | kOfIe | kAccvIe));
        updateInterrupts();
        cycles_ += static_cast<uint64_t>(cpu_->interrupt(0xFFFC));
        return true;
    }
    if (!maskablePending_ || !(cpu_->sr() & kSrGie)) return false;
    // The pending source with the highest vector address goes first.
    uint16_t vector = 0;
    if ((ifg1_ & kWdtIfg) && (ie1_ & kWdtIe) && watchdog_.intervalMode()) vector = 0xFFF4;
    if (timer_.interruptCcr0() && profile_.timerA0Vector > vector) vector = profile_.timerA0Vector;
    if (timer_.interruptGroup() && profile_.timerA1Vector > vector) vector = profile_.timerA1Vector;
    if (vector == 0xFFF4) ifg1_ &= static_cast<uint8_t>(~kWdtIfg);
    if (vector == profile_.timerA0Vector) timer_.clearCcr0Flag();
    updateInterrupts();
    cycles_ += static_cast<uint64_t>(cpu_->interrupt(vector));
    return true;
}

}  // namespace kv::sim

namespace kv::sim {

uint8_t* Chip::directPage(uint32_t pageAddress, bool write) {
    // A null page makes the CPU use the counted calls. That happens with direct access off, on an
    // unpowered chip, or while the EEM must see each cycle.
    if (!directAccess_ || !powered_ || eemActive_) return nullptr;
    pageAddress &= kAddressMask;
    uint32_t first = pageAddress >> kPageShift;
    uint32_t count = kDirectPageSize >> kPageShift;
    bool busy = flash_.busy();
    // Every 64-byte page within kDirectPageSize must qualify. Write pages must be RAM; read pages
    // may also be ROM or idle flash.
    for (uint32_t p = first; p < first + count && p < pages_.size(); ++p) {
        uint8_t kind = pages_[p];
        bool plain =
            write ? kind == kRam : (kind == kRam || kind == kRom || (kind == kFlash && !busy));
        if (!plain) return nullptr;
    }
    return mem_ + pageAddress;
}

void Chip::setDirectAccess(bool on) {
    directAccess_ = on;
    cpu_->invalidateDirectPages();
}

// Flash pages are invalidated only when busy changes. The ranges are end-exclusive, hence end + 1.
void Chip::noteFlashState() {
    bool busy = flash_.busy();
    if (busy == flashWasBusy_) return;
    flashWasBusy_ = busy;
    // Flash pages change between plain memory and busy memory.
    if (profile_.infoEnd != 0)
        cpu_->invalidateDirectPages(profile_.infoStart, profile_.infoEnd + 1u);
    if (profile_.mainEnd != 0)
        cpu_->invalidateDirectPages(profile_.mainStart, profile_.mainEnd + 1);
}

}  // namespace kv::sim
