// The CPU context a target keeps while its CPU is held: the copy of the
// registers, the watchdog the program runs with, the clock registers of the
// classes that keep them, and the EEM registers a single step borrows.
// The register exports read and write the copy here.
//
// Operations return 1 on success or 0 with the target's error number set;
// the steps (Save, Restore, ...) return false with the pod's text as the
// target's detail.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace nandrel {

class CTargetJTAG;

class CCpuContext {
  public:
    explicit CCpuContext(CTargetJTAG& target) : t_(target) {}
    CCpuContext(const CCpuContext&) = delete;
    CCpuContext& operator=(const CCpuContext&) = delete;

    // --- The register exports.
    int32_t ReadRegister(int32_t number, uint32_t* value);
    int32_t WriteRegister(int32_t number, uint32_t value);
    int32_t ReadRegisters(uint32_t* registers, int32_t mask);
    int32_t WriteRegisters(const uint32_t* registers, int32_t mask);

    // --- Steps of reset and run control.
    // Reads the watchdog into the saved value and holds it.
    bool HoldWatchdog();
    // Reads the CPU's registers into the copy and holds the watchdog.
    bool Save();
    // Writes the copy, the watchdog and the clock registers back to the CPU.
    bool Restore();
    bool SaveEemRegisters();
    bool RestoreEemRegisters();
    // A newly selected device has no clock registers saved yet.
    void ForgetClock() { clockSaved_ = false; }

    // The register as the copy last took it from the CPU (or was written).
    uint32_t registerCopy(int n) const { return registers_[static_cast<std::size_t>(n) & 15]; }
    uint16_t savedWatchdog() const { return savedWatchdog_; }

  private:
    bool SaveClockRegisters();
    bool RestoreClockRegisters();

    CTargetJTAG& t_;
    std::array<uint32_t, 16> registers_{};
    uint16_t savedWatchdog_ = 0;
    bool watchdogSaved_ = false;
    bool clockSaved_ = false;
    std::array<uint8_t, 5> savedClock_{};
    std::array<uint32_t, 5> savedEem_{};
};

}  // namespace nandrel
