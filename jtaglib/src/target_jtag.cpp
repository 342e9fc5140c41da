/*
 * Holds the target's lifecycle and its error reporting. Open replaces any earlier protocol object
 * with a newly opened one and registers the target's handle. Close stops polling first, then drops
 * the handle, the port and the protocol object. Fail records a detail, and SetError turns a number
 * into table text with that detail appended; calls on the EEM polling thread change neither. The
 * link and supply calls hold the port lock for their work and fail with the initialize error when
 * no protocol object exists.
 */
#include "target_jtag.h"

#include <mutex>

#include "eem_jtag.h"
#include "error_table.h"
#include "kelvane/platform/clock.h"
#include "port_jtag.h"

namespace nandrel {

CTargetJTAG::~CTargetJTAG() {
    Close();
}

// The new protocol object is kept only when it opens; on failure its text becomes the error text
// and protocol_ stays empty.
bool CTargetJTAG::Open(CPortJTAG* port) {
    Close();
    port_ = port;
    auto protocol = std::make_unique<CTargetProtocolJTAG>();
    if (!protocol->Open()) {
        errorText_ = protocol->errorText();
        return false;
    }
    protocol_ = std::move(protocol);
    record_.fill(this, nullptr, NANDREL_KIND_TARGET);
    return true;
}

void CTargetJTAG::Close() {
    ShutdownPolling();
    record_.clear();
    port_ = nullptr;
    if (protocol_) protocol_->Close();
    protocol_.reset();
}

bool CTargetJTAG::GetHardwareVersion(std::string* text) {
    if (!protocol_) return Fail("NULL target pod");
    std::lock_guard lock(port_->lock());
    return protocol_->GetHardwareVersion(text) || Fail(protocol_->errorText());
}

bool CTargetJTAG::GetFirmwareVersion(std::string* text) {
    if (!protocol_) return Fail("NULL target pod");
    std::lock_guard lock(port_->lock());
    return protocol_->GetFirmwareVersion(text) || Fail(protocol_->errorText());
}

bool CTargetJTAG::GetSerialNumber(uint32_t* serial) {
    if (!protocol_) return Fail("NULL target pod");
    std::lock_guard lock(port_->lock());
    return protocol_->GetSerialNumber(serial) || Fail(protocol_->errorText());
}

// Returns false on both paths, so a call can end with || Fail(...) and still report failure.
bool CTargetJTAG::Fail(std::string text) {
    if (OnEemPollingThread()) return false;
    errorText_ = std::move(text);
    detailFresh_ = true;
    return false;
}

// Example: Fail("NULL interface") then SetError(kErrInitialize) leaves the table text, ":\n" and
// "NULL interface". A second SetError without a new Fail gets the table text alone, since
// detailFresh_ was cleared.
int32_t CTargetJTAG::SetError(int32_t number) {
    if (OnEemPollingThread()) return 0;
    errorNumber_ = number;
    std::string text = nandrel::errorText(number);
    if (detailFresh_ && !errorText_.empty()) text += ":\n" + errorText_;
    errorText_ = std::move(text);
    detailFresh_ = false;
    return 0;
}

int32_t CTargetJTAG::PodError(int32_t number) {
    if (protocol_) Fail(protocol_->errorText());
    return SetError(number);
}

bool CTargetJTAG::WriteEemRegister(uint16_t reg, uint32_t value) {
    return protocol_->EEM_DataExchange(reg, &value) || Fail(protocol_->errorText());
}

// errorText_ keeps its last text; only the number and the freshness of the detail are cleared.
int32_t CTargetJTAG::ClearError() {
    if (OnEemPollingThread()) return 1;
    errorNumber_ = 0;
    detailFresh_ = false;
    return 1;
}

int32_t CTargetJTAG::TakeErrorNumber() {
    const int32_t n = errorNumber_;
    errorNumber_ = 0;
    return n;
}

void CTargetJTAG::RegisterWindow(void* window, uint32_t message, uint32_t userValue) {
    window_ = window;
    message_ = message;
    userValue_ = userValue;
}

// Without a port the returned lock owns nothing, so callers go on unlocked.
std::unique_lock<kv::CriticalSection> CTargetJTAG::LockPort() {
    if (!port_) return {};
    return std::unique_lock<kv::CriticalSection>(port_->lock());
}

int32_t CTargetJTAG::OpenJTAG() {
    auto lock = LockPort();
    if (!protocol_) {
        Fail("NULL interface");
        return SetError(kErrInitialize);
    }
    security_.ClearKeySPMA();
    errorNumber_ = 0;
    run_.LinkOpened();
    // The link may lead to another chip now.
    security_.ForgetFuse();
    jtagMode_ = 0;
    // A pod failure returns Fail's false, that is 0, with only the text set and no error number.
    if (!protocol_->SetJtagMode(0) || !protocol_->EnableJTAG()) return Fail(protocol_->errorText());
    return 1;
}

int32_t CTargetJTAG::CloseJTAG(int32_t mode) {
    if (!StopPolling()) return 0;
    auto lock = LockPort();
    if (!protocol_) {
        Fail("NULL interface");
        return SetError(kErrInitialize);
    }
    security_.ClearKeySPMA();
    // Mode 1 switches the supply off before the link is stopped; a failed switch ends the call
    // with 0.
    if (mode == 1 && !VCC(0)) return 0;
    if (!protocol_->StopJTAG()) return PodError(kErrClose);
    run_.LinkClosed();
    return 1;
}

int32_t CTargetJTAG::ResetJTAGTAP() {
    auto lock = LockPort();
    if (!protocol_) {
        Fail("NULL interface");
        return SetError(kErrInitialize);
    }
    if (!protocol_->ResetTap()) return PodError(kErrInitialize);
    return ClearError();
}

int32_t CTargetJTAG::SetJtagMode(uint32_t mode) {
    // Modes above 2 return 0 without setting an error; a valid mode is stored before the protocol
    // object is checked.
    if (mode > 2) return 0;
    auto lock = LockPort();
    jtagMode_ = mode;
    if (!protocol_) {
        Fail("NULL interface");
        return SetError(kErrInitialize);
    }
    if (!protocol_->SetJtagMode(static_cast<uint8_t>(mode))) return Fail(protocol_->errorText());
    return 1;
}

int32_t CTargetJTAG::VCC(int32_t millivolts) {
    // A CPU switched off stops running: the polling thread watches it no more.
    if (millivolts == 0) PausePolling(kPollingPauseMs);
    auto lock = LockPort();
    // Accepts 0 to kMaxVccMillivolts; for example 3700 fails with a parameter error and changes
    // nothing.
    if (millivolts < 0 || static_cast<uint32_t>(millivolts) > kMaxVccMillivolts)
        return SetError(kErrParameter);
    if (!protocol_) {
        Fail("NULL interface");
        return SetError(kErrInitialize);
    }
    // Registers, run state and armed breakpoints are lost with the supply,
    // also when the pod fails to say it switched.
    if (millivolts == 0 && selectedDevice_ != 0) {
        switchedOff_ = true;
        run_.Forget();
        if (eem_) eem_->ChipSwitchedOff();
    }
    if (!protocol_->SetVCC(static_cast<uint16_t>(millivolts))) return PodError(kErrVcc);
    // lastVcc_ changes only once the pod accepted the supply, so FlashSupplyEnough judges by the
    // last supply that took effect.
    lastVcc_ = static_cast<uint32_t>(millivolts);
    return ClearError();
}

int32_t CTargetJTAG::RefuseSwitchedOff() {
    Fail("The target was switched off since it was identified; identify it again");
    return SetError(kErrUnknownDevice);
}

}  // namespace nandrel
