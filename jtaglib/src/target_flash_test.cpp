// The flash test setting: instructions fed into a held CPU that write the
// flash controller's test registers.
#include "error_table.h"
#include "target_jtag.h"

namespace nandrel {

namespace {

constexpr uint16_t kMovImmediateToAbsolute = 0x40B2;
constexpr uint16_t kJumpToItself = 0x3FFF;
constexpr int kLoadRounds = 10;

// The operand words of one fed instruction: value is its immediate source and address its absolute
// destination.
struct TestEntry {
    uint16_t value;
    uint16_t address;
};

// kListA and kListB differ only in their fifth and sixth entries; mode 1 feeds kListA, modes 0 and
// 2 feed kListB.
constexpr TestEntry kListA[8] = {{0xA580, 0x012C}, {0xA50C, 0x012E}, {0xA504, 0x012E},
                                 {0xA516, 0x012E}, {0xA506, 0x012E}, {0xA50E, 0x012E},
                                 {0xA516, 0x012E}, {0xA504, 0x012E}};
constexpr TestEntry kListB[8] = {{0xA580, 0x012C}, {0xA50C, 0x012E}, {0xA504, 0x012E},
                                 {0xA516, 0x012E}, {0xA507, 0x012E}, {0xA50F, 0x012E},
                                 {0xA516, 0x012E}, {0xA504, 0x012E}};

}  // namespace

int32_t CTargetJTAG::FlashTestSetting(uint32_t mode) {
    auto lock = LockPort();
    if (!protocol_) {
        Fail("NULL interface");
        return SetError(kErrInitialize);
    }
    // Only modes 0 to 2 are accepted, and only on a device whose flash has the test setting;
    // either check failing gives a parameter error before the CPU is touched.
    if (!FlashDeviceFor(selectedDevice_, deviceClass_).flashTest || mode >= 3)
        return SetError(kErrParameter);
    if (!run_.Reset(kResetPuc, false, false)) return 0;
    CTargetProtocolJTAG& p = *protocol_;
    if (!p.CycleStart()) return PodError(kErrParameter);
    for (const TestEntry& entry : mode == 1 ? kListA : kListB) {
        if (!p.ExecuteInstruction3(kMovImmediateToAbsolute, entry.value, entry.address))
            return PodError(kErrParameter);
        if (mode == 0) {
            if (!p.ClockToInstructionLoad(10)) return PodError(kErrParameter);
            continue;
        }
        // Modes 1 and 2 clock TCLK low then high until the CPU reports an instruction load, at
        // most kLoadRounds times; a failed query counts as not there yet, and running out of
        // rounds is no error.
        for (int round = 0; round < kLoadRounds; ++round) {
            bool atLoad = false;
            if (p.IsAtInstructionLoad(&atLoad) && atLoad) break;
            if (!p.SetTCLK(0) || !p.SetTCLK(1)) return PodError(kErrParameter);
        }
    }
    if (!p.SetInstruction(kJumpToItself) || !p.CycleEnd()) return PodError(kErrParameter);
    return ClearError();
}

}  // namespace nandrel
