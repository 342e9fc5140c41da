// The chip's security fuse, its configuration fuses and the SPMA key.
#include "chip_security.h"

#include "config_fuse_dravik.h"
#include "error_table.h"
#include "target_jtag.h"
#include "text_format.h"

namespace nandrel {

namespace {

// The instruction under which CheckFuseBlown shifts its 16-bit test pattern.
constexpr uint8_t kControlSignalCapture = 0x14;
// Shifts tried before the fuse counts as intact.
constexpr int kFuseChecks = 3;

}  // namespace

int32_t CChipSecurity::CheckFuseBlown() {
    // The TAP is synchronised before testing; a failure there reports kErrInitialize through the
    // pod detail.
    if (!t_.SyncTap(nullptr)) return t_.PodDetail(kErrInitialize);
    for (int i = 0; i < kFuseChecks; ++i) {
        uint16_t captured = 0;
        // Shifting 0xAAAA and reading back 0x5555 counts as blown; any other answer retries, and
        // three misses give kErrFuseBlow.
        if (!t_.protocol()->IrDrShift16(kControlSignalCapture, 0xAAAA, &captured))
            return t_.PodDetail(kErrFuseBlow);
        if (captured == 0x5555) return 0;
    }
    return kErrFuseBlow;
}

int32_t CChipSecurity::Secure() {
    auto lock = t_.LockPort();
    if (!t_.protocol()) {
        t_.Fail("NULL interface");
        return t_.SetError(kErrInitialize);
    }
    if (t_.selectedDevice() == 0) return t_.SetError(kErrUnknownDevice);
    // A zero security value for the device class fails before anything is shifted to the chip.
    if (t_.classValues().securityValue == 0) return t_.SetError(kErrFuseBlow);
    if (!t_.protocol()->ExecuteFuseBlow()) return t_.PodError(kErrFuseBlow);
    // The blow counts only once the check confirms it, so fuseBlown_ stays false when the check
    // fails.
    if (const int32_t e = CheckFuseBlown()) return t_.SetError(e);
    fuseBlown_ = true;
    return t_.ClearError();
}

int32_t CChipSecurity::QueryTargetFeature(uint32_t featureId, uint32_t* length) {
    // The length is zeroed on every path, failing ones included.
    if (length) *length = 0;
    if (featureId < kFuseFeatureFirst || featureId > kFuseFeatureLast) {
        t_.Fail(
            format("Unrecognized target feature 0x%08lX", static_cast<unsigned long>(featureId)));
        return 0;
    }
    auto lock = t_.LockPort();
    if (!t_.protocol()) {
        t_.Fail("NULL interface");
        return t_.SetError(kErrInitialize);
    }
    CConfigFuseDravik fuses(t_.protocol());
    // A failed programming passes the fuse object's error text on as the target's failure.
    if (!fuses.ConfigureFuses(featureId, t_.selectedDevice())) return t_.Fail(fuses.errorText());
    return 1;
}

void CChipSecurity::SetKeySPMA(const uint16_t* key) {
    // A null key resets every byte to 0xFF and marks no key set.
    if (!key) {
        keySPMA_.fill(0xFF);
        keySPMASet_ = false;
        return;
    }
    // Only the low byte of each of the 8 words is kept, so the caller's key must hold at least 8
    // entries.
    for (size_t i = 0; i < keySPMA_.size(); ++i)
        keySPMA_[i] = static_cast<uint8_t>(key[i]);
    keySPMASet_ = true;
}

}  // namespace nandrel
