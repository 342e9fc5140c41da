// Start-up detection of the pod and the adapter (window mode).
#include <algorithm>
#include <string>

#include "kelvane/app/kelvane_app.h"
#include "kelvane/core/dravik.h"
#include "kelvane/core/execute_params.h"
#include "kelvane/core/tovrin.h"
#include "kelvane/platform/usb_backend.h"

namespace kv {

namespace {

// Keeps why an open found nothing, each reason once; `failure` is what a
// device that was found did when it failed its open.
void NoteWhyNotFound(const std::string& failure = "") {
    // Reasons collect across the pod and adapter detections, since DetectAdapters clears this list
    // only once before both run.
    std::string& kept = GetAppGlobals().notFoundWhy;
    std::string why = usb::takeWhyNotOpened();
    if (!failure.empty()) why += (why.empty() ? "" : "\n") + failure;
    for (size_t at = 0; at < why.size();) {
        const size_t end = std::min(why.find('\n', at), why.size());
        const std::string line = why.substr(at, end - at);
        // Wrapping both sides in newlines matches whole lines only, so a kept "device busy" does
        // not hide a new line "busy".
        if (("\n" + kept + "\n").find("\n" + line + "\n") == std::string::npos)
            kept += (kept.empty() ? "" : "\n") + line;
        // On the last line `end` equals the size, so `at` passes it and the loop ends.
        at = end + 1;
    }
}

}  // namespace

void DetectAdapters() {
    // Cleared first so that reasons from an earlier detection do not linger.
    GetAppGlobals().notFoundWhy.clear();
    DetectDravik();
    DetectTovrin();
}

void DetectDravik() {
    AppGlobals& g = GetAppGlobals();
    // Defaults are set before the open, so a pod that fails to open leaves it not in use, with
    // "Unknown" versions and a fixed 3300.
    SetPodInUse(0);
    g.podFirmwareVersion = g.podLibraryVersion = g.podSerialNumber = "Unknown";
    g.podVppCapable = 0;
    g.PodVccAdjustable = false;
    g.PodFixedVcc = 3300;
    CDravik pod;
    usb::takeOpenProblems();
    if (!pod.Reopen()) return NoteWhyNotFound(pod.PodOpenFailure());
    pod.GetFirmwareVersion(g.podFirmwareVersion);
    pod.GetInterfaceVersion(g.podLibraryVersion);
    pod.GetSerialNumber(g.podSerialNumber);
    int vpp = 0;
    if (pod.HasVpp(vpp)) g.podVppCapable = vpp;
    int adjustable = 0;
    std::uint32_t maximum = 3300;
    // If the range query fails, the 3300 default stays and the supply counts as not adjustable.
    if (pod.GetVccRange(adjustable, maximum)) {
        g.PodVccAdjustable = adjustable != 0;
        g.PodFixedVcc = maximum;
    }
    pod.Close();
    // Marked in use only after every query has run and the pod is closed again.
    SetPodInUse(1);
}

void DetectTovrin() {
    AppGlobals& g = GetAppGlobals();
    g.adapterPresent = 0;
    g.adapterFirmwareVersion = g.adapterLibraryVersion = g.adapterSerialNumber = "Unknown";
    CTovrin adapter;
    usb::takeOpenProblems();
    if (!adapter.Reopen()) return NoteWhyNotFound();
    adapter.GetFirmwareVersion(g.adapterFirmwareVersion);
    adapter.GetLibraryVersion(g.adapterLibraryVersion);
    adapter.GetSerialNumber(g.adapterSerialNumber);
    adapter.Close();
    // Set only when the open succeeded; otherwise it stays 0.
    g.adapterPresent = 1;
}

}  // namespace kv
