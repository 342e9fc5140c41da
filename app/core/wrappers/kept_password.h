// The bootstrap loader's password as the program knows it: the chip's vector
// table (0xFFE0-0xFFFF), byte by byte known or not, and whether the user gave
// it. A password the program worked out itself (from its own erase and
// writes) holds only while the target stays switched on: once it is off, the
// board may have been changed.
#pragma once

#include <array>
#include <cstdint>

namespace kv {

class KeptPassword {
  public:
    static constexpr std::uint32_t kStart = 0xFFE0;
    static constexpr std::uint32_t kSize = 32;
    // The main-memory segment (512 bytes) that holds the vector table.
    static constexpr std::uint32_t kSegmentStart = 0xFE00;
    using Bytes = std::array<std::uint8_t, kSize>;

    KeptPassword();

    // The user's password: known, and kept when the target is switched off.
    void Give(const Bytes& bytes);
    // The vector table is erased: 32 bytes of 0xFF.
    void Erased();
    // Bytes written and read back: those of the vector table are the chip's now.
    void Written(const std::uint8_t* data, std::uint32_t address, std::uint32_t count);
    // The vector table's bytes in [address, address + count) may have changed
    // in a way the program cannot tell (a failed write or erase).
    void Lost(std::uint32_t address, std::uint32_t count);
    // The target was switched off: a password the user did not give is forgotten.
    void SwitchedOff();

    bool IsKnown() const { return known_ == kAllKnown; }
    // What a resend sends: the kept bytes when all are known, else the erased
    // chip's password.
    const Bytes& ToSend() const;

  private:
    static constexpr std::uint32_t kAllKnown = 0xFFFFFFFFu;
    // The bits of the vector table's bytes in [address, address + count).
    static std::uint32_t Covered(std::uint32_t address, std::uint32_t count);

    Bytes bytes_;
    std::uint32_t known_ = 0;  // bit i: the byte at kStart + i
    bool given_ = false;
};

}  // namespace kv
