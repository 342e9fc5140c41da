/*
 * Drives a Dravik pod over the USB backend. Open finds a pod by its description, pings it and
 * brings its program flash to the library's firmware image, passing over pods that do not answer.
 * A command goes out through WritePort, and its fixed-length reply, whose first byte is the
 * command plus one, comes back through ReadPort. Failures go through fail into errorText_;
 * failTransfer chains a run of USB failures to the first one, and unsettledFailure_ carries that
 * first failure until Debug_CheckPendingReads finds reply bytes it left behind. silent_ shortens
 * the read wait once a pod has stopped answering, until a byte arrives.
 */
#include "target_pod_dravik.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kelvane/platform/clock.h"
#include "kelvane/platform/message_box.h"
#include "kelvane/platform/usb_backend.h"
#include "pod_firmware_image.h"
#include "text_format.h"

namespace nandrel {

namespace usb = kv::usb;

namespace {

// Characters [pos, pos + n) of a text, or fewer when it is shorter.
std::string part(const std::string& text, size_t pos, size_t n) {
    // Returns empty when pos is past the end; substr clips n, so part("abcdefghij", 8, 8) is "ij".
    return pos < text.size() ? text.substr(pos, n) : std::string();
}

}  // namespace

CTargetPodDravik::~CTargetPodDravik() {
    // A driver deleted while open would leave its USB handle behind.
    Close();
}

// opened_ stays false until a pod has answered, so Debug_CheckPendingReads lets OpenDevice and the
// ping's own writes pass without looking at the queue.
bool CTargetPodDravik::Open() {
    Close();
    opened_ = false;
    debugValue_ = 0;
    if (!OpenDevice()) return false;
    // A pod that opened but does not answer (another program's open of it
    // going on, a pod in trouble) is passed over for the next free one; when
    // there is none, its own failure is told.
    std::vector<std::unique_ptr<usb::OpensPassOver>> passedOver;
    // Only the first pod's failure text is kept; it is the one reported if no pod answers.
    std::string firstFailure;
    while (!HardwarePing() || !CheckFirmware()) {
        Close();
        if (firstFailure.empty()) firstFailure = errorText_;
        // With no bus place for this pod, nothing can be passed over, so the search ends.
        if (place_.empty()) return fail(firstFailure);
        // Each passed-over pod's OpensPassOver stays alive in passedOver until Open returns.
        passedOver.push_back(std::make_unique<usb::OpensPassOver>(place_));
        if (!OpenDevice()) return fail(firstFailure);
    }
    opened_ = true;
    uint16_t value = 0;
    // A failed debug query does not fail the open; debugValue_ then stays 0.
    if (ExecuteDebug(&value)) debugValue_ = value;
    return true;
}

// Tries the long description, then the short one. On success it records place_, starts the pod
// with the full wait and no unsettled failure, resets the pod, waits 50 ms, sets the read timeout
// and purges both directions, then checks for pending reads.
bool CTargetPodDravik::OpenDevice() {
    Close();
    firstTransferFailure_.clear();
    usb::Handle h = 0;
    usb::Status status = usb::open(kDravikDescription, usb::kOpenByDescription, &h);
    if (status != usb::kOk) {
        status = usb::open(kDravikShortDescription, usb::kOpenByDescription, &h);
        if (status != usb::kOk)
            return fail(format("Unable to open Dravik, error %d", static_cast<int>(status)));
    }
    handle_ = h;
    place_ = usb::lastOpenedPlace();
    silent_ = false;
    unsettledFailure_.clear();
    status = usb::resetDevice(handle_);
    if (status != usb::kOk) {
        Close();
        return fail(format("Unable to reset Dravik, error %d", static_cast<int>(status)));
    }
    kv::clock().sleep(50);
    usb::setTimeouts(handle_, kDravikReadTimeoutMs, 0);
    usb::purge(handle_, usb::kPurgeRx | usb::kPurgeTx);
    return Debug_CheckPendingReads();
}

bool CTargetPodDravik::Close() {
    if (handle_ != kClosed) usb::close(handle_);
    handle_ = kClosed;
    return true;
}

// A zero count passes even on a closed port. Each write first drains and reports any bytes still
// waiting from an earlier reply, so a new command does not start out of step.
bool CTargetPodDravik::WritePort(const uint8_t* data, uint32_t count) {
    if (count == 0) return true;
    if (handle_ == kClosed)
        return fail("Called CTargetProtocolJTAG::WritePort() with driver port closed");
    if (!Debug_CheckPendingReads()) return false;
    uint32_t written = 0;
    const usb::Status status = usb::write(handle_, data, count, &written);
    if (status != usb::kOk)
        return failTransfer(format("WritePort failed, error %d", static_cast<int>(status)), status);
    // Bytes the pod never got would leave it waiting for the rest of its
    // command, and take the next command's first bytes for them.
    if (written < count) {
        return failTransfer(format("WritePort failed, the write timed out: the pod took %u of %u "
                                   "bytes (command %u)",
                                   static_cast<unsigned>(written), static_cast<unsigned>(count),
                                   static_cast<unsigned>(data[0])),
                            status);
    }
    firstTransferFailure_.clear();
    return true;
}

// The wait is chosen before the read, so the text describes the wait actually used even if a reply
// clears silent_. With the pod silent, the read waits 200 ms instead of 5000, and the timeout is
// set back afterwards.
bool CTargetPodDravik::ReadPort(uint8_t* buffer, uint32_t count, uint32_t* countRead) {
    *countRead = 0;
    if (count == 0) return true;
    if (handle_ == kClosed)
        return fail("Called CTargetProtocolJTAG::ReadPort() with driver port closed");
    uint32_t got = 0;
    const bool silent = silent_;
    const uint32_t waitMs = silent ? kSilentDravikReadTimeoutMs : kDravikReadTimeoutMs;
    if (silent) usb::setTimeouts(handle_, waitMs, 0);
    const usb::Status status = usb::read(handle_, buffer, count, &got);
    if (silent) usb::setTimeouts(handle_, kDravikReadTimeoutMs, 0);
    if (got > 0) silent_ = false;
    if (status != usb::kOk) {
        failTransfer(format("ReadPort failed, error %d", static_cast<int>(status)), status);
        DropRestOfReply(status);
        return false;
    }
    // The USB call itself passed, so the failure chain restarts even when the reply comes short.
    firstTransferFailure_.clear();
    *countRead = got;
    if (got < count) {
        // Only a read that got nothing marks the pod silent; a partial reply does not.
        if (got == 0) silent_ = true;
        const char* what = got == 0 ? "no reply came" : "the rest of its reply did not come";
        std::string text = format("ReadPort failed, expected %d bytes, read %d",
                                  static_cast<int>(count), static_cast<int>(got));
        // Once silent, a pod is given a short wait a reply; the text names both.
        text += silent ? format("\nThe Dravik pod stopped answering: no reply came within %u ms, "
                                "and since then %s within %u ms",
                                static_cast<unsigned>(kDravikReadTimeoutMs), what,
                                static_cast<unsigned>(waitMs))
                       : format("\nThe Dravik pod stopped answering: %s within %u ms", what,
                                static_cast<unsigned>(waitMs));
        return fail(std::move(text));
    }
    return true;
}

bool CTargetPodDravik::Debug_CheckPendingReads() {
    // Until Open has seen the pod answer, this check always passes.
    if (!opened_) return true;
    uint32_t waiting = 0;
    const usb::Status status = usb::getQueueStatus(handle_, &waiting);
    if (status != usb::kOk) {
        return failTransfer(format("FT_GetQueueStatus failed, error %d", static_cast<int>(status)),
                            status);
    }
    firstTransferFailure_.clear();
    if (waiting == 0) return true;
    errorText_ =
        format("Debug_CheckPendingReads failed, %d bytes pending read", static_cast<int>(waiting));
    // Bytes left over after a transfer failed: that failure is their cause.
    if (!unsettledFailure_.empty()) {
        errorText_ += "\nafter an earlier failure: " + unsettledFailure_;
        unsettledFailure_.clear();
    }
    // Reads one byte at a time, up to the count reported, and stops at the first failed or empty
    // read. The call fails either way, so WritePort does not send its command.
    for (uint32_t i = 0; i < waiting; ++i) {
        uint8_t byte = 0;
        uint32_t got = 0;
        if (usb::read(handle_, &byte, 1, &got) != usb::kOk || got == 0) break;
    }
    return false;
}

// The first failure is kept until a call passes, and a later failure B is told as "B\nafter an
// earlier failure: A". unsettledFailure_ is set each time to that first failure with its cause.
bool CTargetPodDravik::failTransfer(std::string text, usb::Status status) {
    if (firstTransferFailure_.empty()) firstTransferFailure_ = text;
    if (text != firstTransferFailure_)
        text += "\nafter an earlier failure: " + firstTransferFailure_;
    // The device left the bus, or a transfer failed with it still there.
    const std::string cause = usb::transferCause(status, "The Dravik pod");
    unsettledFailure_ = firstTransferFailure_ + (cause.empty() ? "" : "\n" + cause);
    if (!cause.empty()) text += "\n" + cause;
    return fail(std::move(text));
}

void CTargetPodDravik::DropRestOfReply(usb::Status status) {
    // A transfer that failed with the pod still there (a stall, a bus error,
    // an overflow) took part of a reply with it; the next command would take
    // the rest for its own reply. It is dropped, so the next command, a retry
    // among them, starts in step with the pod.
    if (!usb::isTransferFault(status)) return;
    kv::clock().sleep(kCutReplySettleMs);
    usb::purge(handle_, usb::kPurgeRx);
}

bool CTargetPodDravik::ReadReply(uint8_t command, const char* name, uint8_t* reply,
                                 uint32_t length) {
    uint32_t got = 0;
    if (!ReadPort(reply, length, &got)) return false;
    if (got != length) return fail(std::string("Incorrect number of bytes read for ") + name);
    // The reply's first byte must be the command plus one, wrapping in eight bits.
    if (reply[0] != static_cast<uint8_t>(command + 1))
        return fail(std::string("Incorrect response ID for ") + name);
    return true;
}

bool CTargetPodDravik::Query(uint8_t command, const char* name, const char* closedText,
                             uint8_t* reply, uint32_t length) {
    if (handle_ == kClosed) return fail(closedText);
    if (!WritePort(&command, 1)) return false;
    return ReadReply(command, name, reply, length);
}

// Only the reply's length and id are checked; its content is not used.
bool CTargetPodDravik::HardwarePing() {
    std::array<uint8_t, PodReplyLength(JTAGCMD_HARDWARE_PING)> reply{};
    return Query(JTAGCMD_HARDWARE_PING, "JTAGCMD_HARDWARE_PING",
                 "CTargetPodDravik::HardwarePing called with invalid driver handle", reply.data(),
                 reply.size());
}

bool CTargetPodDravik::GetSerialNumber(uint32_t* serial) {
    *serial = 0;
    // Bytes 1 to 4 form the serial, most significant first: 00 01 02 03 gives 0x00010203.
    std::array<uint8_t, PodReplyLength(JTAGCMD_REPORT_SERNUM)> reply{};
    if (!Query(JTAGCMD_REPORT_SERNUM, "JTAGCMD_REPORT_SERNUM",
               "CTargetPodDravik::GetSerialNumber called with invalid driver handle", reply.data(),
               reply.size()))
        return false;
    *serial =
        uint32_t{reply[1]} << 24 | uint32_t{reply[2]} << 16 | uint32_t{reply[3]} << 8 | reply[4];
    return true;
}

bool CTargetPodDravik::GetFirmwareVersion(std::string* text) {
    std::array<uint8_t, PodReplyLength(JTAGCMD_REPORT_VERSION)> reply{};
    if (!Query(JTAGCMD_REPORT_VERSION, "JTAGCMD_REPORT_VERSION",
               "CTargetPodDravik::GetFirmwareVersion called with invalid driver handle",
               reply.data(), reply.size()))
        return false;
    // The text follows the id byte and ends at its first zero byte or after 16 characters.
    const char* chars = reinterpret_cast<const char*>(reply.data() + 1);
    text->assign(chars, strnlen(chars, 16));
    return true;
}

// The hardware version reported is the firmware version text.
bool CTargetPodDravik::GetHardwareVersion(std::string* text) {
    if (handle_ == kClosed)
        return fail("CTargetPodDravik::GetHardwareVersion called with invalid driver handle");
    return GetFirmwareVersion(text);
}

bool CTargetPodDravik::ExecuteDebug(uint16_t* value) {
    std::array<uint8_t, PodReplyLength(JTAGCMD_DEBUG)> reply{};
    if (!Query(JTAGCMD_DEBUG, "JTAGCMD_DEBUG",
               "CTargetPodDravik::ExecuteDebug called with invalid driver handle", reply.data(),
               reply.size()))
        return false;
    // Bytes 1 and 2 form the value, high byte first. A null value is allowed, and then only the
    // query is run.
    if (value) *value = static_cast<uint16_t>(reply[1] << 8 | reply[2]);
    return true;
}

bool CTargetPodDravik::EraseFlash() {
    const uint8_t command = JTAGCMD_ERASE_DRAVIK_FLASH;
    std::array<uint8_t, PodReplyLength(JTAGCMD_ERASE_DRAVIK_FLASH)> reply{};
    if (!WritePort(&command, 1) ||
        !ReadReply(command, "JTAGCMD_ERASE_DRAVIK_FLASH", reply.data(), reply.size()))
        return false;
    // Bytes 1 and 2 form an address, high byte first. Zero means the erase passed; any other value
    // is reported as the address where it failed.
    const int address = reply[1] << 8 | reply[2];
    if (address != 0) return fail(format("Dravik flash erase failed at %04X", address));
    return true;
}

// Takes an even count of 2 to 252 bytes. The header carries the word count, so 252 bytes send 126,
// and byte 1 of the reply must echo it.
bool CTargetPodDravik::WriteFlashBuffer(uint32_t byteCount, const uint8_t* data) {
    if (byteCount == 0)
        return fail("Unable to write zero bytes for JTAGCMD_WRITE_DRAVIK_FLASH_BUFFER");
    if (byteCount > kMaxFlashBufferBytes)
        return fail("Exceeded maximum bytes for JTAGCMD_WRITE_DRAVIK_FLASH_BUFFER");
    if (byteCount % 2 != 0)
        return fail("Attempt to write odd byte count for JTAGCMD_WRITE_DRAVIK_FLASH_BUFFER");
    const uint8_t header[2] = {JTAGCMD_WRITE_DRAVIK_FLASH_BUFFER,
                               static_cast<uint8_t>(byteCount / 2)};
    std::array<uint8_t, PodReplyLength(JTAGCMD_WRITE_DRAVIK_FLASH_BUFFER)> reply{};
    if (!WritePort(header, 2) || !WritePort(data, byteCount) ||
        !ReadReply(header[0], "JTAGCMD_WRITE_DRAVIK_FLASH_BUFFER", reply.data(), reply.size()))
        return false;
    if (reply[1] != header[1]) return fail("Dravik flash write buffer failed");
    return true;
}

bool CTargetPodDravik::VerifyFlash() {
    const uint8_t command = JTAGCMD_VERIFY_DRAVIK_FLASH;
    std::array<uint8_t, PodReplyLength(JTAGCMD_VERIFY_DRAVIK_FLASH)> reply{};
    if (!WritePort(&command, 1) ||
        !ReadReply(command, "JTAGCMD_VERIFY_DRAVIK_FLASH", reply.data(), reply.size()))
        return false;
    if (reply[1] != 0) return fail(format("Dravik flash verify failed (%02X)", reply[1]));
    return true;
}

bool CTargetPodDravik::DownloadBlock(uint32_t firstWord, uint32_t wordCount) {
    if (handle_ == kClosed) return fail("DownloadBlock() called while device closed");
    if (wordCount > kMaxDownloadBlockWords)
        return fail("Excessive block size used in DownloadBlock()");
    // Written as a subtraction so that firstWord + wordCount cannot wrap; a zero wordCount still
    // fails in WriteFlashBuffer.
    if (firstWord > kPodFirmwareWords || wordCount > kPodFirmwareWords - firstWord)
        return fail("Excessive block size used in DownloadBlock()");
    uint8_t bytes[2 * kMaxDownloadBlockWords];
    for (uint32_t i = 0; i < wordCount; ++i) {
        const uint16_t word = kPodFirmwareImage[firstWord + i];
        // Each image word goes out high byte first: 0x1234 becomes 12 34.
        bytes[2 * i] = static_cast<uint8_t>(word >> 8);
        bytes[2 * i + 1] = static_cast<uint8_t>(word);
    }
    return WriteFlashBuffer(2 * wordCount, bytes);
}

bool CTargetPodDravik::DownloadImage() {
    // Blocks hold at most 126 words, and the last one may be shorter: a 300-word image goes out as
    // 126, 126 and 48.
    for (uint32_t first = 0; first < kPodFirmwareWords; first += kMaxDownloadBlockWords) {
        const uint32_t n = std::min<uint32_t>(kMaxDownloadBlockWords,
                                              static_cast<uint32_t>(kPodFirmwareWords) - first);
        if (!DownloadBlock(first, n)) return false;
    }
    return true;
}

// A pod whose version text has "01" at characters 8-9 is refused with a message box and is not
// reflashed. Otherwise the flash is kept when it verifies and characters 8-15 match
// kPodFirmwareVersion. When it fails to verify or the version differs, it is erased, downloaded,
// verified and its version read again.
bool CTargetPodDravik::CheckFirmware() {
    std::string text;
    if (!GetFirmwareVersion(&text)) return false;
    if (part(text, 8, 2) == "01") {
        fail(format("Unsupported Dravik version %s.\nPlease upgrade your Dravik to version 2",
                    text.c_str()));
        kv::messageBox(errorText_, "Dravik Version Error", kv::kMbOk);
        return false;
    }
    if (VerifyFlash()) {
        // A failed version read here ends the check without reprogramming.
        if (!GetFirmwareVersion(&versionText_)) return false;
        if (part(versionText_, 8, 8) == kPodFirmwareVersion) return true;
    }
    // The chain stops at the first step that fails.
    return EraseFlash() && DownloadImage() && VerifyFlash() && GetFirmwareVersion(&versionText_);
}

}  // namespace nandrel
