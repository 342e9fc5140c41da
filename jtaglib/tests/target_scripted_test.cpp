// The target core's decisions and the pod commands they send, against a pod
// that answers every command with success unless a test scripts otherwise.
#include <gmock/gmock.h>

#include "error_table.h"
#include "scripted_pod.h"
#include "target_jtag.h"
#include "test_classes.h"

namespace {

using namespace nandrel;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Test fixture that opens the target on a scripted pod before every test; the pod answers each
// command with success unless a test queues a reply.
class ScriptedTarget : public ::testing::Test {
  protected:
    // The backend must hold the pod and be installed before Open, because Open reaches the pod
    // through kv::usb. Recording starts only after Open succeeds, so the writes each test checks
    // begin with its own calls.
    void SetUp() override {
        backend->plug(pod);
        kv::usb::setBackend(backend);
        ASSERT_TRUE(target.Open(nullptr)) << target.errorText();
        pod->startRecording();
        pod->autoAnswer = true;
    }
    // Close runs while the backend is still installed; clearing the backend afterwards means the
    // next fixture cannot reach this test's pod.
    void TearDown() override {
        target.Close();
        kv::usb::setBackend(nullptr);
    }
    // Selects device 40 of the given class, class 7 unless told otherwise. It then drops the
    // writes the selection caused, such as the class-settings command 170, so the test sees only
    // what follows.
    void select(const TargetClassValues& values, uint32_t deviceClass = 7) {
        ASSERT_TRUE(target.SelectDevice(40, deviceClass, values));
        pod->writes.clear();
    }
    // A device selected and its CPU held with its context taken.
    void selectAndHold(const TargetClassValues& values) {
        select(values);
        // A power-up clear by that method only, with both flags false; Reset reports success as 1.
        ASSERT_EQ(target.RunControl().Reset(kResetPuc | kResetOnlyNamed, false, false), 1)
            << target.errorText();
        pod->writes.clear();
    }

    // The manual clock starts at 1000 ticks and moves only when the code under test waits, so
    // elapsed ticks can be compared exactly, as in the connect retry test. The ScopedClock is
    // declared after it, so it is built after the clock it installs and torn down before it.
    kv::ManualClock manual{1000};
    kv::ScopedClock scope{manual};
    std::shared_ptr<kv::sim::SimBackend> backend = std::make_shared<kv::sim::SimBackend>();
    std::shared_ptr<ScriptedPod> pod = std::make_shared<ScriptedPod>();
    // Declared last, so it is destroyed first, while the pod and backend still exist.
    CTargetJTAG target;
};

TEST_F(ScriptedTarget, RegisterReadsComeFromTheCopyWithoutTraffic) {
    // The write goes out at once as command 178: the register number, then the value in four
    // bytes, most significant first, so 0x1234 becomes 0, 0, 0x12, 0x34.
    ASSERT_EQ(target.Cpu().WriteRegister(5, 0x1234), 1);
    EXPECT_EQ(pod->writes, (std::vector<Bytes>{{178, 5, 0, 0, 0x12, 0x34}}));
    pod->writes.clear();
    uint32_t value = 0;
    // Reads are answered from the target's register copy, so no command is expected here.
    ASSERT_EQ(target.Cpu().ReadRegister(5, &value), 1);
    EXPECT_EQ(value, 0x1234u);
    ASSERT_EQ(target.Cpu().ReadRegister(0x10005, &value), 1) << "numbers are taken modulo 65536";
    EXPECT_EQ(value, 0x1234u);
    for (int n : {0, 2, 3})
        ASSERT_EQ(target.Cpu().WriteRegister(n, 0xF000), 1);
    EXPECT_TRUE(pod->writes.empty()) << "PC, SR and CG wait for the next run";
}

TEST_F(ScriptedTarget, RegisterNumbersOutsideTheCopyAreRefused) {
    uint32_t value = 7;
    // After taking numbers modulo 65536, 0xFFFF and 0x7FFFFFFF (which leaves 0xFFFF) are still
    // above 15, and -1 is refused as well. A refused read must leave the output untouched, which
    // value staying 7 checks.
    for (int32_t n : {16, -1, 0xFFFF, 0x7FFFFFFF}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(target.Cpu().ReadRegister(n, &value), 0);
        EXPECT_EQ(target.TakeErrorNumber(), kErrParameter);
        EXPECT_EQ(target.Cpu().WriteRegister(n, 1), 0);
        EXPECT_EQ(target.TakeErrorNumber(), kErrParameter);
    }
    EXPECT_EQ(value, 7u);
    EXPECT_TRUE(pod->writes.empty());
    uint32_t regs[16] = {};
    // A mask has one bit per register, so 0x10000 names a seventeenth register and is refused. An
    // empty mask and a null array are refused too, and none of these calls reaches the pod.
    EXPECT_EQ(target.Cpu().ReadRegisters(regs, 0x10000), 0);
    EXPECT_EQ(target.TakeErrorNumber(), kErrParameter);
    EXPECT_EQ(target.Cpu().ReadRegisters(regs, 0), 0);
    EXPECT_EQ(target.Cpu().ReadRegisters(nullptr, 1), 0);
    EXPECT_EQ(target.Cpu().WriteRegisters(regs, -1), 0);
    EXPECT_EQ(target.TakeErrorNumber(), kErrParameter);
    EXPECT_TRUE(pod->writes.empty());
}

TEST_F(ScriptedTarget, RegisterBlocksFollowTheMask) {
    uint32_t in[16] = {};
    for (uint32_t n = 0; n < 16; ++n)
        in[n] = 0x100 + n;
    ASSERT_EQ(target.Cpu().WriteRegisters(in, 0x8031), 1);  // R0, R4, R5, R15
    // Three 178 commands, not four, because R0 only enters the copy until the next run.
    EXPECT_EQ(pod->commands(), (Bytes{178, 178, 178}));
    uint32_t out[16] = {};
    // The read comes from the copy: R0 holds the value written, and R1 was never written and reads
    // 0.
    ASSERT_EQ(target.Cpu().ReadRegisters(out, 0xFFFF), 1);
    EXPECT_EQ(out[0], 0x100u);
    EXPECT_EQ(out[1], 0u);
    EXPECT_EQ(out[15], 0x10Fu);
    // A queued answer with status 2 makes the next register write fail, and the status number is
    // carried into the error text.
    pod->reply(178, {179, 2});
    EXPECT_EQ(target.Cpu().WriteRegister(9, 1), 0);
    EXPECT_EQ(target.TakeErrorNumber(), kErrWriteRegister);
    EXPECT_EQ(target.errorText(), "Could not write device Register:\nWriteRegister failed (2)");
}

TEST_F(ScriptedTarget, SupplyLimitsAndFailure) {
    // 3600 mV goes out as command 52 with 0x0E10, high byte first. It is the highest value
    // accepted; 3601 is refused.
    ASSERT_EQ(target.VCC(3600), 1);
    EXPECT_EQ(pod->writes.back(), (Bytes{52, 0x0E, 0x10}));
    EXPECT_EQ(target.lastVcc(), 3600u);
    pod->writes.clear();
    // Refused values send nothing and leave lastVcc at the last value that reached the pod.
    EXPECT_EQ(target.VCC(3601), 0);
    EXPECT_EQ(target.TakeErrorNumber(), kErrParameter);
    EXPECT_EQ(target.VCC(-5), 0);
    EXPECT_EQ(target.TakeErrorNumber(), kErrParameter);
    EXPECT_TRUE(pod->writes.empty());
    EXPECT_EQ(target.lastVcc(), 3600u);
    // A failing port write gives kErrVcc rather than kErrParameter, and lastVcc still reads 3600,
    // so it changes only after a successful write.
    pod->failWrites = true;
    EXPECT_EQ(target.VCC(3000), 0);
    EXPECT_EQ(target.TakeErrorNumber(), kErrVcc);
    EXPECT_THAT(target.errorText(), StartsWith("Could not set device Vcc:\nWritePort failed"));
    EXPECT_EQ(target.lastVcc(), 3600u);
}

TEST_F(ScriptedTarget, ConnectAcceptsBothJtagIds) {
    // Each ID is accepted on the first attempt with the same command sequence, and the ID is kept
    // as read.
    for (uint8_t id : {0x89, 0x8D}) {
        pod->writes.clear();
        pod->jtagId = id;
        EXPECT_EQ(target.Connect(), 0);
        EXPECT_EQ(target.jtagId(), id);
        EXPECT_EQ(pod->commands(), (Bytes{33, 55, 32, 166, 168, 166, 56}));
        EXPECT_EQ(pod->writes.back(), (Bytes{56, 0xFF}));
    }
}

TEST_F(ScriptedTarget, ConnectGivesUpAfterFourAttempts) {
    // With an unknown ID every attempt fails, so all four are used and Connect returns
    // kErrUnknownDevice.
    pod->jtagId = 0xFF;
    const uint32_t start = manual.tickCount();
    EXPECT_EQ(target.Connect(), kErrUnknownDevice);
    EXPECT_EQ(pod->count(32), 4u);
    EXPECT_EQ(pod->count(56), 4u);
    // Attempts three and four drive the entry sequence first.
    EXPECT_EQ(pod->count(40), 6u);
    // 250 ticks in all: 10 for each of the four attempts and 105 for each of the two entry
    // sequences.
    EXPECT_EQ(manual.tickCount() - start, 4 * 10 + 2 * 105u);
}

TEST_F(ScriptedTarget, TheEntrySequenceComesFromTheThirdAttempt) {
    pod->jtagId = 0xFF;
    // Queued answers to 56 are used in order, so the third attempt is the first to see 0x89, and
    // Connect stops there.
    pod->reply(56, {57, 0xFF});
    pod->reply(56, {57, 0xFF});
    pod->reply(56, {57, 0x89});
    EXPECT_EQ(target.Connect(), 0);
    const Bytes third(pod->allBytes());
    // The entry sequence; its three 40 commands, over two attempts, are why the previous test
    // counts six.
    const Bytes entry = {44, 39, 40, 0, 45, 38, 44, 39, 45, 38, 40, 2, 40, 1, 44, 39, 38};
    const Bytes attempt = {33, 55, 32};
    Bytes expected;
    for (int i = 0; i < 2; ++i) {
        expected.insert(expected.end(), attempt.begin(), attempt.end());
        expected.insert(expected.end(), {166, 168, 166, 56, 0xFF});
    }
    // On the third attempt the entry sequence sits between the attempt prefix and the
    // identification commands 166, 168, 166, 56.
    expected.insert(expected.end(), attempt.begin(), attempt.end());
    expected.insert(expected.end(), entry.begin(), entry.end());
    expected.insert(expected.end(), {166, 168, 166, 56, 0xFF});
    EXPECT_EQ(third, expected);
}

TEST_F(ScriptedTarget, ClassSettingsLayout) {
    // Command 170 carries the class, two flag bytes, two bytes set by configuration item 1, a byte
    // the simulated pod reads as emulation level, then RAM start and end, each high byte first;
    // here those are 0x0200 and 0x09FF.
    ASSERT_TRUE(target.SelectDevice(60, 38, testclasses::fg4619()));
    EXPECT_EQ(pod->writes.back(),
              (Bytes{170, 38, 0x81, 0x03, 0x00, 0x00, 0x03, 0x02, 0x00, 0x09, 0xFF}));
    // Even all-default class values produce the full eleven bytes.
    ASSERT_TRUE(target.SelectDevice(0, 0, TargetClassValues{}));
    EXPECT_EQ(pod->writes.back(),
              (Bytes{170, 0, 0x3E, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x09, 0xFF}));
    TargetClassValues v = testclasses::noEem();
    v.clockControl = 1;
    ASSERT_TRUE(target.SelectDevice(44, 49, v));
    EXPECT_EQ(pod->writes.back(),
              (Bytes{170, 49, 0x58, 0x04, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0xFF}));
}

TEST_F(ScriptedTarget, ConfigureItems) {
    select(testclasses::f149());
    // Class 7 refuses item 1 whatever the value. Items 7, 11, 12 and negative numbers are refused
    // for each value tried here.
    EXPECT_EQ(target.Configure(1, 0x7000), 0) << "class 7 has no item 1";
    EXPECT_EQ(target.TakeErrorNumber(), kErrParameter);
    for (int32_t item : {7, 11, 12, -1}) {
        EXPECT_EQ(target.Configure(item, 0), 0);
        EXPECT_EQ(target.TakeErrorNumber(), kErrParameter);
    }
    // Item 4 is refused here, but its error number is left unchecked. Item 8 accepts JTAG mode 2
    // but not 3, and none of the refused calls sends anything.
    EXPECT_EQ(target.Configure(4, 1), 0) << "no flash test in class 7";
    EXPECT_EQ(target.Configure(8, 3), 0);
    EXPECT_EQ(target.TakeErrorNumber(), kErrParameter);
    EXPECT_TRUE(pod->writes.empty());

    // Only the JTAG mode reaches the pod, as command 172; the other items change stored settings
    // only.
    EXPECT_EQ(target.Configure(8, 2), 1);
    EXPECT_EQ(pod->writes.back(), (Bytes{172, 2}));
    EXPECT_EQ(target.jtagMode(), 2u);
    EXPECT_EQ(target.Configure(2, 38), 1);
    EXPECT_EQ(target.clockControl(), 38);
    EXPECT_EQ(target.Configure(3, 0x0029), 1);
    EXPECT_EQ(target.mainClockControl(), 0x0029);
    // Item 6 selects flash timing. Value 1 sets divider 16, and 2 sets the alternative timing
    // without touching the divider. Value 0 restores divider 32 with standard timing, and any
    // other value is accepted but changes nothing.
    EXPECT_EQ(target.Configure(6, 1), 1);
    EXPECT_EQ(target.flashSettings().flashClockDivider, 16u);
    EXPECT_EQ(target.Configure(6, 2), 1);
    EXPECT_TRUE(target.flashSettings().alternativeFlashTiming);
    EXPECT_EQ(target.Configure(6, 9), 1) << "other values change nothing";
    EXPECT_EQ(target.flashSettings().flashClockDivider, 16u);
    EXPECT_TRUE(target.flashSettings().alternativeFlashTiming);
    EXPECT_EQ(target.Configure(6, 0), 1);
    EXPECT_EQ(target.flashSettings().flashClockDivider, 32u);
    EXPECT_FALSE(target.flashSettings().alternativeFlashTiming);
    EXPECT_EQ(target.Configure(5, 1), 1);
    EXPECT_TRUE(target.flashSettings().lockedSegmentAccess);
    // Item 10 stores its value unchanged.
    EXPECT_EQ(target.Configure(10, 0x0200), 1);
    EXPECT_EQ(target.flashSettings().ramPreserve, 0x0200u);

    // Selects again as class 13, which accepts item 1.
    select(testclasses::f149(), 13);
    // 0x7FFF is kept as 0x7000. Accepting it resends the class settings, with 0x00, 0x70 in the
    // two item-1 bytes.
    ASSERT_EQ(target.Configure(1, 0x7FFF), 1);
    EXPECT_EQ(target.item1Value(), 0x7000u);
    EXPECT_EQ(pod->writes.back(),
              (Bytes{170, 13, 0x00, 0x00, 0x00, 0x70, 0x02, 0x02, 0x00, 0x09, 0xFF}));
}

TEST_F(ScriptedTarget, RunAndStateArguments) {
    // No device is selected yet, so both calls fail with kErrUnknownDevice.
    EXPECT_EQ(target.RunControl().Run(NANDREL_RUN_FREE, false), 0);
    EXPECT_EQ(target.TakeErrorNumber(), kErrUnknownDevice);
    int32_t state = -1;
    EXPECT_EQ(target.RunControl().State(&state, false, nullptr), 0);
    EXPECT_EQ(target.TakeErrorNumber(), kErrUnknownDevice);
    select(testclasses::f149());
    // 0, 4 and -1 lie outside the run modes and are refused.
    for (int32_t mode : {0, 4, -1}) {
        EXPECT_EQ(target.RunControl().Run(mode, false), 0);
        EXPECT_EQ(target.TakeErrorNumber(), kErrParameter);
    }
    EXPECT_EQ(target.RunControl().State(nullptr, false, nullptr), 0);
    EXPECT_EQ(target.TakeErrorNumber(), kErrParameter);
    uint32_t cycles = 0;
    // A freshly selected device counts as stopped, and State answers from the target's own state:
    // no traffic and no cycle count.
    EXPECT_EQ(target.RunControl().State(&state, false, &cycles), 1);
    EXPECT_EQ(state, kStopped);
    EXPECT_EQ(cycles, kCyclesNotCounted);
    EXPECT_TRUE(pod->writes.empty());
    // A reset mask of 0 names no method and is refused.
    EXPECT_EQ(target.RunControl().Reset(0, false, false), 0);
    EXPECT_EQ(target.TakeErrorNumber(), kErrParameter);
}

TEST_F(ScriptedTarget, FreeRunWritesTheCopyBackAndReleases) {
    selectAndHold(testclasses::f149());
    // The PC value is only copied here; the run sends it.
    ASSERT_EQ(target.Cpu().WriteRegister(0, 0x0200), 1);
    ASSERT_EQ(target.RunControl().Run(kFreeRun, false), 1) << target.errorText();
    const Bytes commands = pod->commands();
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands.back(), 114) << "released last";
    // The PC goes out as command 76, with 0x0200 in its last two bytes, as the write just before
    // the release 114.
    EXPECT_EQ(pod->writes[pod->writes.size() - 2], (Bytes{76, 0, 0, 0x02, 0x00}));
    EXPECT_EQ(pod->count(178), 15u) << "R1 to R15";
    EXPECT_EQ(target.RunControl().runMode(), kFreeRun);
}

TEST_F(ScriptedTarget, APendingBusValueReleasesTheCpuOnce) {
    selectAndHold(testclasses::f149());
    // Item 9 stores a value for the next releasing run, which sends 118 in place of the release
    // 114 and ends with the single byte 33.
    ASSERT_EQ(target.Configure(9, 0x4303), 1);
    ASSERT_EQ(target.RunControl().Run(kFreeRun, true), 1);
    EXPECT_EQ(pod->count(114), 0u);
    EXPECT_EQ(pod->count(118), 1u);
    EXPECT_EQ(pod->writes.back(), (Bytes{33}));
    EXPECT_TRUE(target.RunControl().jtagReleased());
    int32_t state = -1;
    // State with the stop flag takes the link back, so jtagReleased is false again.
    ASSERT_EQ(target.RunControl().State(&state, true, nullptr), 1) << target.errorText();
    EXPECT_EQ(state, kStopped);
    EXPECT_FALSE(target.RunControl().jtagReleased());
    pod->writes.clear();
    // The stored value was used up, so this run releases with 114 as usual.
    ASSERT_EQ(target.RunControl().Run(kFreeRun, false), 1);
    EXPECT_EQ(pod->count(118), 0u);
    EXPECT_EQ(pod->count(114), 1u);
}

TEST_F(ScriptedTarget, AStopRequestStopsTheCpuInEveryRunMode) {
    for (int32_t mode : {kFreeRun, kSingleStep, kRunToBreakpoint}) {
        SCOPED_TRACE(mode);
        // Each pass selects and holds again, so every mode starts from the same state.
        selectAndHold(testclasses::f149());
        ASSERT_EQ(target.RunControl().Run(mode, false), 1) << target.errorText();
        // The EEM never reports a stop.
        int32_t state = -1;
        ASSERT_EQ(target.RunControl().State(&state, false, nullptr), 1);
        EXPECT_EQ(state, kRunning);
        // Asking State to stop ends the run in every mode and returns runMode to kNotRunning.
        ASSERT_EQ(target.RunControl().State(&state, true, nullptr), 1) << target.errorText();
        EXPECT_EQ(state, kStopped);
        EXPECT_EQ(target.RunControl().runMode(), kNotRunning);
    }
}

TEST_F(ScriptedTarget, StopsSeenThroughTheEemAndTheBreakpointBits) {
    selectAndHold(testclasses::f149());
    ASSERT_EQ(target.RunControl().Run(kRunToBreakpoint, false), 1);
    // With EEM, State polls with command 224, and this queued answer reports the trigger, giving
    // kBreakpointHit.
    pod->reply(224, {225, 0, 0x00, 0x80});
    int32_t state = -1;
    ASSERT_EQ(target.RunControl().State(&state, false, nullptr), 1);
    EXPECT_EQ(state, kBreakpointHit);

    // The noEem class has no EEM, so Run enables the simple breakpoint stop (command 74) and State
    // polls command 72 instead; 0x02 in that answer reports the hit.
    selectAndHold(testclasses::noEem());
    ASSERT_EQ(target.RunControl().Run(kRunToBreakpoint, false), 1);
    EXPECT_EQ(pod->count(74), 1u) << "stopping at simple breakpoints is enabled";
    ASSERT_EQ(target.RunControl().State(&state, false, nullptr), 1);
    EXPECT_EQ(state, kRunning);
    pod->reply(72, {73, 0x02});
    ASSERT_EQ(target.RunControl().State(&state, false, nullptr), 1);
    EXPECT_EQ(state, kBreakpointHit);
}

TEST_F(ScriptedTarget, AStoppedCpuIsTakenIntoTheCopy) {
    selectAndHold(testclasses::f149());
    ASSERT_EQ(target.RunControl().Run(kFreeRun, false), 1);
    pod->writes.clear();
    // Queued answers are used in the order the stop asks: one 102 read for the watchdog, then two
    // 176 reads, PC first and SP second, each value in its last two bytes.
    pod->reply(102, {103, 0, 0x00, 0x01, 0x69, 0x00});  // the watchdog
    pod->reply(176, {177, 0, 0, 0, 0xF0, 0x10});        // PC
    pod->reply(176, {177, 0, 0, 0, 0x09, 0xFE});        // SP
    int32_t state = -1;
    ASSERT_EQ(target.RunControl().State(&state, true, nullptr), 1) << target.errorText();
    EXPECT_EQ(pod->commands().front(), 116) << "held first";
    // The watchdog value read is kept: 0x6900 from the bytes 0x69, 0x00.
    EXPECT_EQ(target.Cpu().savedWatchdog(), 0x6900);
    // The third write puts 0x5A80 at 0x0120, the same watchdog hold that sumProgram in the
    // simulator tests uses.
    const Bytes hold = {106, 0x03, 0x00, 0x01, 0x20, 0x00, 0x01, 0x5A, 0x80};
    EXPECT_EQ(pod->writes[2], hold);
    uint32_t pc = 0, sp = 0;
    target.Cpu().ReadRegister(0, &pc);
    target.Cpu().ReadRegister(1, &sp);
    EXPECT_EQ(pc, 0xF010u);
    EXPECT_EQ(sp, 0x09FEu);
}

TEST_F(ScriptedTarget, ACpuOffWithoutInterruptsCannotBeStepped) {
    selectAndHold(testclasses::f149());
    // 0x0010 in SR sets the CPU-off bit with interrupts disabled, so a step is refused with
    // kErrSingleStep. 0x0018 adds the interrupt-enable bit, and the step is accepted.
    ASSERT_EQ(target.Cpu().WriteRegister(2, 0x0010), 1);
    EXPECT_EQ(target.RunControl().Run(kSingleStep, false), 0);
    EXPECT_EQ(target.TakeErrorNumber(), kErrSingleStep);
    ASSERT_EQ(target.Cpu().WriteRegister(2, 0x0018), 1);
    EXPECT_EQ(target.RunControl().Run(kSingleStep, false), 1) << "interrupts may wake it";
}

TEST_F(ScriptedTarget, ResetMethodsOnTheWire) {
    select(testclasses::f149());
    // A PUC reset with both flags false sends command 64, then 56, before holding with 116 and
    // then 112.
    ASSERT_EQ(target.RunControl().Reset(kResetPuc, false, false), 1) << target.errorText();
    Bytes commands = pod->commands();
    ASSERT_GE(commands.size(), 4u);
    EXPECT_EQ(pod->writes[0], (Bytes{64, 0xC8, 0x24, 0x01}));
    EXPECT_EQ(pod->writes[1], (Bytes{56, 0x28}));
    EXPECT_EQ(Bytes(commands.begin() + 2, commands.begin() + 4), (Bytes{116, 112}));

    pod->writes.clear();
    // A pin reset leaves out command 64 and pulses with 39, 40 0, 40 1, 38. With the first flag
    // set, the CPU is released to run.
    ASSERT_EQ(target.RunControl().Reset(kResetPin | kResetOnlyNamed, true, false), 1)
        << target.errorText();
    EXPECT_EQ(pod->count(64), 0u) << "no power-up clear over JTAG";
    EXPECT_EQ(Bytes(pod->writes[0]), (Bytes{39}));
    EXPECT_EQ(Bytes(pod->writes[1]), (Bytes{40, 0}));
    EXPECT_EQ(Bytes(pod->writes[2]), (Bytes{40, 1}));
    EXPECT_EQ(Bytes(pod->writes[3]), (Bytes{38}));
    EXPECT_EQ(pod->commands().back(), 114) << "executing: released";
    EXPECT_EQ(target.RunControl().runMode(), kFreeRun);

    pod->writes.clear();
    const uint32_t start = manual.tickCount();
    // A supply reset switches off (53), comes back on at 3000 mV (0x0BB8) and waits at least 5020
    // ticks. With only the second flag set, the CPU is left not running.
    ASSERT_EQ(target.RunControl().Reset(kResetSupply | kResetOnlyNamed, false, true), 1);
    EXPECT_EQ(pod->writes[0], (Bytes{53}));
    EXPECT_EQ(pod->writes[1], (Bytes{52, 0x0B, 0xB8}));
    EXPECT_GE(manual.tickCount() - start, 5020u);
    EXPECT_EQ(target.RunControl().runMode(), kNotRunning);
}

TEST_F(ScriptedTarget, AResetThatFindsNothing) {
    select(testclasses::f149());
    // The four queued answers are used by the first four 112 commands, and a count of 5 shows one
    // more auto-answered attempt follows them.
    pod->reply(112, {113, 1, 0, 0, 0, 0, 0, 0});
    pod->reply(112, {113, 1, 0, 0, 0, 0, 0, 0});
    pod->reply(112, {113, 1, 0, 0, 0, 0, 0, 0});
    pod->reply(112, {113, 1, 0, 0, 0, 0, 0, 0});
    // The final power-up clear succeeds, but not by a method asked for.
    EXPECT_EQ(target.RunControl().Reset(kResetPuc, false, false), 0);
    EXPECT_EQ(target.TakeErrorNumber(), kErrReset);
    EXPECT_EQ(pod->count(112), 5u);

    for (int i = 0; i < 4; ++i)
        pod->reply(112, {113, 1, 0, 0, 0, 0, 0, 0});
    // With the ID unreadable, the device cannot be found again after the failed tries, giving
    // kErrFindDevice instead of kErrReset.
    pod->jtagId = 0xFF;
    EXPECT_EQ(target.RunControl().Reset(kResetPuc | kResetSupply, false, false), 0);
    EXPECT_EQ(target.TakeErrorNumber(), kErrFindDevice);
}

TEST_F(ScriptedTarget, SecureBlowsAndChecksTheFuse) {
    // Secure also needs a selected device.
    EXPECT_EQ(target.Security().Secure(), 0);
    EXPECT_EQ(target.TakeErrorNumber(), kErrUnknownDevice);
    select(testclasses::noEem());
    EXPECT_EQ(target.Security().Secure(), 0) << "class without a fuse-blow supply";
    EXPECT_EQ(target.TakeErrorNumber(), kErrFuseBlow);
    EXPECT_TRUE(pod->writes.empty());
    select(testclasses::f149());
    // Under auto-answer, the check after blowing still reads an intact fuse, and three 64 commands
    // go out before Secure gives up.
    EXPECT_EQ(target.Security().Secure(), 0) << "the fuse still answers";
    EXPECT_EQ(target.TakeErrorNumber(), kErrFuseBlow);
    EXPECT_EQ(pod->count(64), 3u);
    // Queuing 0x55, 0x55 as the answer to the next 64 is enough for Secure to succeed.
    pod->reply(64, {65, 0x55, 0x55});
    EXPECT_EQ(target.Security().Secure(), 1);
}

TEST_F(ScriptedTarget, JtagLinkOpenAndClose) {
    target.Security().SetKeySPMA(nullptr);
    const uint16_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    target.Security().SetKeySPMA(key);
    // OpenJTAG clears a stored error number and any SPMA key, and sends only 172 with mode 0, then
    // 32.
    target.SetErrorNumber(9);
    ASSERT_EQ(target.OpenJTAG(), 1);
    EXPECT_FALSE(target.Security().keySPMASet());
    EXPECT_EQ(target.TakeErrorNumber(), 0);
    EXPECT_EQ(pod->allBytes(), (Bytes{172, 0, 32}));
    pod->writes.clear();
    target.Security().SetKeySPMA(key);
    // CloseJTAG(1) switches the supply off (53) before sending 33, clears the key and resets
    // lastVcc to 0.
    ASSERT_EQ(target.CloseJTAG(1), 1);
    EXPECT_FALSE(target.Security().keySPMASet());
    EXPECT_EQ(pod->allBytes(), (Bytes{53, 33}));
    EXPECT_EQ(target.lastVcc(), 0u);
    // Mode 3 is refused here, as it is through Configure item 8.
    EXPECT_EQ(target.SetJtagMode(3), 0);
}

// A target that was never opened has no pod interface. Every operation checked fails with
// kErrInitialize, and the text names the NULL interface.
TEST(TargetWithoutPod, OperationsFailWithNullInterface) {
    CTargetJTAG target;
    EXPECT_EQ(target.OpenJTAG(), 0);
    EXPECT_EQ(target.TakeErrorNumber(), kErrInitialize);
    EXPECT_EQ(target.errorText(), "Could not initialize device interface:\nNULL interface");
    EXPECT_EQ(target.VCC(3000), 0);
    EXPECT_EQ(target.TakeErrorNumber(), kErrInitialize);
    EXPECT_EQ(target.RunControl().Reset(1, false, false), 0);
    EXPECT_EQ(target.TakeErrorNumber(), kErrInitialize);
    EXPECT_EQ(target.ResetJTAGTAP(), 0);
    EXPECT_EQ(target.TakeErrorNumber(), kErrInitialize);
}

}  // namespace
