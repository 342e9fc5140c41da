/*
 * Tracks the 32 vector-table bytes at kStart with one known bit per byte in known_. Give and
 * Erased set all bits, and Written copies the bytes it covers and sets their bits. Lost clears the
 * bits of its range, and SwitchedOff clears all of them unless the password was given by the user.
 * ToSend gives the kept bytes only when every bit is set, and otherwise 32 bytes of 0xFF.
 */
#include "kept_password.h"

#include <algorithm>

namespace kv {

namespace {

const KeptPassword::Bytes& ErasedPassword() {
    // Built once on first use and shared by the constructor, Erased and ToSend.
    static const KeptPassword::Bytes erased = [] {
        KeptPassword::Bytes bytes;
        bytes.fill(0xFF);
        return bytes;
    }();
    return erased;
}

}  // namespace

// Starts with erased bytes but no known bits, so ToSend gives the erased password until the bytes
// are told.
KeptPassword::KeptPassword() : bytes_(ErasedPassword()) {}

std::uint32_t KeptPassword::Covered(std::uint32_t address, std::uint32_t count) {
    // 64-bit bounds keep address + count from wrapping. For example, address 0xFFF0 with count
    // 0x20 clips to [0xFFF0, 0x10000), which gives bits 16 to 31.
    const std::uint64_t begin = std::max<std::uint64_t>(address, kStart);
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{address} + count, kStart + kSize);
    if (begin >= end) return 0;
    std::uint32_t bits = 0;
    for (std::uint64_t a = begin; a < end; ++a)
        bits |= 1u << (a - kStart);
    return bits;
}

void KeptPassword::Give(const Bytes& bytes) {
    bytes_ = bytes;
    known_ = kAllKnown;
    given_ = true;
}

void KeptPassword::Erased() {
    bytes_ = ErasedPassword();
    known_ = kAllKnown;
    given_ = false;
}

void KeptPassword::Written(const std::uint8_t* data, std::uint32_t address, std::uint32_t count) {
    const std::uint32_t bits = Covered(address, count);
    if (bits == 0) return;
    for (std::uint32_t i = 0; i < kSize; ++i)
        if (bits & (1u << i)) bytes_[i] = data[kStart + i - address];
    known_ |= bits;
    // Written bytes are no longer the user's password, so SwitchedOff will forget them.
    given_ = false;
}

void KeptPassword::Lost(std::uint32_t address, std::uint32_t count) {
    known_ &= ~Covered(address, count);
}

void KeptPassword::SwitchedOff() {
    if (!given_) known_ = 0;
}

const KeptPassword::Bytes& KeptPassword::ToSend() const {
    return IsKnown() ? bytes_ : ErasedPassword();
}

}  // namespace kv
