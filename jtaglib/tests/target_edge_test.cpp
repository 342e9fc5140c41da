// The target core at its edges, through the exported functions against the
// simulated chips: registers of a running CPU, a chip with a blown fuse, the
// supply-cycle reset, the cycles of the first single step, a target switched
// off and on since it was identified, and the flash operations during a free
// run.
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "error_table.h"
#include "flash_errors.h"
#include "instruction_cycles.h"
#include "sim_identify_fixture.h"
#include "sim_target_fixture.h"

namespace {

using namespace nandrel;
constexpr const char* kF149 = "MSP430F149";

class TargetEdge : public SimTargetTest {
  protected:
    int32_t lastError() { return Nandrel_GetLastTargetErrorNumber(target); }
    // 0200 mov #5A80h,&0120h (watchdog held); 0206 inc r4; 0208 jmp 0206
    void loadCounter() {
        load(0x0200, {0x40B2, 0x5A80, 0x0120, 0x5314, 0x3FFE});
        ASSERT_EQ(Nandrel_WriteRegister(target, 0, 0x0200), 1);
        ASSERT_EQ(Nandrel_WriteRegister(target, 4, 0), 1);
    }
};

TEST_F(TargetEdge, RegistersOfARunningCpuAreNotReportedFromTheOldCopy) {
    startHeld(kF149, 7, testclasses::f149());
    loadCounter();
    ASSERT_EQ(Nandrel_Run(target, NANDREL_RUN_FREE, 0), 1) << Nandrel_GetLastTargetError(target);
    uint32_t value = 0xABCD;
    EXPECT_EQ(Nandrel_ReadRegister(target, 4, &value), 0);
    EXPECT_EQ(lastError(), kErrReadRegister);
    EXPECT_EQ(value, 0xABCDu);
    EXPECT_STREQ(Nandrel_GetLastTargetError(target),
                 "Could not read device Register:\nCPU is running");
    uint32_t all[16] = {};
    EXPECT_EQ(Nandrel_ReadRegisters(target, all, 0x0011), 0);
    EXPECT_EQ(lastError(), kErrReadRegister);
    // A write would be lost when the CPU stops and its registers are taken.
    EXPECT_EQ(Nandrel_WriteRegister(target, 0, 0x0200), 0);
    EXPECT_EQ(lastError(), kErrWriteRegister);

    // Stopped, the copy is the CPU's: the loop has counted.
    EXPECT_EQ(state(true), kStopped);
    const uint32_t counted = reg(4);
    EXPECT_GT(counted, 0u);
    EXPECT_EQ(counted, chip().reg(4));
    EXPECT_EQ(reg(0), chip().reg(0));
}

TEST_F(TargetEdge, RegistersAfterAResetThatLetTheCpuRun) {
    startHeld(kF149, 7, testclasses::f149());
    // Executing with the JTAG link released: the CPU runs its program.
    ASSERT_EQ(Nandrel_Reset(target, 1, 1, 1), 1) << Nandrel_GetLastTargetError(target);
    uint32_t value = 0;
    EXPECT_EQ(Nandrel_ReadRegister(target, 0, &value), 0);
    EXPECT_EQ(lastError(), kErrReadRegister);
    // State takes the link back and the CPU's registers.
    EXPECT_EQ(state(true), kStopped);
    EXPECT_EQ(reg(0), kIdleLoop);
    // A reset without execution takes the registers at once.
    ASSERT_EQ(Nandrel_Reset(target, 1, 0, 0), 1) << Nandrel_GetLastTargetError(target);
    EXPECT_EQ(reg(0), kIdleLoop);
}

TEST_F(TargetEdge, AChipWithABlownFuseIsReportedAsSuch) {
    kv::sim::TargetFaults faults;
    faults.fused = true;
    start(kF149, faults);
    DeviceRecord record{};
    EXPECT_EQ(Nandrel_Identify(target, &record, sizeof record, 0), 0);
    EXPECT_EQ(lastError(), kErrFuseBlown);
    EXPECT_EQ(Nandrel_Identify(target, &record, sizeof record, 7), 0);
    EXPECT_EQ(lastError(), kErrFuseBlown);
    select(7, 7, testclasses::f149());
    EXPECT_EQ(Nandrel_Reset(target, 2 | 8, 0, 0), 0);
    EXPECT_EQ(lastError(), kErrFuseBlown);
}

TEST_F(TargetEdge, AChipSecuredByTheLibraryIdentifiesAsFused) {
    start(kF149);
    DeviceRecord record{};
    ASSERT_EQ(Nandrel_Identify(target, &record, sizeof record, 0), 1)
        << Nandrel_GetLastTargetError(target);
    ASSERT_EQ(Nandrel_Secure(target), 1) << Nandrel_GetLastTargetError(target);
    EXPECT_EQ(Nandrel_Identify(target, &record, sizeof record, 0), 0);
    EXPECT_EQ(lastError(), kErrFuseBlown);
    EXPECT_STREQ(Nandrel_ErrorString(kErrFuseBlown),
                 "Could not access device - security fuse is blown");
}

// A clock that keeps every sleep it is asked for.
class SleepLog final : public kv::Clock {
  public:
    uint32_t tickCount() override { return now_; }
    void sleep(uint32_t ms) override {
        sleeps.push_back(ms);
        now_ += ms;
    }
    std::vector<uint32_t> sleeps;

  private:
    uint32_t now_ = 1000;
};

TEST_F(TargetEdge, ASupplyCycleResetReportsTheNewSupplyAndLetsItSettle) {
    startHeld(kF149, 7, testclasses::f149());
    int32_t mv = 0;
    ASSERT_EQ(Nandrel_VCC(target, 1800), 1);
    SleepLog log;
    {
        kv::ScopedClock logging(log);
        ASSERT_EQ(Nandrel_Reset(target, 4 | 8, 0, 0), 1) << Nandrel_GetLastTargetError(target);
    }
    ASSERT_EQ(Nandrel_GetCurrentTargetVCC(target, &mv), 1);
    EXPECT_EQ(mv, 3000);
    EXPECT_EQ(pod->target().vcc(), 3000);
    // Off for 5 s, on and 10 ms to settle, then the 10 ms reset-line pulse.
    const std::vector<uint32_t> expected{5000, 10, 10};
    EXPECT_NE(std::search(log.sleeps.begin(), log.sleeps.end(), expected.begin(), expected.end()),
              log.sleeps.end());
}

TEST_F(TargetEdge, TheFirstSingleStepCountsItsInstruction) {
    startHeld(kF149, 7, testclasses::f149());
    // 0200 mov #5,r6 (2 cycles); 0204 add #1,r6 (1 cycle)
    load(0x0200, {0x4036, 0x0005, 0x5316, 0x3FFF});
    ASSERT_EQ(Nandrel_WriteRegister(target, 0, 0x0200), 1);
    uint32_t cycles = 0;
    ASSERT_EQ(state(false, &cycles), kStopped);
    EXPECT_EQ(cycles, kCyclesNotCounted);
    ASSERT_EQ(Nandrel_Run(target, NANDREL_RUN_SINGLE_STEP, 0), 1)
        << Nandrel_GetLastTargetError(target);
    EXPECT_EQ(state(false, &cycles), kStepDone);
    EXPECT_EQ(cycles, InstructionCycles(0x4036, 0, false));
    EXPECT_EQ(cycles, 2u);
    EXPECT_EQ(reg(0), 0x0204u);
    ASSERT_EQ(Nandrel_Run(target, NANDREL_RUN_SINGLE_STEP, 0), 1);
    EXPECT_EQ(state(false, &cycles), kStepDone);
    EXPECT_EQ(cycles, 3u);
    EXPECT_EQ(reg(6), 6u);
}

// Calls of the exports on an identified chip with its RAM at `ram` and an
// image file of two bytes at ram + 0x20, by name.
const uint8_t kImage[2] = {0x34, 0x12};
int32_t CallNamed(const std::string& what, NANDREL_HANDLE t, uint32_t ram, const char* file) {
    uint32_t value[16] = {};
    int32_t state = 0;
    if (what == "VerifyFile") return Nandrel_VerifyFile(t, file);
    if (what == "Erase") return Nandrel_Erase(t, 0, 0x1000, 1);
    if (what == "VerifyMem") return Nandrel_VerifyMem(t, ram + 0x20, 2, kImage);
    if (what == "ProgramFileErasingAll") return Nandrel_ProgramFile(t, file, 2, 1);
    if (what == "ReadRegister") return Nandrel_ReadRegister(t, 4, value);
    if (what == "WriteRegister") return Nandrel_WriteRegister(t, 5, 0x2222);
    if (what == "State") return Nandrel_State(t, &state, 0, nullptr);
    if (what == "RunFree") return Nandrel_Run(t, NANDREL_RUN_FREE, 0);
    if (what == "SingleStep") return Nandrel_Run(t, NANDREL_RUN_SINGLE_STEP, 0);
    if (what == "ReadMemory")
        return Nandrel_ReadMemory(t, ram, reinterpret_cast<uint8_t*>(value), 2);
    if (what == "WriteMemory") return Nandrel_WriteMemory(t, ram, kImage, 2);
    if (what == "Reset") return Nandrel_Reset(t, 1, 0, 0);
    if (what == "Breakpoint") return Nandrel_Breakpoint(t, 0, ram);
    return -1;
}

// A call on a chip; the error of its refusal during a free run (0: none).
struct CallRow {
    const char* chip;
    std::string what;
    int32_t error;
};
void PrintTo(const CallRow& r, std::ostream* os) {
    *os << r.chip << " " << r.what;
}

class ChipCalls : public SimIdentifyTest, public ::testing::WithParamInterface<CallRow> {
  protected:
    void SetUp() override {
        SimIdentifyTest::SetUp();
        start(GetParam().chip);
        ram = Value(identify().ramStart);
        std::ofstream(image) << "@" << std::hex << ram + 0x20 << "\n34 12\nq\n";
    }
    int32_t call() { return CallNamed(GetParam().what, target, ram, image.c_str()); }
    uint32_t reg(int n) {
        uint32_t v = 0;
        EXPECT_EQ(Nandrel_ReadRegister(target, n, &v), 1) << errorText();
        return v;
    }
    int32_t stop() {
        int32_t s = -1;
        EXPECT_EQ(Nandrel_State(target, &s, 1, nullptr), 1) << errorText();
        return s;
    }
    uint32_t ram = 0;
    std::string image = ::testing::TempDir() + "/" + std::to_string(::getpid()) + ".txt";
};

// Switched off and on since it was identified, the chip is not the one the
// library knew: every call that needs it says so until it is identified again,
// and then its registers and EEM are the chip's, not those set before.
using SwitchedOff = ChipCalls;
TEST_P(SwitchedOff, TheChipIsNotAnsweredForUntilIdentifiedAgain) {
    ASSERT_EQ(Nandrel_WriteRegister(target, 4, 0x1111), 1) << errorText();
    BreakpointRecord breakpoint{};
    breakpoint.mode = breakpoint.action = 1;
    breakpoint.address = ram;
    uint16_t handle = 0;
    ASSERT_EQ(Nandrel_EEM_SetBreakpoint(target, &handle, &breakpoint), 1) << errorText();
    ASSERT_EQ(Nandrel_VCC(target, 0) + Nandrel_VCC(target, 3300), 2) << errorText();
    EXPECT_EQ(call(), 0);
    EXPECT_EQ(errorNumber(), kErrUnknownDevice);
    EXPECT_EQ(errorText(),
              "Unknown device:\nThe target was switched off since it was identified; identify it "
              "again");
    identify();
    EXPECT_EQ(Nandrel_EEM_GetBreakpoint(target, handle, &breakpoint), 0);
    ASSERT_EQ(Nandrel_WriteMemory(target, ram + 0x20, kImage, 2), 1) << errorText();
    EXPECT_EQ(call(), 1) << errorText();
    stop();
    EXPECT_NE(reg(4), 0x1111u);
    EXPECT_EQ(reg(4), pod->chip()->reg(4));
}

// A flash operation that would cut off a program running free is refused, and
// the program is still in its loop when the CPU is stopped.
using DuringAFreeRun = ChipCalls;
TEST_P(DuringAFreeRun, TheFlashOperationIsRefusedAndTheProgramRunsOn) {
    // mov #5A80h,&0120h; inc r4; jmp -4
    const uint16_t loop[] = {0x40B2, 0x5A80, 0x0120, 0x5314, 0x3FFE};
    ASSERT_EQ(Nandrel_WriteMemory(target, ram, reinterpret_cast<const uint8_t*>(loop), 10), 1);
    ASSERT_EQ(Nandrel_WriteRegister(target, 0, ram), 1);
    ASSERT_EQ(Nandrel_Run(target, NANDREL_RUN_FREE, 0), 1) << errorText();
    EXPECT_EQ(call(), 0);
    EXPECT_EQ(errorNumber(), GetParam().error);
    EXPECT_EQ(errorText(),
              std::string(Nandrel_ErrorString(GetParam().error)) + ":\nCPU is running");
    EXPECT_EQ(stop(), kStopped);
    EXPECT_TRUE(reg(0) == ram + 6 || reg(0) == ram + 8) << std::hex << reg(0);
}

std::vector<CallRow> CallsOnChips(bool duringARun) {
    // clang-format off
    const std::pair<const char*, int32_t> calls[] = {
        {"VerifyFile", kErrVerification}, {"Erase", kErrEraseMemory},
        {"VerifyMem", kErrVerification}, {"ProgramFileErasingAll", kErrWriteMemory},
        {"ReadRegister", 0}, {"WriteRegister", 0}, {"State", 0}, {"RunFree", 0},
        {"SingleStep", 0}, {"ReadMemory", 0}, {"WriteMemory", 0}, {"Reset", 0},
        {"Breakpoint", 0}};
    // clang-format on
    std::vector<CallRow> rows;
    for (const char* chip : {"MSP430F149", "MSP430F2274", "MSP430FG4619"})
        for (const auto& [what, error] : calls)
            if (!duringARun || error != 0) rows.push_back({chip, what, error});
    return rows;
}

const auto kRowName = [](const ::testing::TestParamInfo<CallRow>& p) {
    return std::string(p.param.chip).substr(6) + p.param.what;
};
INSTANTIATE_TEST_SUITE_P(Chips, SwitchedOff, ::testing::ValuesIn(CallsOnChips(false)), kRowName);
INSTANTIATE_TEST_SUITE_P(Chips, DuringAFreeRun, ::testing::ValuesIn(CallsOnChips(true)), kRowName);

}  // namespace
