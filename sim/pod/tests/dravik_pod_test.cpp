/*
 * Drives DravikPod through its USB interface and checks what the host reads back. Writes are
 * answered synchronously, so a helper that writes and then drains rx_ sees the whole reply at
 * once. The tests cover the pod-level queries, a firmware update done in blocks and its
 * verification, commands split across writes, the size-bounded logs, injected faults, and the
 * timing of the read wait against a manual clock.
 */
#include "kelvane/sim/dravik_pod.h"

#include <gtest/gtest.h>

#include "kelvane/platform/clock.h"
#include "kelvane/sim/pod_firmware.h"

namespace {

using namespace kv::sim;
using Bytes = std::vector<uint8_t>;

// Reads exactly what is available right after the write, which works because the pod answers
// during write.
Bytes send(DravikPod& pod, const Bytes& bytes) {
    size_t written = 0;
    EXPECT_EQ(pod.write(bytes.data(), bytes.size(), &written), kv::usb::kOk);
    Bytes out(pod.rxAvailable());
    pod.read(out.data(), out.size());
    return out;
}

// Packs the word count into one byte and each word high byte first; a count above 255 would not
// fit.
Bytes writeBlock(const std::vector<uint16_t>& image, size_t first, size_t words) {
    Bytes b{kPodWriteFlashBuffer, static_cast<uint8_t>(words)};
    for (size_t i = first; i < first + words; ++i) {
        b.push_back(static_cast<uint8_t>(image[i] >> 8));
        b.push_back(static_cast<uint8_t>(image[i]));
    }
    return b;
}

// Erases and then sends blocks of up to 126 words, expecting each block to be taken whole. Words
// from upTo onwards stay erased.
void update(DravikPod& pod, const std::vector<uint16_t>& image, size_t upTo) {
    EXPECT_EQ(send(pod, {kPodEraseFlash}), (Bytes{9, 0, 0}));
    for (size_t first = 0; first < upTo; first += 126) {
        const size_t n = std::min<size_t>(126, upTo - first);
        EXPECT_EQ(send(pod, writeBlock(image, first, n)), (Bytes{11, static_cast<uint8_t>(n)}));
    }
}

TEST(DravikPodModel, AnswersThePodLevelQueries) {
    PodConfig config;
    config.serial = 0x01020304;
    config.debugValue = 0xBEEF;
    config.setHardwareLetter('E');
    DravikPod pod(config);
    EXPECT_EQ(pod.description(), "Dravik - MSP430 Flash Programmer");
    EXPECT_EQ(send(pod, {kPodPing}), (Bytes{19}));
    const Bytes version = send(pod, {kPodReportVersion});
    ASSERT_EQ(version.size(), 17u);
    EXPECT_EQ(version[0], 21);
    EXPECT_EQ(std::string(version.begin() + 1, version.end()), "DRV-1E-A02.03.03");
    EXPECT_EQ(send(pod, {kPodReportSerial}), (Bytes{23, 1, 2, 3, 4}));
    EXPECT_EQ(send(pod, {kPodDebug}), (Bytes{31, 0xBE, 0xEF, 0, 0}));
    EXPECT_EQ(send(pod, {kPodVerifyFlash}), (Bytes{13, 0}));
    EXPECT_EQ(pod.count(kPodReportVersion), 1u);
    // These are the command ids in the order sent, taken from the records.
    EXPECT_EQ(pod.commands(), (Bytes{18, 20, 22, 30, 12}));
}

TEST(DravikPodModel, UpdateInstallsTheNewVersionAndInterruptionsAreFound) {
    PodConfig config;
    config.firmware = "02.01.00";
    DravikPod pod(config);
    EXPECT_EQ(pod.firmwareVersion(), "02.01.00");
    const auto image = podfw::buildImage("02.03.03");

    // Only 2000 words are written (16 blocks), so the rest stays erased and the check fails.
    update(pod, image, 2000);
    EXPECT_EQ(send(pod, {kPodVerifyFlash}), (Bytes{13, podfw::kVerifyBadCheck}));
    update(pod, image, image.size());
    EXPECT_EQ(send(pod, {kPodVerifyFlash}), (Bytes{13, 0}));
    EXPECT_EQ(pod.firmwareVersion(), "02.03.03");
    EXPECT_EQ(pod.flash(), image);
    // The 16 blocks of the partial update are added to the 40 blocks of the full one.
    EXPECT_EQ(pod.count(kPodWriteFlashBuffer), 16u + 40u);
    // The last block of the full update carries 53 words, or 106 bytes.
    EXPECT_EQ(pod.flashWriteSizes().back(), 106u);

    send(pod, {kPodEraseFlash});
    // After an erase no intact image is found, so the version falls back to 00.00.00.
    EXPECT_EQ(pod.firmwareVersion(), "00.00.00") << "an erased pod answers from its boot loader";
}

TEST(DravikPodModel, WritingWithoutEraseCorruptsTheFlash) {
    PodConfig config;
    config.firmware = "02.01.00";
    DravikPod pod(config);
    const auto image = podfw::buildImage("02.03.03");
    for (size_t first = 0; first < image.size(); first += 126)
        send(pod, writeBlock(image, first, std::min<size_t>(126, image.size() - first)));
    EXPECT_NE(send(pod, {kPodVerifyFlash}), (Bytes{13, 0}));
}

TEST(DravikPodModel, CommandsMayArriveInPiecesAndUnknownBytesAreOnlyLogged) {
    DravikPod pod;
    EXPECT_EQ(send(pod, {kPodWriteFlashBuffer, 2}), Bytes{});
    EXPECT_EQ(send(pod, {0x12, 0x34}), Bytes{});
    // The completed two-word write answers 11, 2; then 0x63 is unknown and dropped, and the ping
    // answers 19.
    EXPECT_EQ(send(pod, {0x56, 0x78, 0x63, kPodPing}), (Bytes{11, 2, 19}));
    EXPECT_EQ(pod.unknownBytes(), (Bytes{0x63}));
    EXPECT_EQ(pod.hostBytes(), (Bytes{10, 2, 0x12, 0x34, 0x56, 0x78, 0x63, 18}));
    EXPECT_EQ(pod.podBytes(), (Bytes{11, 2, 19}));
}

// A long run keeps the newest records within the logs' size, and every
// command's count.
TEST(DravikPodModel, ALongRunKeepsItsNewestRecordsAndEveryCount) {
    DravikPod pod;
    constexpr uint32_t kPings = 200000;
    for (uint32_t i = 0; i < kPings; ++i)
        send(pod, {kPodPing});
    send(pod, {kPodReportSerial});
    EXPECT_EQ(pod.count(kPodPing), kPings);
    const std::vector<CommandRecord> records = pod.records();
    // Fewer records than pings survive, yet count keeps the full number.
    EXPECT_LT(records.size(), kPings);
    EXPECT_EQ(records.back().name, "ReportSerial");
    EXPECT_EQ(pod.commands().size(), records.size());
    EXPECT_LT(pod.hostBytes().size(), kPings);
    EXPECT_EQ(pod.podBytes().back(), 0x40);  // the serial's last byte
}

TEST(DravikPodModel, ConfiguredPodsAndFaults) {
    PodConfig config;
    config.corruptFlash = true;
    // Faults are given as command, kind, value and occurrence, where occurrence 0 means every
    // arrival.
    config.faults = {{kPodReportVersion, PodFaultKind::ShortReply, 3, 1},
                     {kPodPing, PodFaultKind::WrongReplyId, 0x5A, 0},
                     {kPodReportSerial, PodFaultKind::StrayBytes, 2, 0},
                     {kPodDebug, PodFaultKind::WriteFails, 0, 2}};
    DravikPod pod(config);
    EXPECT_EQ(send(pod, {kPodVerifyFlash}), (Bytes{13, podfw::kVerifyBadCheck}));
    EXPECT_EQ(send(pod, {kPodReportVersion}).size(), 14u);
    EXPECT_EQ(send(pod, {kPodReportVersion}).size(), 17u) << "only the first arrival is cut";
    EXPECT_EQ(send(pod, {kPodPing}), (Bytes{0x5A}));
    // The five-byte serial reply gains two stray bytes.
    EXPECT_EQ(send(pod, {kPodReportSerial}).size(), 7u);
    EXPECT_EQ(send(pod, {kPodDebug}).size(), 5u);
    // Starts at 9 to show that a refused write sets written to 0.
    size_t written = 9;
    const uint8_t debug = kPodDebug;
    EXPECT_EQ(pod.write(&debug, 1, &written), kv::usb::kIoError);
    EXPECT_EQ(written, 0u);

    pod.clearFaults();
    // The earlier ping already counts, so the next ping is the second, answered normally, and the
    // one after it is the third, which stops the pod.
    pod.addFault({kPodPing, PodFaultKind::StopAnswering, 0, 3});  // third ping in all
    EXPECT_EQ(send(pod, {kPodPing}), (Bytes{19}));
    EXPECT_EQ(send(pod, {kPodPing}), Bytes{});
    EXPECT_EQ(send(pod, {kPodReportSerial}), Bytes{}) << "a stopped pod stays silent";
}

TEST(DravikPodModel, BrokenFlashAndResetFailure) {
    PodConfig config;
    config.verifyFails = true;
    config.resetStatus = kv::usb::kIoError;
    config.eraseFailAddress = 0x1234;
    DravikPod pod(config);
    // The failing reset status comes back unchanged.
    EXPECT_EQ(pod.reset(), kv::usb::kIoError);
    EXPECT_EQ(send(pod, {kPodVerifyFlash}), (Bytes{13, 0x80}));
    EXPECT_EQ(send(pod, {kPodEraseFlash}), (Bytes{9, 0x12, 0x34}));
}

TEST(DravikPodModel, ReadWaitLetsTheTimeOutPassOnTheClock) {
    kv::ManualClock manual(100);
    kv::ScopedClock scope(manual);
    DravikPod pod;
    pod.waitForData(1, 5000);
    // Nothing is waiting, so the whole 5000 ms pass at once: 100 + 5000.
    EXPECT_EQ(manual.tickCount(), 5100u);
    pod.queueStray({1, 2});
    pod.waitForData(1, 5000);
    // Two stray bytes already satisfy the wait, so no time passes.
    EXPECT_EQ(manual.tickCount(), 5100u);
    EXPECT_EQ(pod.purge(kv::usb::kPurgeRx), kv::usb::kOk);
    EXPECT_EQ(pod.rxAvailable(), 0u);
}

}  // namespace
