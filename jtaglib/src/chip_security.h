// The security state of a target's chip: the JTAG security fuse, blown on
// request and tested whenever no chip answers, the configuration fuses that
// select a derivative's variant, and the SPMA key a client hands in.
#pragma once

#include <array>
#include <cstdint>

namespace nandrel {

class CTargetJTAG;

class CChipSecurity {
  public:
    explicit CChipSecurity(CTargetJTAG& target) : t_(target) {}
    CChipSecurity(const CChipSecurity&) = delete;
    CChipSecurity& operator=(const CChipSecurity&) = delete;

    // Blows the fuse; 1, or 0 with the target's error number set.
    int32_t Secure();
    // 0 when the fuse is blown, else the error number it stands for.
    int32_t CheckFuseBlown();
    // Ids 0x4616 to 0x4619 program the configuration fuses; any other id
    // fails with its text alone (the error number is left as it is).
    int32_t QueryTargetFeature(uint32_t featureId, uint32_t* length);

    // The security fuse of the chip was blown through this link: the chip no
    // longer answers over JTAG. Forgotten by the next OpenJTAG or identification.
    bool fuseBlown() const { return fuseBlown_; }
    void ForgetFuse() { fuseBlown_ = false; }

    void SetKeySPMA(const uint16_t* key);
    bool keySPMASet() const { return keySPMASet_; }
    void ClearKeySPMA() { keySPMASet_ = false; }

  private:
    CTargetJTAG& t_;
    bool fuseBlown_ = false;
    std::array<uint8_t, 8> keySPMA_{};
    bool keySPMASet_ = false;
};

}  // namespace nandrel
