// The console programmer with the real command library against the simulated
// pod and adapter: a run that fails switches the target off before the result
// is given, and says so in its transcript.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "console_test_support.h"
#include "kelvane/sim/dravik_pod.h"
#include "kelvane/sim/sim_adapter_target.h"

namespace kv::testing {
namespace {

class ConsoleFailureTest : public ConsoleProgramTest {};

// Seize and the erased chip's password, typed into the project.
const std::string kSeizeWithErasedPassword =
    "<Tovrin_SeizeTarget></Tovrin_SeizeTarget>\n"
    "<Tovrin_SetPassword strFileName=\"NoFile.txt\" nFileType=\"FILETYPE_TI_TXT\" "
    "bPasswordSourceIsFile=\"FALSE\">\n0xFFFF 0xFFFF 0xFFFF 0xFFFF\n"
    "0xFFFF 0xFFFF 0xFFFF 0xFFFF\n0xFFFF 0xFFFF 0xFFFF 0xFFFF\n"
    "0xFFFF 0xFFFF 0xFFFF 0xFFFF\n</Tovrin_SetPassword>\n";

TEST_F(ConsoleFailureTest, AFailedPodRunSwitchesTheTargetOffBeforeTheResult) {
    const std::string path =
        WriteProject("MSP430F149",
                     "<Dravik_Open dwVCC=\"3000\"></Dravik_Open>\n"
                     "<Dravik_Identify bForceMatch=\"TRUE\"></Dravik_Identify>\n"
                     "<Dravik_Close bVccOff=\"TRUE\"></Dravik_Close>\n");
    // No chip: Identify fails.
    const int code = RunOnce("chip=none", path);
    EXPECT_EQ(code, 4) << out;
    // Off when the run returned, before the shutdown's own switch-off.
    EXPECT_EQ(vccAfterRun, 0) << out;
    EXPECT_NE(out.find("Open JTAG: 3.0v OK\nIdentify Target: failed\n\nVCC Off: OK\n"
                       "Unable to complete operation.\nUnable to identify device (4)\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Close JTAG"), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with("Operation failed\nResult = 4\n")) << out;
}

// Every fault on the pod's side, from the configuration a user gives
// KELVANE_USB or the project: the run fails with the library's error number
// and its cause, and the target is switched off.
TEST_F(ConsoleFailureTest, EveryPodFaultFailsWithItsCauseAndSwitchesTheTargetOff) {
    const std::string identify = "<Dravik_Identify bForceMatch=\"TRUE\"></Dravik_Identify>\n";
    const std::string erase =
        "<Dravik_Erase dwEraseType=\"ERASE_ALL\" dwSegment=\"0x00001000\" "
        "dwLength=\"0x00000001\"></Dravik_Erase>\n";
    const struct {
        const char* what;
        const char* chip;
        const char* vcc;
        std::string more;
        const char* sim;
        int code;
        const char* text;
    } cases[] = {
        // The supply commands need no answer.
        {"the pod answers nothing from the third instruction shift on", "MSP430F149", "3000",
         identify, "fault=stop:56:0:3", 8,
         "Identify Target: failed\n\nVCC Off: OK\nUnable to complete operation.\n"
         "Unable to identify device (8)\n"},
        {"the pod does not take a write", "MSP430F149", "3000", "", "fault=write:52:4", 10,
         "Could not set device Vcc\nWritePort failed, error 4\nThe Dravik pod is gone: it was "
         "unplugged or lost its USB connection\n"},
        // Three stray bytes follow the second byte read: the erase's save step.
        {"stray bytes after a reply", "MSP430F149", "3000", identify + erase, "fault=stray:96:3:2",
         12,
         "Mass Erase: failed\n\nVCC Off: OK\nUnable to complete operation.\n"
         "Unable to perform EraseAll (12)\nCould not preserve/restore device memory\n"
         "Debug_CheckPendingReads failed, 3 bytes pending read\nOK? <Auto OK>\n"},
        // Below the supply the data sheet rates the flash for, nothing is erased.
        {"an F149 at 2.6 V", "MSP430F149", "2600", identify + erase, "chip=MSP430F149", 14,
         "Could not erase device memory\nTarget supply 2600 mV is below the 2700 mV this "
         "device's flash needs to be erased or programmed\n"},
        {"an F2274 at 2.1 V", "MSP430F2274", "2100", identify + erase, "chip=MSP430F2274", 14,
         "Could not erase device memory\nTarget supply 2100 mV is below the 2200 mV this "
         "device's flash needs to be erased or programmed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WriteProject(
            c.chip, std::string("<Dravik_Open dwVCC=\"") + c.vcc + "\"></Dravik_Open>\n" + c.more);
        EXPECT_EQ(RunOnce(c.sim, path), c.code) << out;
        EXPECT_EQ(vccAfterRun, 0) << out;
        EXPECT_NE(out.find(c.text), std::string::npos) << out;
        EXPECT_TRUE(out.ends_with("Operation failed\nResult = " + std::to_string(c.code) + "\n"))
            << out;
    }
}

TEST_F(ConsoleFailureTest, AFailedAdapterRunSwitchesTheTargetOffBeforeTheResult) {
    const std::string path =
        WriteProject("MSP430F2274",
                     "<Tovrin_SeizeTarget></Tovrin_SeizeTarget>\n"
                     "<Tovrin_SetPassword strFileName=\"NoFile.txt\" nFileType=\"FILETYPE_TI_TXT\" "
                     "bPasswordSourceIsFile=\"FALSE\">\n0x1234 0x5678 0xFFFF 0xFFFF\n"
                     "0xFFFF 0xFFFF 0xFFFF 0xFFFF\n0xFFFF 0xFFFF 0xFFFF 0xFFFF\n"
                     "0xFFFF 0xFFFF 0xFFFF 0xFFFF\n</Tovrin_SetPassword>\n"
                     "<Tovrin_PowerOff></Tovrin_PowerOff>\n");
    const int code = RunOnce("pod=none,adapter=MSP430F2274", path);
    auto adapter = backend->findAs<sim::AdapterWithChip>(sim::TovrinAdapter::kDescription);
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(code, 1) << out;
    EXPECT_TRUE(adapterSuppliedDuringRun) << out;
    EXPECT_FALSE(adapterSupplyAfterRun) << out;
    EXPECT_NE(out.find("Seize Target (BSL): OK\nSet Password (BSL): failed\n\n"
                       "Power Off (BSL): OK\nUnable to complete operation.\nPassword failed:"),
              std::string::npos)
        << out;
    EXPECT_TRUE(out.ends_with("Operation failed\nResult = 1\n")) << out;
}

TEST_F(ConsoleFailureTest, APodThenAdapterRunFailingAtTheAdapterSwitchesBothTargetsOff) {
    const std::string path =
        WriteProject("MSP430F2274",
                     "<Dravik_Open dwVCC=\"3000\"></Dravik_Open>\n"
                     "<Dravik_Identify bForceMatch=\"TRUE\"></Dravik_Identify>\n"
                     "<Tovrin_SeizeTarget></Tovrin_SeizeTarget>\n"
                     "<Tovrin_SetPassword strFileName=\"NoFile.txt\" nFileType=\"FILETYPE_TI_TXT\" "
                     "bPasswordSourceIsFile=\"FALSE\">\n0x1234 0x5678 0xFFFF 0xFFFF\n"
                     "0xFFFF 0xFFFF 0xFFFF 0xFFFF\n0xFFFF 0xFFFF 0xFFFF 0xFFFF\n"
                     "0xFFFF 0xFFFF 0xFFFF 0xFFFF\n</Tovrin_SetPassword>\n");
    const int code = RunOnce("chip=MSP430F2274,adapter=MSP430F2274", path);
    EXPECT_EQ(code, 1) << out;
    EXPECT_TRUE(adapterSuppliedDuringRun) << out;
    EXPECT_EQ(vccAfterRun, 0) << out;
    EXPECT_FALSE(adapterSupplyAfterRun) << out;
    EXPECT_NE(out.find("Set Password (BSL): failed\n\nVCC Off: OK\n\nPower Off (BSL): OK\n"
                       "Unable to complete operation.\nPassword failed:"),
              std::string::npos)
        << out;
}

TEST_F(ConsoleFailureTest, AFailedAdapterVerificationSaysWhyTheReadFailed) {
    Write("image.txt", "@0200\n01 02 03 04\nq\n");
    const std::string unlock = kSeizeWithErasedPassword;
    ASSERT_EQ(RunOnce("pod=none,adapter=MSP430F2274", WriteProject("MSP430F2274", unlock)), 0)
        << out;
    // What the target has sent once the chip is unlocked.
    const std::uint64_t unlocked =
        backend->findAs<sim::AdapterWithChip>(sim::TovrinAdapter::kDescription)->toHostCount();
    const std::string path = WriteProject(
        "MSP430F2274", unlock + "<Tovrin_WriteFile strFileName=\"" + Path("image.txt") +
                           "\" nFileType=\"FILETYPE_TI_TXT\" bVerifyMem=\"TRUE\">"
                           "</Tovrin_WriteFile>\n");
    // From ever later points on, everything the target sends is lost: the
    // write, or its read-back, fails for want of an answer.
    int verifyFailures = 0;
    for (std::uint64_t from = 1; from < 20; ++from) {
        prepare = [&](sim::SimBackend& devices) {
            auto adapter = devices.findAs<sim::AdapterWithChip>(sim::TovrinAdapter::kDescription);
            for (std::uint64_t lost = unlocked + from; lost < unlocked + 400; ++lost)
                adapter->dropToHost(lost);
        };
        if (RunOnce("pod=none,adapter=MSP430F2274", path) == 0) continue;
        if (out.find("Unable to verify data\n") == std::string::npos) continue;
        ++verifyFailures;
        // Never the bare text: the read's own failure follows it.
        EXPECT_EQ(out.find("Unable to verify data\nOK?"), std::string::npos) << out;
        const bool timedOut =
            out.find("Unable to verify data\nComm receive timed-out, ") != std::string::npos;
        const bool noAck =
            out.find("Unable to verify data\nUnable to read ack") != std::string::npos;
        EXPECT_TRUE(timedOut || noAck) << out;
    }
    EXPECT_GT(verifyFailures, 0);
}

// Every fault the adapter's side can make, from the configuration a user
// gives KELVANE_USB: the run fails with the fault's text and a non-zero
// result, and the target is switched off.
TEST_F(ConsoleFailureTest, EveryAdapterFaultFailsClearlyAndSwitchesTheTargetOff) {
    Write("image.txt", "@8000\n01 02 03 04 05 06 07 08\nq\n");
    const std::string path = WriteProject(
        "MSP430F2274",
        kSeizeWithErasedPassword + "<Tovrin_WriteFile strFileName=\"" +
            Path("image.txt") +
            "\" nFileType=\"FILETYPE_TI_TXT\" bVerifyMem=\"TRUE\"></Tovrin_WriteFile>\n"
            "<Tovrin_PowerOff></Tovrin_PowerOff>\n");
    ASSERT_EQ(RunOnce("pod=none,adapter=MSP430F2274", path), 0) << out;
    struct Case {
        const char* what;
        const char* fault;
        const char* text;
    };
    for (const Case& c : {
             Case{"the loader refuses the write", "nak:3",
                  "Unable to complete operation.\nAck failed, returned A0\n"},
             // At once, not after the reply's time-out.
             Case{"the loader refuses a read", "nak:2",
                  "Password failed:  The password was accepted, but the read of the processor information "
                  "and loader version failed\nRead request failed, read 0001 bytes\n"
                  "The loader refused the read: it answered NAK (A0)\n"},
             Case{"the loader stays silent on the password", "silent:1",
                  "Password failed:  Unable to read ack\nComm receive timed-out"},
             Case{"a read reply comes back with a bad checksum", "reply:checksum",
                  "Password failed:  The password was accepted, but the read of the processor information "
                  "and loader version failed\nRead request failed, returned checksum"},
             Case{"a byte to the target is lost", "totarget:40",
                  "Password failed:  Unable to read ack\nComm receive timed-out"},
             Case{"a byte to the host is lost", "tohost:3",
                  "Password failed:  The password was accepted, but the read of the processor information "
                  "and loader version failed\nUnable to read ack\nComm receive timed-out"},
             Case{"the USB side takes a write short", "shortwrite:2",
                  "Password failed:  WritePort wrote 41 of 42 bytes"},
             Case{"the USB side takes a one-byte write short", "shortwrite:1",
                  "Password failed:  Unable to write status byte\nWritePort wrote 0 of 1 bytes: the write "
                  "timed out\n"},
             Case{"the adapter is unplugged", "unplug:3",
                  "Power Off (BSL): failed\nUnable to complete operation.\n"
                  "Password failed:  The password was accepted, but the read of the processor "
                  "information and loader version failed\n"
                  "Unable to read ack\nReadPort Error: Failed to receive 1 "
                  "bytes.\nWaitForReceive Error: Unable to get number of bytes available.\n"
                  "Unable to get Tovrin queue status, error 4\nThe Tovrin adapter is gone: it "
                  "was unplugged or lost its USB connection\n"},
         }) {
        const int code =
            RunOnce(std::string("pod=none,adapter=MSP430F2274,adapterfault=") + c.fault, path);
        EXPECT_NE(code, 0) << c.what << "\n" << out;
        EXPECT_FALSE(adapterSupplyAfterRun) << c.what << "\n" << out;
        EXPECT_NE(out.find(c.text), std::string::npos) << c.what << "\n" << out;
        EXPECT_TRUE(out.ends_with("Operation failed\nResult = " + std::to_string(code) + "\n"))
            << c.what << "\n" << out;
    }
}

// The adapter's chip lives in the state file from run to run: the vectors
// one run programs are the password the next run must give. A wrong one is
// refused, and the F2274's 2.00 loader then erases the chip (its password is
// blank again) unless the loader key word at 0xFFDE is 0x0000.
TEST_F(ConsoleFailureTest, APasswordSetByOneRunIsCheckedByTheNext) {
    auto project = [&](const std::string& word, const std::string& more) {
        std::string password;
        for (int i = 0; i < 16; ++i)
            password += word + (i % 4 == 3 ? "\n" : " ");
        return WriteProject("MSP430F2274",
                            "<Tovrin_SeizeTarget></Tovrin_SeizeTarget>\n"
                            "<Tovrin_SetPassword strFileName=\"NoFile.txt\" "
                            "nFileType=\"FILETYPE_TI_TXT\" bPasswordSourceIsFile=\"FALSE\">\n" +
                                password + "</Tovrin_SetPassword>\n" + more +
                                "<Tovrin_PowerOff></Tovrin_PowerOff>\n");
    };
    const struct {
        const char* keyWord;  // the bytes at 0xFFDE
        bool kept;            // the chip survives a wrong password
    } cases[] = {{"FF FF", false}, {"00 00", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyWord);
        std::string vectors = std::string("@FFDE\n") + c.keyWord + " ";
        for (int i = 0; i < 32; ++i)
            vectors += i % 2 == 0 ? "34 " : "12 ";
        Write("vectors.txt", vectors + "\nq\n");
        const std::string state = Path("chip.kvchip");
        std::remove(state.c_str());
        const std::string sim = "pod=none,adapter=MSP430F2274,state=" + state;
        ASSERT_EQ(RunOnce(sim, project("0xFFFF", "<Tovrin_WriteFile strFileName=\"" +
                                                     Path("vectors.txt") +
                                                     "\" nFileType=\"FILETYPE_TI_TXT\" "
                                                     "bVerifyMem=\"TRUE\"></Tovrin_WriteFile>\n")),
                  0)
            << out;
        EXPECT_EQ(RunOnce(sim, project("0xFFFF", "")), 1) << out;
        EXPECT_NE(out.find("Password failed:  Ack failed, returned A0\nThe target's bootstrap "
                           "loader refused the password. A chip with a 2.x loader erases its "
                           "main and information memory on a wrong password.\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(RunOnce(sim, project("0x1234", "")), c.kept ? 0 : 1) << out;
        EXPECT_EQ(RunOnce(sim, project("0xFFFF", "")), c.kept ? 1 : 0) << out;
    }
}

// On modelled time the loader's pause after a load PC passes on the
// adapter's own time: the host's clock does not wait 100 ms for it.
TEST_F(ConsoleFailureTest, ALoadPcOnModelledTimeCostsNoHostPause) {
    auto project = [&](const std::string& pod, const std::string& more) {
        return WriteProject("MSP430F2274",
                            pod + kSeizeWithErasedPassword + more +
                                "<Tovrin_PowerOff></Tovrin_PowerOff>\n");
    };
    // The adapter alone, and beside the simulated pod (both open in the run).
    const struct {
        const char* sim;
        const char* pod;
    } runs[] = {{"pod=none,adapter=MSP430F2274", ""},
                {"chip=MSP430F2274,adapter=MSP430F2274",
                 "<Dravik_Open dwVCC=\"3000\"></Dravik_Open>\n"
                 "<Dravik_Identify bForceMatch=\"TRUE\"></Dravik_Identify>\n"}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.sim);
        auto hostMs = [&](const std::string& more) {
            const uint32_t start = manual.tickCount();
            EXPECT_EQ(RunOnce(r.sim, project(r.pod, more)), 0) << out;
            return manual.tickCount() - start;
        };
        const uint32_t without = hostMs("");
        const uint32_t with = hostMs("<Tovrin_LoadPC dwValue=\"0x0C22\"></Tovrin_LoadPC>\n");
        EXPECT_NE(out.find("Load PC @0x0C22 (BSL): OK"), std::string::npos) << out;
        EXPECT_LT(with - without, 100u);
    }
}

// A pod and an adapter on one board reach one chip: the image programmed
// by JTAG holds the vectors that are the loader's password, and the loader
// verifies the image.
TEST_F(ConsoleFailureTest, AnImageProgrammedByJtagIsVerifiedThroughTheLoader) {
    std::string image = "@8000\n31 40 00 04 3F 40 5A 80\n@FFE0";
    for (int i = 0; i < 32; ++i)
        image += std::string(i % 16 == 0 ? "\n" : " ") + (i % 2 == 0 ? "34" : "12");
    Write("image.txt", image + "\nq\n");
    std::string password;
    for (int i = 0; i < 16; ++i)
        password += std::string("0x1234") + (i % 4 == 3 ? "\n" : " ");
    const std::string path = WriteProject(
        "MSP430F2274",
        "<Dravik_Open dwVCC=\"3000\"></Dravik_Open>\n"
        "<Dravik_Identify bForceMatch=\"TRUE\"></Dravik_Identify>\n"
        "<Dravik_Erase dwEraseType=\"ERASE_ALL\" dwSegment=\"0x00001000\" "
        "dwLength=\"0x00000001\"></Dravik_Erase>\n"
        "<Dravik_ProgramFile strFileName=\"" +
            Path("image.txt") +
            "\" nFileType=\"FILETYPE_TI_TXT\" bVerifyMem=\"TRUE\"></Dravik_ProgramFile>\n"
            "<Dravik_Close bVccOff=\"TRUE\"></Dravik_Close>\n"
            "<Tovrin_SeizeTarget></Tovrin_SeizeTarget>\n"
            "<Tovrin_SetPassword strFileName=\"NoFile.txt\" nFileType=\"FILETYPE_TI_TXT\" "
            "bPasswordSourceIsFile=\"FALSE\">\n" +
            password +
            "</Tovrin_SetPassword>\n"
            "<Tovrin_VerifyFile strFileName=\"" +
            Path("image.txt") +
            "\" nFileType=\"FILETYPE_TI_TXT\"></Tovrin_VerifyFile>\n"
            "<Tovrin_PowerOff></Tovrin_PowerOff>\n");
    EXPECT_EQ(RunOnce("chip=MSP430F2274,adapter=MSP430F2274", path), 0) << out;
}

// A password the program does not know is never sent without asking: a
// Resend Password before any Set Password or Mass Erase asks (the console
// answers No), and a password file without a byte of the vector table is
// refused. The programmed chip keeps its data - a 2.x loader would erase it on
// the wrong password - and its own password opens it.
TEST_F(ConsoleFailureTest, APasswordTheProgramDoesNotKnowIsNeverSent) {
    std::string image = "@E000\n31 40 00 04\n@FFE0\n", words;
    for (int i = 0; i < 16; ++i) {
        image += i % 8 == 7 ? "34 12\n" : "34 12 ";
        words += i % 4 == 3 ? "0x1234\n" : "0x1234 ";
    }
    Write("image.txt", image + "q\n");
    Write("empty.txt", "");
    Write("nopassword.txt", "@E000\n31 40\nq\n");
    const std::string seize = "<Tovrin_SeizeTarget></Tovrin_SeizeTarget>\n";
    const std::string resend = "<Tovrin_ResendPassword></Tovrin_ResendPassword>\n";
    const std::string off = "<Tovrin_PowerOff></Tovrin_PowerOff>\n";
    const std::string file = "strFileName=\"" + Path("image.txt") + "\" nFileType=\"FILETYPE_TI_TXT\"";
    auto passwordFrom = [&](const std::string& name) {
        return "<Tovrin_SetPassword strFileName=\"" + Path(name) +
               "\" nFileType=\"FILETYPE_TI_TXT\" bPasswordSourceIsFile=\"TRUE\">\n" + words +
               "</Tovrin_SetPassword>\n";
    };
    auto pod = [&](const std::string& commands) {
        return "<Dravik_Open dwVCC=\"3000\"></Dravik_Open>\n"
               "<Dravik_Identify bForceMatch=\"TRUE\"></Dravik_Identify>\n" + commands +
               "<Dravik_Close bVccOff=\"TRUE\"></Dravik_Close>\n";
    };
    const std::string question =
        "Resend Password (BSL): The target's password is not known: no Set Password (BSL) gave "
        "it, and the program has not erased the chip or written its vector table (FFE0-FFFF) "
        "since it started or the target was last switched off.\n\nA programmed chip with a "
        "2.x bootstrap loader erases its main and information memory when it is sent a wrong "
        "password.\n\nSend the erased chip's password (32 bytes of 0xFF)?\nYes, no? <Auto "
        "No>\nfailed\n";
    const std::string refusal =
        "Unable to complete operation.\nNo password was sent: the target's password is not "
        "known.\nPut a Set Password (BSL) with the chip's password before the Resend Password "
        "(BSL).\n";
    // The 1.10 loader moves data only with its patch.
    UseProgramFolderWithPatch();
    for (const std::string chip : {"MSP430F2274", "MSP430FG4619", "MSP430F149"}) {
        SCOPED_TRACE(chip);
        const std::string state = Path("chip.kvchip");
        std::remove(state.c_str());
        const std::string sim = "chip=" + chip + ",adapter=" + chip + ",state=" + state;
        auto run = [&](const std::string& commands, const std::string& fault = "") {
            return RunOnce(sim + fault, WriteProject(chip, commands));
        };
        ASSERT_EQ(run(pod("<Dravik_Erase dwEraseType=\"ERASE_ALL\" dwSegment=\"0x00001000\" "
                          "dwLength=\"0x00000001\"></Dravik_Erase>\n<Dravik_ProgramFile " +
                          file + " bVerifyMem=\"TRUE\"></Dravik_ProgramFile>\n")),
                  0)
            << out;
        EXPECT_EQ(run(seize + resend + off), 1) << out;
        EXPECT_NE(out.find(question + "\nPower Off (BSL): OK\n" + refusal), std::string::npos)
            << out;
        EXPECT_FALSE(adapterSupplyAfterRun) << out;
        for (const char* name : {"empty.txt", "nopassword.txt"}) {
            EXPECT_EQ(run(seize + passwordFrom(name) + off), 1) << out;
            EXPECT_NE(out.find(Path(name) + " holds no password: no byte at FFE0-FFFF\n"),
                      std::string::npos)
                << out;
        }
        EXPECT_EQ(run(pod("<Dravik_VerifyFile " + file + "></Dravik_VerifyFile>\n")), 0) << out;
        EXPECT_EQ(run(seize + passwordFrom("image.txt") + "<Tovrin_VerifyFile " + file +
                      "></Tovrin_VerifyFile>\n" + off),
                  0)
            << out;
        // After a Mass Erase the erased chip's password is the right one: no question.
        EXPECT_EQ(run(seize + "<Tovrin_MassErase></Tovrin_MassErase>\n" + resend + off), 0) << out;
        EXPECT_EQ(out.find("Yes, no?"), std::string::npos) << out;
        // A vector cell that does not take, written without bVerifyMem: a loader
        // from 1.40 on refuses the write, the 1.10 one takes it and the read-back
        // finds it. The bytes written there are not the chip's password, and the
        // run never sends them.
        EXPECT_EQ(
            run(seize + "<Tovrin_MassErase></Tovrin_MassErase>\n" + resend + "<Tovrin_WriteFile " +
                    file + " bVerifyMem=\"FALSE\"></Tovrin_WriteFile>\n" + resend + off,
                ",leaky=0xFFFE"),
            1)
            << out;
        EXPECT_NE(out.find("Write File 'image' (BSL): "), std::string::npos) << out;
        EXPECT_EQ(out.find("refused the password"), std::string::npos) << out;
        EXPECT_EQ(Word(AdapterChip(), 0xFFFE), 0x12FF);  // the byte at FFFE stayed erased
    }
}

// What the loader's password is after the program changed the chip in the same
// run: bytes it wrote at FFE0-FFFF and read back are the chip's password, an
// erase makes it the erased chip's, and a password worked out that way is
// forgotten when the target is switched off (the board may have been changed);
// a password the user gave keeps. The chip keeps what the run programmed.
TEST_F(ConsoleFailureTest, AfterTheRunChangedTheChipTheKeptPasswordIsTheChipsOrNone) {
    std::string image = "@E000\n31 40 00 04\n@FFE0\n", words, ones;
    for (int i = 0; i < 16; ++i) {
        image += i % 8 == 7 ? "34 12\n" : "34 12 ";
        words += i % 4 == 3 ? "0x1234\n" : "0x1234 ";
        ones += i % 4 == 3 ? "0xFFFF\n" : "0xFFFF ";
    }
    Write("image.txt", image + "q\n");
    auto password = [](const std::string& values) {
        return "<Tovrin_SetPassword strFileName=\"NoFile.txt\" nFileType=\"FILETYPE_TI_TXT\" "
               "bPasswordSourceIsFile=\"FALSE\">\n" + values + "</Tovrin_SetPassword>\n";
    };
    const std::string seize = "<Tovrin_SeizeTarget></Tovrin_SeizeTarget>\n";
    const std::string off = "<Tovrin_PowerOff></Tovrin_PowerOff>\n";
    const std::string erase = seize + password(ones) + "<Tovrin_MassErase></Tovrin_MassErase>\n";
    const std::string program = erase + "<Tovrin_WriteFile strFileName=\"" + Path("image.txt") +
                                "\" nFileType=\"FILETYPE_TI_TXT\" bVerifyMem=\"TRUE\">"
                                "</Tovrin_WriteFile>\n";
    const std::string readBack = seize + "<Tovrin_ResendPassword></Tovrin_ResendPassword>\n"
                                 "<Tovrin_ReadRangeToFile strFileName=\"" + Path("back.txt") +
                                 "\" nFileType=\"FILETYPE_TI_TXT\" dwAddress=\"65504\" "
                                 "dwLength=\"32\"></Tovrin_ReadRangeToFile>\n" + off;
    auto memory = [](const char* command, const char* address, const char* count,
                     const std::string& values, const char* pattern) {
        return std::string("<") + command + " dwAddress=\"" + address + "\" dwCount=\"" + count +
               "\" wValueType=\"WORD\"" + pattern + ">\n" + values + "\n</" + command + ">\n";
    };
    const std::string refusal =
        "Resend Password (BSL): The target's password is not known: no Set Password (BSL) gave "
        "it, and the program has not erased the chip or written its vector table (FFE0-FFFF) "
        "since it started or the target was last switched off.";
    // The pod on the same board: it programs or only switches the target.
    const std::string pod = "<Dravik_Open dwVCC=\"3000\"></Dravik_Open>\n"
                            "<Dravik_Identify bForceMatch=\"TRUE\"></Dravik_Identify>\n";
    auto podClose = [](const char* vccOff) {
        return std::string("<Dravik_Close bVccOff=\"") + vccOff + "\"></Dravik_Close>\n";
    };
    const std::string podProgram =
        "<Dravik_ProgramFile strFileName=\"" + Path("image.txt") +
        "\" nFileType=\"FILETYPE_TI_TXT\" bVerifyMem=\"TRUE\"></Dravik_ProgramFile>\n";
    const struct {
        const char* what;
        std::string commands;
        int code;
        unsigned start, vector;  // the words at E000 and FFE0 afterwards
        bool podToo = false;     // the pod is on the board as well
    } rows[] = {
        {"program, then read back", program + readBack, 0, 0x4031, 0x1234},
        {"program, switch off, then read", program + off + readBack, 1, 0x4031, 0x1234},
        {"the vectors by Write Memory, then read",
         erase + memory("Tovrin_WriteMemory", "0x0000FFE0", "0x00000010", words, "") + readBack,
         0, 0xFFFF, 0x1234},
        {"only the reset vector by Fill Memory after the erase, then read",
         erase + memory("Tovrin_FillMemory", "0x0000FFFE", "0x00000001", "0x1234",
                        " dwPatternCount=\"0x00000001\"") + readBack,
         0, 0xFFFF, 0xFFFF},
        {"program, switch off, the user's password, switch off, then read",
         program + off + seize + password(words) + off + readBack, 0, 0x4031, 0x1234},
        {"the user's password, erase the vectors' segment, then read",
         program + off + seize + password(words) +
             "<Tovrin_EraseSegment dwSegment=\"0x0000FE00\" dwLength=\"0x00000200\">"
             "</Tovrin_EraseSegment>\n" + readBack,
         0, 0x4031, 0xFFFF},
        {"erase through the adapter, program through the pod, then read",
         erase + pod + podProgram + podClose("FALSE") + readBack, 1, 0x4031, 0x1234, true},
        {"erase through the adapter, the pod switches the target off, then read",
         erase + pod + podClose("TRUE") + readBack, 1, 0xFFFF, 0xFFFF, true},
    };
    for (const std::string chip : {"MSP430F2274", "MSP430FG4619"}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(chip + ": " + row.what);
            std::remove(Path("back.txt").c_str());
            const std::string board = (row.podToo ? "chip=" + chip : "pod=none") + ",adapter=" + chip;
            EXPECT_EQ(RunOnce(board, WriteProject(chip, row.commands)), row.code)
                << out;
            EXPECT_EQ(out.find(refusal) != std::string::npos, row.code != 0) << out;
            EXPECT_EQ(Word(AdapterChip(), 0xE000), row.start);
            EXPECT_EQ(Word(AdapterChip(), 0xFFE0), row.vector);
            EXPECT_EQ(Read(Path("back.txt")).empty(), row.code != 0);
        }
    }
}

// An image file cut short (a build still writing it, a copy broken off) or
// damaged inside (a line end, a colon or a blank lost, a line of text in place
// of a record, something after the end) is refused by Write File, Verify File,
// Set Password from a file and the pod's Program File before anything is
// sent, naming the file, the line and what is wrong; the whole file beside it
// passes, also as DOS tools write it. A refused write leaves the erased chip
// blank.
TEST_F(ConsoleFailureTest, ACutOrDamagedImageFileIsRefusedWhereTheWholeOnePasses) {
    std::string vectors;
    for (int i = 0; i < 16; ++i)
        vectors += i % 8 == 7 ? "34 12\n" : "34 12 ";
    const std::string text = "@E000\n31 40 00 04\n@FFE0\n" + vectors;
    const std::string start = ":04E0000031400004A7\n";
    const std::string low = ":10FFE00034123412341234123412341234123412E1";
    const std::string high = ":10FFF00034123412341234123412341234123412D1";
    const std::string hex = start + low + "\n" + high + "\n";
    const std::string end = ":00000001FF\n";
    // The refusal, '$' for the file's path; empty: the file passes. The program's
    // follows "Unable to complete operation.\n", the pod's its error number.
    auto cut = [](int line, const std::string& lacks, const std::string& last) {
        return "$ ends at line " + std::to_string(line) + " without " + lacks +
               ": the file may be cut short\n" + last;
    };
    auto parsing = [](int line, const std::string& shown, const std::string& why) {
        return "Error parsing line " + std::to_string(line) + " of $\n" + shown + "\n" + why;
    };
    auto podLine = [](int line, const std::string& why) {
        return "Line " + std::to_string(line) + " of $: " + why + "\n";
    };
    const std::string noQ = "$: No end mark \"q\" at the end of the file\n";
    const std::string unknown = "Unrecognized source line\n";
    const std::string notRecord = "Line is not a hex record: it does not begin with ':'\n";
    const std::string afterSum = "Hex record has characters after its checksum\n";
    const struct {
        const char* name;
        std::string content;
        std::string refusal;     // by the program's reader
        std::string podRefusal;  // by the pod's
    } files[] = {
        {"whole.txt", text + "q\n", "", ""},
        {"dos.txt", "@E000\r\n31 40 00 04\r\n@FFE0\r\n" + vectors + "q\r\n\r\n\x1A", "", ""},
        {"qeof.txt", text + "q\x1A", "", ""},
        {"noq.txt", text, cut(5, "its end line 'q'", "34 12"), noQ},
        {"half.txt", "@E000\n31 40 0",
         cut(2, "the second digit of its last byte and its end line 'q'", "31 40 0\n"), noQ},
        {"afterq.txt", text + "q\n@F000\n01\n", cut(8, "its end line 'q'", "01\n"), noQ},
        {"quit.txt", text + "quit now\n", parsing(6, "quit now", unknown + "QUIT NOW\n"),
         podLine(6, "invalid data line")},
        {"qnul.txt", text + std::string("q\0 more\n", 8), parsing(6, "q\\x00 more", unknown),
         podLine(6, "invalid data line")},
        {"eofmid.txt", text + "q\n\x1A\n", parsing(7, "\\x1A", unknown + "\\x1A\n"),
         podLine(7, "data before the first address line")},
        {"runtogether.txt", "@E000\n31 40 0004\n@FFE0\n" + vectors + "q\n",
         parsing(2, "31 40 0004", "Unable to parse bytes from "), podLine(2, "invalid data line")},
        {"whole.hex", hex + end, "", ""},
        {"dos.hex", ":04E0000031400004A7\r\n" + low + "\r\n" + high + "\r\n:00000001FF\r\n\r\n\x1A",
         "", ""},
        {"noend.hex", hex, cut(3, "its end record :00000001FF", ":10FFF000"),
         "$: No end of file record\n"},
        {"joined.hex", start + low + high + "\n" + end,
         parsing(2, low + high.substr(0, 21) + "...", afterSum), podLine(2, "invalid record")},
        {"nocolon.hex", start + low + "\n" + high.substr(1) + "\n" + end,
         parsing(3, high.substr(1), notRecord), podLine(3, "invalid record")},
        {"textline.hex", start + low + "\nrecord lost in transfer\n" + end,
         parsing(3, "record lost in transfer", notRecord), podLine(3, "invalid record")},
        {"trailing.hex", ":04E0000031400004A7 x\n" + low + "\n" + high + "\n" + end,
         parsing(1, ":04E0000031400004A7 x", afterSum), podLine(1, "invalid record")},
        {"afterend.hex", hex + end + ":02F0000001020B\n" + end,
         parsing(5, ":02F0000001020B", "Hex record after the end record :00000001FF\n"),
         podLine(5, "line after the end of file record")},
        // Moved away before the run: named by both readers.
        {"gone.txt", "", "Cannot open $\nNo such file or directory\n",
         "Cannot open $\nNo such file or directory\n"},
    };
    for (const auto& f : files)
        if (std::string_view(f.name) != "gone.txt") Write(f.name, f.content);
    auto file = [&](const char* element, const std::string& name, const std::string& more) {
        const bool intel = name.ends_with(".hex");
        return std::string("<") + element + " strFileName=\"" + Path(name) + "\" nFileType=\"" +
               (intel ? "FILETYPE_INTEL_HEX" : "FILETYPE_TI_TXT") + "\"" + more + "</" +
               element + ">\n";
    };
    const std::string erase = kSeizeWithErasedPassword + "<Tovrin_MassErase></Tovrin_MassErase>\n";
    const std::string program = erase + file("Tovrin_WriteFile", "whole.txt", " bVerifyMem=\"TRUE\">");
    const std::string off = "<Tovrin_PowerOff></Tovrin_PowerOff>\n";
    const struct {
        const char* what;
        std::function<std::string(const std::string&)> commands;
        bool writes;  // the command writes the chip
        bool pod = false;
    } steps[] = {
        {"Write File",
         [&](const std::string& name) {
             return erase + file("Tovrin_WriteFile", name, " bVerifyMem=\"TRUE\">") + off;
         },
         true},
        {"Verify File",
         [&](const std::string& name) {
             return program + file("Tovrin_VerifyFile", name, ">") + off;
         },
         false},
        {"Set Password from a file",
         [&](const std::string& name) {
             return program + "<Tovrin_SeizeTarget></Tovrin_SeizeTarget>\n" +
                    file("Tovrin_SetPassword", name,
                         " bPasswordSourceIsFile=\"TRUE\">\n"
                         "0xFFFF 0xFFFF 0xFFFF 0xFFFF\n0xFFFF 0xFFFF 0xFFFF 0xFFFF\n"
                         "0xFFFF 0xFFFF 0xFFFF 0xFFFF\n0xFFFF 0xFFFF 0xFFFF 0xFFFF\n") +
                    off;
         },
         false},
        {"the pod's Program File",
         [&](const std::string& name) {
             return "<Dravik_Open dwVCC=\"3000\"></Dravik_Open>\n" + kIdentify +
                    file("Dravik_ProgramFile", name, " bVerifyMem=\"TRUE\">") +
                    "<Dravik_Close bVccOff=\"TRUE\"></Dravik_Close>\n";
         },
         true, true},
    };
    prepare = [](sim::SimBackend& devices) {
        if (auto pod = devices.findAs<sim::DravikPod>(sim::kDravikDescription))
            pod->chip()->poke16(0xF000, 0xA55A);
    };
    for (const auto& step : steps) {
        for (const auto& f : files) {
            SCOPED_TRACE(std::string(step.what) + " " + f.name);
            std::string refusal = step.pod ? f.podRefusal : f.refusal;
            const bool passes = refusal.empty();
            if (!passes) refusal.replace(refusal.find('$'), 1, Path(f.name));
            const int code = RunOnce(step.pod ? "chip=MSP430F2274" : "pod=none,adapter=MSP430F2274",
                                     WriteProject("MSP430F2274", step.commands(f.name)));
            EXPECT_EQ(code != 0, !passes) << out;
            if (!step.pod) {
                EXPECT_EQ(code, passes ? 0 : 1);
            }
            if (!passes) {
                const std::string before = step.pod ? "\n" : "Unable to complete operation.\n";
                EXPECT_NE(out.find(before + refusal), std::string::npos) << out;
            }
            const bool programmed = passes || !step.writes;
            sim::Chip& chip = step.pod ? PodChip() : AdapterChip();
            EXPECT_EQ(Word(chip, 0xE000), programmed ? 0x4031u : 0xFFFFu);
            EXPECT_EQ(Word(chip, 0xFFE0), programmed ? 0x1234u : 0xFFFFu);
            // The pod's refusal comes before its erase.
            if (step.pod && !passes) {
                EXPECT_EQ(Word(chip, 0xF000), 0xA55Au);
            }
        }
    }
}

// A 1.10 loader needs its patch after the password: a refusal of any of the
// patch's frames names that step (the password was accepted), and a write
// the loader acknowledges but that did not take (flash bits cannot go back to
// 1 without an erase) fails the run by the library's own read-back.
TEST_F(ConsoleFailureTest, OnALoaderThatNeedsItsPatchEveryStepIsNamed) {
    const std::uint32_t patchBytes = UseProgramFolderWithPatch();
    Write("zeros.txt", "@1100\n00 00\nq\n");
    Write("ones.txt", "@1100\n0F F0\nq\n");
    auto writeFile = [&](const std::string& name) {
        return "<Tovrin_WriteFile strFileName=\"" + Path(name) +
               "\" nFileType=\"FILETYPE_TI_TXT\" bVerifyMem=\"TRUE\"></Tovrin_WriteFile>\n";
    };
    auto project = [&](const std::string& more) {
        return WriteProject("MSP430F149", kSeizeWithErasedPassword + more +
                                              "<Tovrin_PowerOff></Tovrin_PowerOff>\n");
    };
    const std::string accepted = "Password failed:  The password was accepted, but the loader ";
    const struct {
        const char* what;
        const char* fault;
        std::string commands;
        int code;
        std::string text;
    } cases[] = {
        {"the patch applied, the bytes written and read back", "", writeFile("zeros.txt"), 0,
         "Write File 'zeros' (BSL): " + Path("zeros.txt") + " \n.OK\n"},
        {"the loader refuses the patch's load PC", ",adapterfault=nak:3", "", 1,
         accepted + "patch failed at its load PC 0C22\nAck failed, returned A0\n"},
        {"the loader refuses the password of the restarted loader", ",adapterfault=nak:4", "", 1,
         accepted + "patch failed at the password for the restarted loader\nAck failed, "
                    "returned A0\n"},
        {"the loader refuses the patch's write", ",adapterfault=nak:5", "", 1,
         accepted + "patch failed at its write of " + std::to_string(patchBytes) +
             " bytes at 0220\nAck failed, returned A0\n"},
        {"a write that does not take", "", writeFile("zeros.txt") + writeFile("ones.txt"), 1,
         "Unable to complete operation.\nVerify failed at address 1100\n"},
        {"the loader refuses the patch's load PC before a write", ",adapterfault=nak:7",
         writeFile("zeros.txt"), 1,
         "Unable to complete operation.\nThe loader patch failed at its load PC 0220 before the "
         "write of 2 bytes at 1100\nAck failed, returned A0\nThe loader refused the patch step: "
         "it answered NAK (A0)\n"},
        {"the loader refuses the patch's load PC before the write's read-back",
         ",adapterfault=nak:9", writeFile("zeros.txt"), 1,
         "Unable to complete operation.\nUnable to verify data\nThe loader patch failed at its load PC 0220 before the "
         "read of 2 bytes at 1100\nAck failed, returned A0\nThe loader refused the patch step: "
         "it answered NAK (A0)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int code = RunOnce(std::string("pod=none,adapter=MSP430F149") + c.fault,
                                 project(c.commands));
        EXPECT_EQ(code, c.code) << out;
        EXPECT_NE(out.find(c.text), std::string::npos) << out;
        EXPECT_FALSE(adapterSupplyAfterRun) << out;
    }
    // The cells kept what the first write gave them.
    EXPECT_EQ(Word(AdapterChip(), 0x1100), 0x0000u);
}

TEST_F(ConsoleFailureTest, AGoodRunRunsNoPowerOffOfItsOwn) {
    const std::string path =
        WriteProject("MSP430F149",
                     "<Dravik_Open dwVCC=\"3000\"></Dravik_Open>\n"
                     "<Dravik_Identify bForceMatch=\"TRUE\"></Dravik_Identify>\n"
                     "<Dravik_Close bVccOff=\"FALSE\"></Dravik_Close>\n");
    EXPECT_EQ(RunOnce("chip=MSP430F149", path), 0) << out;
    EXPECT_EQ(out.find("VCC Off"), std::string::npos) << out;
    EXPECT_EQ(vccAfterRun, 3000) << out;
    EXPECT_TRUE(out.ends_with("Operation succeeded\nResult = 0\n")) << out;
}

}  // namespace
}  // namespace kv::testing
