// Saving a chip to a file and loading it back: memory contents, peripheral
// registers, CPU registers, fuses, erase counts, stuck bits and the flash
// rules broken.
//
// File layout (little-endian): "KVCHIP" and a 16-bit version, then the fields
// below in order, then a 32-bit sum of every byte before it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "kelvane/platform/write_all.h"
#include "kelvane/sim/chip.h"

namespace kv::sim {

namespace {

constexpr char kMagic[6] = {'K', 'V', 'C', 'H', 'I', 'P'};
// load refuses any file whose version differs from this one.
constexpr uint16_t kVersion = 1;

// Appends the raw in-memory bytes of each value, so the layout follows the host's byte order and
// type sizes. Text is a 16-bit length followed by the characters.
class Writer {
  public:
    void bytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        out.insert(out.end(), p, p + size);
    }
    template <typename T>
    void value(T v) {
        bytes(&v, sizeof v);
    }
    void text(const std::string& s) {
        value(static_cast<uint16_t>(s.size()));
        bytes(s.data(), s.size());
    }
    std::vector<uint8_t> out;
};

// Reads only below end_, which excludes the trailing sum. A read that does not fit returns false
// without moving pos_, and the size check is written as a subtraction so it cannot overflow.
class Reader {
  public:
    Reader(const std::vector<uint8_t>& data, size_t end) : data_(data), end_(end) {}
    bool bytes(void* out, size_t size) {
        if (size > end_ - pos_) return false;
        std::memcpy(out, data_.data() + pos_, size);
        pos_ += size;
        return true;
    }
    template <typename T>
    bool value(T* v) {
        return bytes(v, sizeof *v);
    }
    bool text(std::string* s) {
        uint16_t size = 0;
        // The length is checked against the bytes left before any characters are copied.
        if (!value(&size) || size > end_ - pos_) return false;
        s->assign(reinterpret_cast<const char*>(data_.data() + pos_), size);
        pos_ += size;
        return true;
    }
    // load uses this to tell whether the optional trailing sections are present.
    bool atEnd() const { return pos_ == end_; }

  private:
    const std::vector<uint8_t>& data_;
    size_t end_;
    size_t pos_ = 0;
};

// A plain byte sum modulo 2^32; for example, the bytes 1, 2 and 255 give 258. It catches damaged
// bytes but not bytes that have swapped places.
uint32_t byteSum(const std::vector<uint8_t>& data, size_t size) {
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += data[i];
    return sum;
}

// Writes the file as a whole or not at all: into a temporary file beside it,
// then renamed over it, so that a run killed while saving leaves the previous
// file. Not flushed to the disk: a killed process loses nothing by that once
// the rename is done (a power loss of the host is not modelled), and a chip
// saved after every write that changed it stays cheap.
bool writeWhole(const std::string& path, const std::vector<uint8_t>& data, std::string* error) {
    std::string temporary = path + ".XXXXXX";
    // mkstemp replaces the XXXXXX with a unique name in the same directory, so the rename stays
    // within one file system.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        if (error) *error = "Cannot create chip file " + path;
        return false;
    }
    const bool written = kv::WriteAll(fd, data.data(), data.size());
    // The close result is checked as well as the write, since a write error can show up only at
    // close. On any failure the temporary file is removed.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        if (error) *error = "Cannot write chip file " + path;
        return false;
    }
    return true;
}

}  // namespace

// Builds the whole image in memory first and then writes it in one go.
bool Chip::save(const std::string& path, std::string* error) const {
    return writeState(path, stateBytes(), error);
}

bool Chip::writeState(const std::string& path, const std::vector<uint8_t>& bytes,
                      std::string* error) {
    return writeWhole(path, bytes, error);
}

// The field order here must match load exactly, field for field; the trailing sections are
// appended last so that shorter files still load.
std::vector<uint8_t> Chip::stateBytes() const {
    Writer w;
    // Room for the mapped memory and the fields around it, taken at once.
    size_t mapped = 0;
    for (uint8_t kind : pages_)
        mapped += kind == kUnmapped ? 0 : 1;
    // Reserves one page's worth of bytes for each mapped page, plus 4096 for the other fields.
    w.out.reserve((mapped << kPageShift) + 4096);
    w.bytes(kMagic, sizeof kMagic);
    w.value(kVersion);
    // load refuses a file whose profile name differs from the loading chip's.
    w.text(profile_.name);
    w.value(static_cast<uint8_t>(powered_));
    w.value(supply_);
    w.value(static_cast<uint8_t>(fuseBlown_));
    w.value(configFuses_);
    w.value(ie1_);
    w.value(ifg1_);
    w.value(flash_.fctl1());
    w.value(flash_.fctl2());
    w.value(flash_.fctl3());
    w.bytes(clocks_.registers().data(), clocks_.registers().size());
    // What makes this part itself: DCO spread and faults, crystals, flash timing checks.
    w.value(clocks_.scale());
    w.value(clocks_.dcoMinHz());
    w.value(clocks_.dcoMaxHz());
    w.value(clocks_.lfxt1Hz());
    w.value(clocks_.xt2Hz());
    w.value(static_cast<uint8_t>(flash_.strict()));
    // Counters as they stand now, not as of their last update.
    Watchdog watchdog = watchdog_;
    watchdog.sync(seconds(), watchdogSourceHz());
    TimerA timer = timer_;
    timer.sync(seconds(), timerSourceHz());
    w.value(watchdog.control());
    w.value(watchdog.counter());
    for (uint16_t v : timer.state())
        w.value(v);
    // load rebuilds the sync point from these cycle, instruction and time values.
    w.value(cycles_);
    w.value(instructions_);
    w.value(seconds());
    for (int n = 0; n < 16; ++n)
        w.value(cpu_->reg(n));
    // Each list is written as a 32-bit count followed by its entries.
    w.value(static_cast<uint32_t>(flash_.eraseCounts().size()));
    for (auto [segment, count] : flash_.eraseCounts()) {
        w.value(segment);
        w.value(count);
    }
    w.value(static_cast<uint32_t>(flash_.stuckBits().size()));
    for (const StuckBit& s : flash_.stuckBits()) {
        w.value(s.address);
        w.value(s.bit);
        w.value(static_cast<uint8_t>(s.value));
    }
    // Mapped memory as runs of consecutive mapped pages.
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    for (uint32_t page = 0; page < pages_.size(); ++page) {
        if (pages_[page] == kUnmapped) continue;
        uint32_t start = page << kPageShift;
        if (!runs.empty() && runs.back().first + runs.back().second == start) {
            runs.back().second += 1u << kPageShift;
        } else {
            runs.emplace_back(start, 1u << kPageShift);
        }
    }
    w.value(static_cast<uint32_t>(runs.size()));
    for (auto [start, size] : runs) {
        w.value(start);
        w.value(size);
        w.bytes(mem_ + start, size);
    }
    // The program time of the rows since their erase (a trailing section that
    // older files do not have).
    w.value(static_cast<uint32_t>(flash_.rowProgramTimes().size()));
    for (auto [row, time] : flash_.rowProgramTimes()) {
        w.value(row);
        w.value(time);
    }
    // The flash rules broken so far and the erase history that decides the
    // next break (a second trailing section).
    const FlashRuleBreaks& counts = flash_.ruleBreaks();
    const FlashRuleBreaks& addresses = flash_.lastBreakAddresses();
    // Both records are written with the same fields in the same order: the counts first, then the
    // addresses.
    for (const FlashRuleBreaks* b : {&counts, &addresses}) {
        w.value(b->clock);
        w.value(b->programTime);
        w.value(b->massErase);
        w.value(b->blockRow);
        w.value(b->eraseTime);
    }
    w.value(static_cast<uint8_t>(flash_.eraseRunOpen()));
    w.value(static_cast<uint32_t>(flash_.eraseTimes().size()));
    for (auto [segment, time] : flash_.eraseTimes()) {
        w.value(segment);
        w.value(time);
    }
    w.value(static_cast<uint32_t>(flash_.fullyErasedSegments().size()));
    for (uint32_t segment : flash_.fullyErasedSegments())
        w.value(segment);
    // The supply and access rules broken (a third trailing section).
    for (const FlashRuleBreaks* b : {&counts, &addresses}) {
        w.value(b->supply);
        w.value(b->access);
    }
    // The sum covers every byte written before it, the magic included.
    w.value(byteSum(w.out, w.out.size()));
    return std::move(w.out);
}

// Everything is parsed into locals and checked first; the chip changes only after the final check
// passes, so a failed load leaves it as it was.
bool Chip::load(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        return false;
    };
    std::vector<uint8_t> data;
    {
        std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
        if (!file) return fail("Cannot open chip file " + path);
        uint8_t buffer[65536];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
            data.insert(data.end(), buffer, buffer + got);
    }
    // The file must hold at least the magic, the version and the sum, and the sum is checked
    // before any field is parsed.
    if (data.size() < sizeof kMagic + 2 + 4 || std::memcmp(data.data(), kMagic, sizeof kMagic) != 0)
        return fail("Not a chip file: " + path);
    uint32_t storedSum = 0;
    std::memcpy(&storedSum, data.data() + data.size() - 4, 4);
    if (storedSum != byteSum(data, data.size() - 4)) return fail("Chip file is damaged: " + path);

    Reader r(data, data.size() - 4);
    char magic[6];
    uint16_t version = 0;
    // The magic was compared already; it is read here only to step past it.
    r.bytes(magic, sizeof magic);
    r.value(&version);
    if (version != kVersion)
        return fail("Unsupported chip file version " + std::to_string(version));
    std::string name;
    if (!r.text(&name)) return fail("Chip file is damaged: " + path);
    if (name != profile_.name)
        return fail("Chip file is for " + name + ", not for " + profile_.name);

    uint32_t supply = 0;
    uint8_t powered = 0, blown = 0, fuses = 0, ie1 = 0, ifg1 = 0, f1 = 0, f2 = 0, f3 = 0, wdt = 0;
    std::array<uint8_t, 8> clockRegs{};
    double wdtCount = 0, secs = 0;
    uint64_t cycles = 0, instructions = 0;
    uint32_t regs[16] = {};
    // Each && stops at the first failed read, so once ok is false no later reads happen.
    bool ok = r.value(&powered) && r.value(&supply) && r.value(&blown) && r.value(&fuses) &&
              r.value(&ie1) && r.value(&ifg1) && r.value(&f1) && r.value(&f2) && r.value(&f3) &&
              r.bytes(clockRegs.data(), clockRegs.size());
    double scale = 1, dcoMin = 0, dcoMax = 0, lfxt1 = 0, xt2 = 0;
    uint8_t strict = 0;
    ok = ok && r.value(&scale) && r.value(&dcoMin) && r.value(&dcoMax) && r.value(&lfxt1) &&
         r.value(&xt2) && r.value(&strict) && scale > 0;
    ok = ok && r.value(&wdt) && r.value(&wdtCount);
    std::array<uint16_t, 8> timer{};
    for (uint16_t& v : timer)
        ok = ok && r.value(&v);
    ok = ok && r.value(&cycles) && r.value(&instructions) && r.value(&secs);
    for (uint32_t& reg : regs)
        ok = ok && r.value(&reg);
    std::map<uint32_t, uint32_t> counts;
    uint32_t n = 0;
    ok = ok && r.value(&n);
    // A failed entry may still be inserted, but ok is then false and the whole load fails. For a
    // repeated segment, the last entry wins.
    for (uint32_t i = 0; ok && i < n; ++i) {
        uint32_t segment = 0, count = 0;
        ok = r.value(&segment) && r.value(&count);
        counts[segment] = count;
    }
    std::vector<StuckBit> stuck;
    ok = ok && r.value(&n);
    for (uint32_t i = 0; ok && i < n; ++i) {
        StuckBit s;
        uint8_t value = 0;
        ok = r.value(&s.address) && r.value(&s.bit) && r.value(&value);
        s.value = value != 0;
        stuck.push_back(s);
    }
    // Memory runs are checked against this chip's map before anything is changed.
    struct Run {
        uint32_t start;
        uint32_t size;
        std::vector<uint8_t> bytes;
    };
    std::vector<Run> runs;
    ok = ok && r.value(&n);
    for (uint32_t i = 0; ok && i < n; ++i) {
        Run run{};
        // Bounds are checked by subtraction so that start plus size cannot overflow. Every page of
        // the run must be mapped on this chip.
        ok = r.value(&run.start) && r.value(&run.size) && run.size <= kMemorySize &&
             run.start <= kMemorySize - run.size;
        if (!ok) break;
        run.bytes.resize(run.size);
        ok = r.bytes(run.bytes.data(), run.size);
        for (uint32_t a = run.start; ok && a < run.start + run.size; a += 1u << kPageShift)
            ok = pages_[a >> kPageShift] != kUnmapped;
        runs.push_back(std::move(run));
    }
    std::map<uint32_t, double> rowTimes;
    // Each trailing section is optional, but only in order: a file may end after the memory runs,
    // after the first section or after the second. Missing sections leave empty maps and default
    // break records.
    if (ok && !r.atEnd()) {
        ok = r.value(&n);
        for (uint32_t i = 0; ok && i < n; ++i) {
            uint32_t row = 0;
            double time = 0;
            ok = r.value(&row) && r.value(&time);
            rowTimes[row] = time;
        }
    }
    FlashRuleBreaks breakCounts;
    FlashRuleBreaks addresses;
    uint8_t runOpen = 0;
    std::map<uint32_t, double> eraseTimes;
    std::set<uint32_t> fullyErased;
    if (ok && !r.atEnd()) {
        for (FlashRuleBreaks* b : {&breakCounts, &addresses})
            ok = ok && r.value(&b->clock) && r.value(&b->programTime) && r.value(&b->massErase) &&
                 r.value(&b->blockRow) && r.value(&b->eraseTime);
        ok = ok && r.value(&runOpen) && r.value(&n);
        for (uint32_t i = 0; ok && i < n; ++i) {
            uint32_t segment = 0;
            double time = 0;
            ok = r.value(&segment) && r.value(&time);
            eraseTimes[segment] = time;
        }
        ok = ok && r.value(&n);
        for (uint32_t i = 0; ok && i < n; ++i) {
            uint32_t segment = 0;
            ok = r.value(&segment);
            fullyErased.insert(segment);
        }
    }
    if (ok && !r.atEnd()) {
        for (FlashRuleBreaks* b : {&breakCounts, &addresses})
            ok = ok && r.value(&b->supply) && r.value(&b->access);
    }
    // Bytes left over after the last known section also count as damage.
    if (!ok || !r.atEnd()) return fail("Chip file is damaged: " + path);

    for (const Run& run : runs)
        std::memcpy(mem_ + run.start, run.bytes.data(), run.size);
    powered_ = powered != 0;
    supply_ = supply;
    flash_.setSupply(supply);
    // The page kind table is chosen by the power state, and the CPU's direct pages are dropped so
    // none from the old map remain.
    kinds_ = powered_ ? pages_.data() : unpoweredPages_.data();
    cpu_->invalidateDirectPages();
    fuseBlown_ = blown != 0;
    configFuses_ = fuses;
    ie1_ = ie1;
    ifg1_ = ifg1;
    cycles_ = cycles;
    instructions_ = instructions;
    // With the sync point set to the saved time and cycle, seconds() carries on from the saved
    // moment.
    syncCycles_ = cycles;
    syncSeconds_ = secs;
    clocks_.setScale(scale);
    clocks_.setDcoLimits(dcoMin, dcoMax);
    clocks_.setCrystals(lfxt1, xt2);
    clocks_.setRegisters(clockRegs);
    flash_.setStrict(strict != 0);
    // mclk_ is set only after the scale, limits, crystals and registers are all in, and is floored
    // at 1 Hz.
    mclk_ = clocks_.mclkHz() > 0 ? clocks_.mclkHz() : 1.0;
    flash_.setRegisters(f1, f2, f3);
    flash_.setEraseCounts(std::move(counts));
    flash_.setRowProgramTimes(std::move(rowTimes));
    flash_.setRuleBreaks(breakCounts, addresses);
    flash_.setEraseHistory(std::move(eraseTimes), std::move(fullyErased), runOpen != 0);
    reportedBreaks_ = breakCounts.total();
    // The saved stuck bits replace the current ones rather than being added to them.
    flash_.clearStuckBits();
    for (const StuckBit& s : stuck)
        flash_.addStuckBit(s);
    watchdog_.restore(wdt, wdtCount, secs);
    timer_.restore(timer, secs);
    for (int i = 0; i < 16; ++i)
        cpu_->setReg(i, regs[i]);
    // Any pending reset or forced fault is dropped. Housekeeping falls due at once, but the FLL
    // waits one period from the saved time before it moves.
    pucPending_ = false;
    watchdogFaultAt_ = kNoEvent;
    lastFllWrite_ = secs;
    nextHousekeeping_ = secs;
    updateInterrupts();
    scheduleEvents();
    return true;
}

}  // namespace kv::sim
