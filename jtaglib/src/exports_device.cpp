// Exported functions of the device database: identification, device records,
// clock-control module names, and the target features (configuration fuses).
#include "exports_common.h"

using namespace nandrel;

namespace {

// Resolves the handle and runs body on the target. An unknown handle yields 0 with the text set by
// targetOf, and an exception yields 0 through guarded.
template <typename F>
int32_t onTarget(NANDREL_HANDLE target, F&& body) {
    return guarded(0, [&] {
        CTargetJTAG* t = targetOf(target);
        return t ? body(*t) : 0;
    });
}

}  // namespace

extern "C" {

int32_t Nandrel_Identify(NANDREL_HANDLE target, DeviceRecord* record, uint32_t recordSize,
                         int32_t deviceIndex) {
    return onTarget(target,
                    [&](CTargetJTAG& t) { return t.Identify(record, recordSize, deviceIndex); });
}

int32_t Nandrel_Device(NANDREL_HANDLE target, int32_t deviceIndex, DeviceRecord* record,
                       uint32_t recordSize) {
    return onTarget(target,
                    [&](CTargetJTAG& t) { return t.Device(deviceIndex, record, recordSize); });
}

int32_t Nandrel_GetClockControlModuleNames(NANDREL_HANDLE target, int32_t deviceIndex,
                                           void** names) {
    return onTarget(
        target, [&](CTargetJTAG& t) { return t.GetClockControlModuleNames(deviceIndex, names); });
}

// The buffer and its size go unused. length is zeroed before the handle is resolved, so it reads 0
// when the handle is unknown or the chip is unreachable.
int32_t Nandrel_QueryTargetFeature(NANDREL_HANDLE target, uint32_t featureId, void*, uint32_t,
                                   uint32_t* length) {
    if (length) *length = 0;
    return onTarget(target, [&](CTargetJTAG& t) {
        return chipReachable(t) ? t.Security().QueryTargetFeature(featureId, length) : 0;
    });
}

}  // extern "C"
