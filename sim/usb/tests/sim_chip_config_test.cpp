// Chip items of the simulator configuration: the profile, the state file that
// keeps a programmed chip from one run to the next, and the chip faults.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "kelvane/platform/usb.h"
#include "kelvane/sim/dravik_pod.h"
#include "kelvane/sim/sim_adapter_target.h"
#include "kelvane/sim/sim_backend.h"

namespace {

using namespace kv::sim;
namespace usb = kv::usb;
using Bytes = std::vector<uint8_t>;

// Sends one command to an open pod and reads `n` reply bytes.
Bytes send(usb::Handle h, const Bytes& command, uint32_t n) {
    // Each call reuses `count`: its value after the write is discarded and it is zeroed before the
    // read, so only the read's byte count sizes the reply.
    uint32_t count = 0;
    usb::write(h, command.data(), static_cast<uint32_t>(command.size()), &count);
    Bytes reply(n);
    count = 0;
    // With `n` zero no read is issued, so the command is sent without waiting for an answer and
    // the result is empty.
    if (n) usb::read(h, reply.data(), n, &count);
    // A short or failed read gives a shorter or empty vector, which then compares unequal to the
    // expected reply instead of carrying leftover zero bytes.
    reply.resize(count);
    return reply;
}

// Writes words with both block flags to a held CPU.
void writeWords(usb::Handle h, uint16_t address, const std::vector<uint16_t>& words) {
    // The bytes are the opcode, two fixed bytes, the address high byte then low byte, a zero, and
    // the word count in one byte. The count wraps past 255 words. For example, 0xF000 with two
    // words gives 0xF0, 0x00, 0, 2 before the data.
    Bytes c{106,
            0x03,
            0x00,
            static_cast<uint8_t>(address >> 8),
            static_cast<uint8_t>(address),
            0,
            static_cast<uint8_t>(words.size())};
    // Each word goes high byte first, so 0xCAFE is sent as 0xCA, 0xFE.
    for (uint16_t w : words) {
        c.push_back(static_cast<uint8_t>(w >> 8));
        c.push_back(static_cast<uint8_t>(w));
    }
    // EXPECT rather than ASSERT, so a rejected write is reported and the caller still goes on.
    EXPECT_EQ(send(h, c, 2), (Bytes{107, 0}));
}

// Opens the pod, powers the chip, connects and holds the CPU.
usb::Handle openAndHold(std::shared_ptr<SimBackend> backend) {
    // The backend is installed before `open`, so the handle is opened on this simulator. The
    // caller keeps its own shared pointer to query the pod afterwards.
    usb::setBackend(std::move(backend));
    usb::Handle h = 0;
    EXPECT_EQ(usb::open(kDravikDescription, usb::kOpenByDescription, &h), usb::kOk);
    send(h, {52, 0x0B, 0xB8}, 0);
    send(h, {32}, 0);
    // This is the only setup step whose reply is checked. The other steps are sent unchecked, or
    // their reply bytes are ignored.
    EXPECT_EQ(send(h, {56, 0xFF}, 2), (Bytes{57, 0x89}));
    send(h, {64, 0xC8, 0x24, 0x01}, 3);
    return h;
}

// Items not named, such as `mute`, keep their default of false. The fault item yields exactly one
// fault, of kind Status.
TEST(SimChipConfig, ProfileBudgetAndChipFaults) {
    SimBackend backend;
    std::string error;
    ASSERT_TRUE(
        configureSimBackend("chip=MSP430FG4619,budget=500,jtagafter=2,entry,fused,"
                            "fault=status:176:7:2",
                            backend, &error))
        << error;
    auto pod = backend.findAs<DravikPod>(kDravikDescription);
    ASSERT_TRUE(pod && pod->chip());
    EXPECT_EQ(pod->chip()->profile().name, "MSP430FG4619");
    const PodConfig c = pod->config();
    EXPECT_EQ(c.budget, 500u);
    EXPECT_EQ(c.target.jtagAfter, 2u);
    EXPECT_TRUE(c.target.needsEntry);
    EXPECT_TRUE(c.target.fused);
    EXPECT_FALSE(c.target.mute);
    ASSERT_EQ(c.faults.size(), 1u);
    EXPECT_EQ(c.faults[0].kind, PodFaultKind::Status);

    // With `chip=none` the pod exists but holds no chip, and `nojtag` is accepted alongside it.
    SimBackend none;
    ASSERT_TRUE(configureSimBackend("chip=none,nojtag", none, &error));
    EXPECT_FALSE(none.findAs<DravikPod>(kDravikDescription)->chip());
    // The same backend is reused after a successful configuration. An unknown chip name fails, and
    // the error quotes the whole item.
    EXPECT_FALSE(configureSimBackend("chip=MSP430F999", none, &error));
    EXPECT_EQ(error, "unknown simulator setting \"chip=MSP430F999\"");
}

TEST(SimChipConfig, DeviceTableNamesRowsAndFuses) {
    auto backend = std::make_shared<SimBackend>();
    std::string error;
    ASSERT_TRUE(
        configureSimBackend("chip=MSP430F133,fuses=0x85,fault=status:26:5:1", *backend, &error))
        << error;
    auto pod = backend->findAs<DravikPod>(kDravikDescription);
    ASSERT_TRUE(pod && pod->chip());
    const DeviceProfile& p = pod->chip()->profile();
    EXPECT_EQ(p.name, "MSP430F133");
    EXPECT_EQ(p.deviceClass, 3);
    EXPECT_EQ(p.mainStart, 0xE000u);
    EXPECT_EQ(p.idBlock[0], 0xF1);
    EXPECT_EQ(p.idBlock[1], 0x49);
    // `fuses=0x85` is read as hex and reaches the chip's configuration fuses unchanged.
    EXPECT_EQ(pod->chip()->configFuses(), 0x85);

    // The fuse command answers the injected result with the byte it read.
    usb::Handle h = openAndHold(backend);
    send(h, {54, 0x10, 0x04}, 0);
    EXPECT_EQ(send(h, {26, 0x00, 0x80}, 3), (Bytes{27, 5, 0x85}));
    // The second identical call no longer gets the injected result. It still echoes the same fuse
    // byte 0x85.
    EXPECT_EQ(send(h, {26, 0x00, 0x80}, 3), (Bytes{27, 3, 0x85})) << "already configured";
    usb::close(h);
    // This uninstalls the backend, so the next test starts with none installed.
    usb::setBackend(nullptr);

    SimBackend rows;
    // A chip can be chosen by table row: row 44 resolves to MSP430F169 and row 92 is rejected. A
    // fuse value of 256 is rejected where 0x85 passed.
    ASSERT_TRUE(configureSimBackend("chip=row:44", rows, &error)) << error;
    const DeviceProfile& r = rows.findAs<DravikPod>(kDravikDescription)->chip()->profile();
    EXPECT_EQ(r.name, "MSP430F169");
    EXPECT_EQ(r.idBlock[1], 0x6C);
    EXPECT_FALSE(configureSimBackend("chip=row:92", rows, &error));
    EXPECT_FALSE(configureSimBackend("fuses=256", rows, &error));
}

TEST(SimChipConfig, FlashRulesAndOscillatorScale) {
    std::string error;
    SimBackend strict;
    ASSERT_TRUE(configureSimBackend("chip=MSP430F2274", strict, &error)) << error;
    const auto& chip = *strict.findAs<DravikPod>(kDravikDescription)->chip();
    EXPECT_TRUE(chip.flash().strict());
    // Without `lenient` the flash is strict, and without `dco` the clock scale is exactly 1.0.
    EXPECT_EQ(chip.clocks().scale(), 1.0);

    SimBackend lenient;
    ASSERT_TRUE(configureSimBackend("chip=MSP430FG4619,lenient,dco=0.4", lenient, &error)) << error;
    const auto& slow = *lenient.findAs<DravikPod>(kDravikDescription)->chip();
    EXPECT_FALSE(slow.flash().strict());
    EXPECT_EQ(slow.clocks().scale(), 0.4);

    SimBackend behindAdapter;
    // With `pod=none` the chip sits behind the adapter instead. `lenient` and `dco` apply to that
    // chip just as they do to a pod's chip.
    ASSERT_TRUE(
        configureSimBackend("pod=none,adapter=MSP430F2274,lenient,dco=2.5", behindAdapter, &error))
        << error;
    auto adapter = behindAdapter.findAs<AdapterWithChip>(TovrinAdapter::kDescription);
    ASSERT_TRUE(adapter);
    EXPECT_FALSE(adapter->chip().flash().strict());
    EXPECT_EQ(adapter->chip().clocks().scale(), 2.5);

    SimBackend fast;
    // `dco` alone, with no `chip=`, still gives the pod a chip. Both ends of the accepted range
    // hold: 0.4 and 6 pass, while 0.39 and 6.5 below fail.
    ASSERT_TRUE(configureSimBackend("dco=6", fast, &error)) << error;
    EXPECT_EQ(fast.findAs<DravikPod>(kDravikDescription)->chip()->clocks().scale(), 6.0);

    SimBackend bad;
    for (const char* item :
         {"dco=0.39", "dco=6.5", "dco=", "dco=fast", "lenient=1", "leaky=", "leaky=0x100000"}) {
        EXPECT_FALSE(configureSimBackend(item, bad, &error)) << item;
        // Every rejection uses the same message, quoting the item exactly as given.
        EXPECT_EQ(error, std::string("unknown simulator setting \"") + item + "\"");
    }
}

TEST(SimChipConfig, StateFileKeepsAProgrammedChip) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "kelvane_sim_chip_state.kvchip").string();
    // Removing any leftover from an earlier run makes the first block start from no file.
    // `std::remove` failing on a missing file is ignored.
    std::remove(path.c_str());
    {
        auto backend = std::make_shared<SimBackend>();
        std::string error;
        ASSERT_TRUE(configureSimBackend("state=" + path, *backend, &error)) << error;
        usb::Handle h = openAndHold(backend);
        writeWords(h, 0x0120, {0x5A80});
        writeWords(h, 0x012A, {0xA542});
        writeWords(h, 0x012C, {0xA500});
        writeWords(h, 0x0128, {0xA540});
        writeWords(h, 0xF000, {0xCAFE, 0xBEEF});
        // The file exists while the handle is still open, so saving follows each change rather
        // than waiting for `close`.
        EXPECT_TRUE(std::filesystem::exists(path));  // saved after the change already
        // A read leaves the file as it was; a write that changes the chip saves
        // it again, into a new file renamed over it (a new inode: the old file
        // still held its own while the new one was made).
        struct stat saved = {};
        struct stat now = {};
        ASSERT_EQ(::stat(path.c_str(), &saved), 0);
        // This reads two words at 0xF000 with reply length 8, the same request the second block
        // checks. An unchanged inode shows that the read did not save.
        send(h, {102, 0x03, 0x00, 0xF0, 0x00, 0, 2}, 8);
        ASSERT_EQ(::stat(path.c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, saved.st_ino);
        writeWords(h, 0x0200, {0x1234});
        ASSERT_EQ(::stat(path.c_str(), &now), 0);
        // A write that changes the chip produces a different inode, so the file was replaced
        // rather than rewritten in place.
        EXPECT_NE(now.st_ino, saved.st_ino);
        usb::close(h);
        usb::setBackend(nullptr);
    }
    {
        auto backend = std::make_shared<SimBackend>();
        std::string error;
        ASSERT_TRUE(configureSimBackend("state=" + path, *backend, &error)) << error;
        auto pod = backend->findAs<DravikPod>(kDravikDescription);
        // The state file restores memory contents but not power, which `openAndHold` switches on
        // again.
        EXPECT_FALSE(pod->chip()->powered());  // the pod's supply starts off
        usb::Handle h = openAndHold(backend);
        // The words written in the first block come back high byte first after the four header
        // bytes, so the contents survived the reload.
        EXPECT_EQ(send(h, {102, 0x03, 0x00, 0xF0, 0x00, 0, 2}, 8),
                  (Bytes{103, 0, 0, 2, 0xCA, 0xFE, 0xBE, 0xEF}));
        usb::close(h);
        usb::setBackend(nullptr);
    }
    {
        // The temporary stream closes at the end of this statement, so the text is flushed before
        // the configuration reads the file.
        std::ofstream(path, std::ios::binary) << "not a chip";
        SimBackend backend;
        std::string error;
        EXPECT_FALSE(configureSimBackend("state=" + path, backend, &error));
        // A file that is not a chip state fails the configuration with a non-empty error instead
        // of starting from an empty chip.
        EXPECT_FALSE(error.empty());
    }
    // The state file is removed again so no run leaves it behind.
    std::remove(path.c_str());
}

}  // namespace
