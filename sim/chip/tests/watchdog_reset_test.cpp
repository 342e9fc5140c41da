/*
 * Tests the simulated MSP430 chip's watchdog, its reset kinds and its supply switching, all
 * through the Chip object. Each test builds a chip from a named profile and powers it up. It then
 * writes registers at fixed addresses and passes time with idle(). It checks the PUC count, the
 * last reset cause and the IFG1 flags. The 0x0120 register takes 16-bit writes whose high byte is
 * 0x5A, and reads back with 0x69 as its high byte.
 */
#include <gtest/gtest.h>

#include "chip_fixture.h"

namespace kv::sim::test {
namespace {

// Powers on without holding the watchdog, unlike poweredChip(), so the watchdog counts from
// start-up.
std::unique_ptr<Chip> runningWatchdogChip() {
    auto chip = std::make_unique<Chip>(*findProfile("MSP430F149"));
    chip->powerOn();
    return chip;
}

TEST(Watchdog, PasswordOnWriteAndOnRead) {
    auto chip = runningWatchdogChip();
    EXPECT_EQ(chip->read16(0x0120), 0x6900);
    EXPECT_EQ(chip->read8(0x0121), 0x69);
    chip->write16(0x0120, 0x5A88);  // hold, counter clear (reads as 0)
    // The hold bit stays set while the counter-clear bit reads back as 0, so 0x88 written shows as
    // 0x80.
    EXPECT_EQ(chip->read16(0x0120), 0x6980);
    uint64_t pucs = chip->pucCount();
    chip->write16(0x0120, 0x6980);  // the read password is not the write password
    EXPECT_EQ(chip->pucCount(), pucs + 1);
    EXPECT_EQ(chip->lastResetCause(), ResetCause::WatchdogPassword);
    EXPECT_TRUE(chip->ifg1() & kWdtIfg);
    // The PUC undid the hold.
    EXPECT_EQ(chip->read16(0x0120), 0x6900);
    chip->write8(0x0120, 0x80);  // a byte write has no password
    EXPECT_EQ(chip->pucCount(), pucs + 2);
}

TEST(Watchdog, TimeoutCausesPucUnlessHeld) {
    auto chip = runningWatchdogChip();
    double smclk = chip->clocks().smclkHz();
    uint64_t pucs = chip->pucCount();
    // Timeout in MCLK cycles: 32768 SMCLK ticks scaled by MCLK/SMCLK. With both clocks equal, that
    // is 32768 cycles.
    uint64_t timeout = static_cast<uint64_t>(32768 * chip->clocks().mclkHz() / smclk);
    // Stops 100 cycles short of the timeout. The next 200 cycles cross it.
    chip->idle(timeout - 100);
    EXPECT_EQ(chip->pucCount(), pucs);
    chip->idle(200);
    EXPECT_EQ(chip->pucCount(), pucs + 1);
    EXPECT_EQ(chip->lastResetCause(), ResetCause::WatchdogTimeout);
    EXPECT_TRUE(chip->ifg1() & kWdtIfg);

    // Holding the watchdog keeps ten whole timeouts quiet.
    chip->write16(0x0120, 0x5A80);
    chip->idle(10 * timeout);
    EXPECT_EQ(chip->pucCount(), pucs + 1);

    // Clearing the counter in time keeps a running watchdog quiet.
    chip->write16(0x0120, 0x5A08);
    // Each clear comes after half a timeout, so the counter never reaches its limit.
    for (int i = 0; i < 10; ++i) {
        chip->idle(timeout / 2);
        chip->write16(0x0120, 0x5A08);
    }
    EXPECT_EQ(chip->pucCount(), pucs + 1);
}

TEST(Watchdog, IntervalModeFromAclkSetsTheFlag) {
    auto chip = runningWatchdogChip();
    // Clears IFG1 so the flag checked below can only come from interval mode.
    chip->write8(0x0002, 0);
    chip->write16(0x0120, 0x5A1F);  // interval, ACLK, 64 cycles, counter clear
    // MCLK cycles per ACLK tick at 32768 Hz. 60 ticks stay under the 64-tick interval, and 68
    // ticks pass it.
    double mclkPerAclk = chip->clocks().mclkHz() / 32768.0;
    chip->idle(static_cast<uint64_t>(60 * mclkPerAclk));
    EXPECT_FALSE(chip->ifg1() & kWdtIfg);
    chip->idle(static_cast<uint64_t>(8 * mclkPerAclk));
    EXPECT_TRUE(chip->ifg1() & kWdtIfg);
    // Interval mode only sets the flag and causes no reset.
    EXPECT_EQ(chip->lastResetCause(), ResetCause::PowerOn);
}

TEST(Watchdog, InjectedFiring) {
    auto chip = poweredChip("MSP430F149");  // held
    uint64_t pucs = chip->pucCount();
    // Injected firing resets the chip even while the watchdog is held.
    chip->fireWatchdog();
    EXPECT_EQ(chip->pucCount(), pucs + 1);
    chip->write16(0x0120, 0x5A80);
    chip->fireWatchdogAfter(5000);
    // 4000 cycles fall short of the 5000-cycle delay, and the next 2000 pass it.
    chip->idle(4000);
    EXPECT_EQ(chip->pucCount(), pucs + 1);
    chip->idle(2000);
    EXPECT_EQ(chip->pucCount(), pucs + 2);
    EXPECT_EQ(chip->lastResetCause(), ResetCause::WatchdogTimeout);
}

TEST(Resets, PucKeepsRamAndResetsRegisters) {
    auto chip = poweredChip("MSP430F149");
    chip->write16(0x0200, 0xCAFE);
    chip->write8(0x0057, 0x07);
    chip->write8(0x0000, kWdtIe | kNmiIe);
    chip->write16(0x012C, 0xA500);
    chip->write16(0x0128, 0x9600);  // KEYV and PUC
    EXPECT_EQ(chip->read16(0x0200), 0xCAFE);
    // The register at 0x0057 returns to its reset value instead of keeping 0x07.
    EXPECT_EQ(chip->read8(0x0057), 0x84);
    EXPECT_EQ(chip->ie1(), 0);
    EXPECT_TRUE(chip->ifg1() & kOfIfg);
    // KEYV survives a PUC, and only por() clears it below.
    EXPECT_TRUE(chip->flash().fctl3() & kFctl3Keyv);
    EXPECT_TRUE(chip->flash().fctl3() & kFctl3Lock);
    EXPECT_EQ(chip->read16(0x0120), 0x6900);

    chip->write8(0x0002, kWdtIfg);
    chip->puc();
    EXPECT_TRUE(chip->ifg1() & kWdtIfg);  // only a POR clears the watchdog flag
    chip->por();
    EXPECT_FALSE(chip->ifg1() & kWdtIfg);
    EXPECT_FALSE(chip->flash().fctl3() & kFctl3Keyv);
    EXPECT_EQ(chip->read16(0x0200), 0xCAFE);  // the reset pin keeps RAM too
    // por() reports the reset pin, not power-on.
    EXPECT_EQ(chip->lastResetCause(), ResetCause::ResetPin);
}

TEST(Resets, PowerOffLosesRamAndRegistersButKeepsFlash) {
    auto chip = poweredChip("MSP430F149");
    chip->setReg(4, 0x1111);
    chip->write16(0x0200, 0xCAFE);
    chip->write16(0x0202, 0xCAFE);
    chip->poke16(0xE000, 0x1234);
    chip->powerOff();
    EXPECT_FALSE(chip->powered());
    chip->powerOn();
    EXPECT_EQ(chip->lastResetCause(), ResetCause::PowerOn);
    // Passes if either word changed, so RAM need not come back as any fixed value.
    EXPECT_FALSE(chip->read16(0x0200) == 0xCAFE && chip->read16(0x0202) == 0xCAFE);
    EXPECT_NE(chip->reg(4), 0x1111u);
    EXPECT_EQ(chip->read16(0xE000), 0x1234);
}

TEST(Resets, CpuStartsAtTheResetVector) {
    auto chip = poweredChip("MSP430F149");
    // After the PUC, PC is loaded from the vector at 0xFFFE and SR is cleared.
    chip->poke16(0xFFFE, 0xC000);
    chip->setReg(2, 0x00F8);
    chip->puc();
    EXPECT_EQ(chip->reg(0), 0xC000u);
    EXPECT_EQ(chip->reg(2), 0u);
}

TEST(Supply, VoltageSwitchesTheChip) {
    Chip chip(*findProfile("MSP430F2274"));
    chip.setSupply(1700);
    EXPECT_FALSE(chip.powered());
    chip.setSupply(3300);
    EXPECT_TRUE(chip.powered());
    EXPECT_EQ(chip.supplyMillivolts(), 3300u);
    EXPECT_EQ(chip.lastResetCause(), ResetCause::PowerOn);
    EXPECT_TRUE(chip.ifg1() & kPorIfg);
    // IFG1 is cleared so that por() has to set RST itself.
    chip.write8(0x0002, 0);
    chip.por();
    EXPECT_TRUE(chip.ifg1() & kRstIfg);
    EXPECT_FALSE(chip.ifg1() & kPorIfg);
    chip.setSupply(0);
    EXPECT_FALSE(chip.powered());
    EXPECT_EQ(chip.supplyMillivolts(), 0u);
    // powerOn() with no supply given sets 3000 mV. For the part below, which needs more, it sets
    // 3135 mV.
    chip.powerOn();
    EXPECT_EQ(chip.supplyMillivolts(), 3000u);
    // A part that needs more than 3 V.
    Chip fcas(*findProfile("TMS430FCAS003"));
    fcas.setSupply(3000);
    EXPECT_FALSE(fcas.powered());
    fcas.powerOn();
    EXPECT_EQ(fcas.supplyMillivolts(), 3135u);
}

}  // namespace
}  // namespace kv::sim::test
