// A watchdog hold written through the exports, as a debugger writes it, is
// the watchdog the CPU runs with: on a 1xx, a 2xx and a 4xx part the write
// reads back as the chip shows it, a single step keeps it, and a program that
// runs longer than the watchdog's 32768-cycle interval is not reset by it.
#include "sim_identify_fixture.h"

namespace {

// The states Nandrel_State reports.
enum : int32_t { kStopped = 0, kRunning = 1, kStepDone = 2, kBreakpointHit = 3 };
constexpr uint32_t kIfg1 = 0x0002;
constexpr uint8_t kWatchdogFlag = 0x01;
// 0200 mov #12000,r4; 0204 dec r4; 0206 jnz 0204; 0208 jmp $: 36000 cycles
// before it reaches 0208.
constexpr uint8_t kCountDown[] = {0x34, 0x40, 0xE0, 0x2E, 0x14, 0x83, 0xFE, 0x23, 0xFF, 0x3F};
constexpr uint32_t kStart = 0x0200;
constexpr uint32_t kEnd = 0x0208;

class WatchdogHold : public SimIdentifyTest {
  protected:
    int32_t pollState(bool stop) {
        int32_t s = -1;
        EXPECT_EQ(Nandrel_State(target, &s, stop ? 1 : 0, nullptr), 1) << errorText();
        return s;
    }
    uint32_t pc() {
        uint32_t v = 0;
        EXPECT_EQ(Nandrel_ReadRegister(target, 0, &v), 1) << errorText();
        return v;
    }
    void fromTheStart() { ASSERT_EQ(Nandrel_WriteRegister(target, 0, kStart), 1) << errorText(); }
};

TEST_F(WatchdogHold, TheHoldTheUserWroteIsTheOneTheCpuRunsWith) {
    for (const char* chip : {"MSP430F149", "MSP430F2274", "MSP430FG4619"}) {
        SCOPED_TRACE(chip);
        start(chip);
        identify();
        ASSERT_EQ(Nandrel_WriteMemory(target, kStart, kCountDown, sizeof kCountDown), 1)
            << errorText();
        // The flag of the watchdog resets the chip went through since power-up.
        const uint8_t clear = 0;
        ASSERT_EQ(Nandrel_WriteMemory(target, kIfg1, &clear, 1), 1) << errorText();
        const uint8_t hold[2] = {0x80, 0x5A};
        ASSERT_EQ(Nandrel_WriteMemory(target, 0x0120, hold, 2), 1) << errorText();
        // The read-back compares what the chip shows: the password reads 0x69.
        EXPECT_EQ(Nandrel_VerifyMem(target, 0x0120, 2, hold), 1) << errorText();
        uint8_t shown[2] = {};
        ASSERT_EQ(Nandrel_ReadMemory(target, 0x0120, shown, 2), 1) << errorText();
        EXPECT_EQ(shown[0], 0x80);
        EXPECT_EQ(shown[1], 0x69);

        // A step gives the chip the hold, and the stop takes it back from there.
        fromTheStart();
        ASSERT_EQ(Nandrel_Run(target, NANDREL_RUN_SINGLE_STEP, 0), 1) << errorText();
        EXPECT_EQ(pollState(false), kStepDone);
        ASSERT_EQ(Nandrel_ReadMemory(target, 0x0120, shown, 1), 1) << errorText();
        EXPECT_EQ(shown[0], 0x80) << "the step lost the hold";

        // A run to the end of the count, past the watchdog's interval.
        fromTheStart();
        ASSERT_EQ(Nandrel_Breakpoint(target, 0, kEnd), 1) << errorText();
        ASSERT_EQ(Nandrel_Run(target, NANDREL_RUN_TO_BREAKPOINT, 0), 1) << errorText();
        int32_t s = kRunning;
        for (int poll = 0; poll < 40 && s == kRunning; ++poll) {
            manual.advance(10);
            s = pollState(false);
        }
        EXPECT_EQ(s, kBreakpointHit);
        EXPECT_EQ(pc(), kEnd);
        EXPECT_EQ(pod->chip()->read8(kIfg1) & kWatchdogFlag, 0) << "the watchdog fired";

        // A free run kept where the program keeps it (its jmp $) for 600 ms.
        ASSERT_EQ(Nandrel_Run(target, NANDREL_RUN_FREE, 0), 1) << errorText();
        for (int poll = 0; poll < 60; ++poll) {
            manual.advance(10);
            EXPECT_EQ(pollState(false), kRunning);
        }
        EXPECT_EQ(pollState(true), kStopped);
        EXPECT_EQ(pc(), kEnd);
        EXPECT_EQ(pod->chip()->read8(kIfg1) & kWatchdogFlag, 0) << "the watchdog fired";
        Nandrel_CloseModule();
        backend->unplug(pod->description());
    }
}

}  // namespace
