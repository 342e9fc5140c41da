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

// The watchdog control register: written with the password 0x5A in its high
// byte, read back with 0x69 there; bit 7 holds the watchdog.
inline constexpr uint32_t kWatchdogControl = 0x0120;
inline constexpr uint16_t kWatchdogPassword = 0x5A00;
inline constexpr uint16_t kWatchdogHold = 0x0080;
inline constexpr uint8_t kWatchdogPasswordByte = 0x5A;
inline constexpr uint8_t kWatchdogReadHighByte = 0x69;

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
    // Holds the chip's watchdog while the library has the CPU; the value the
    // program runs with stays as it was.
    bool HoldWatchdog(uint16_t* chipValue = nullptr);
    // Holds it and takes the chip's value as the one the program runs with
    // (a stop, a reset).
    bool TakeWatchdog();
    // The user wrote the watchdog control's low byte: the next run or step
    // gives the chip this value.
    void WatchdogWritten(uint8_t value);
    // The low byte of the watchdog control as a read shows it: the value the
    // program runs with, not the library's hold.
    uint8_t watchdogShown() const { return static_cast<uint8_t>(savedWatchdog_); }
    // Compares the bytes of `expected` (for `address` on) that fall on the
    // watchdog control with what a read shows there, a written password with
    // what the chip reads back for it; 0 or the error number.
    int32_t VerifyWatchdog(uint32_t address, uint32_t count, const uint8_t* expected);
    // Reads the CPU's registers into the copy and takes the watchdog.
    bool Save();
    // Writes the copy, the watchdog and the clock registers back to the CPU.
    bool Restore();
    bool SaveEemRegisters();
    bool RestoreEemRegisters();
    // A newly selected device has no clock registers saved yet.
    void ForgetClock() { clockSaved_ = false; }

    // The register as the copy last took it from the CPU (or was written).
    uint32_t registerCopy(int n) const { return registers_[static_cast<std::size_t>(n) & 15]; }
    // The watchdog control value the program runs with.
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
