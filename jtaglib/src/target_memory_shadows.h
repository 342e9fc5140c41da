// The registers the library never writes to the chip, kept as shadows that
// memory reads show in their place (the watchdog control is the CPU
// context's).
#pragma once

#include <array>
#include <cstdint>

namespace nandrel {

struct MemoryShadows {
    // The byte at 0x0048 and the bytes at 0x01B0-0x01B3.
    uint8_t shadow48 = 0;
    std::array<uint8_t, 4> converterShadow{};
};

}  // namespace nandrel
