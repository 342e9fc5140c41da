/*
 * Keeps one process-wide registry that maps handles to the devices a backend opened, and sends
 * each handle call to its device under that device's own mutex. backend() picks the backend lazily
 * from KELVANE_USB and loads it from a shared module; setBackend replaces it. Per-thread settings
 * narrow which bus places an open may take and record the place last opened. Reads loop over the
 * device's non-waiting read, its failure checks and waitForData until the count is met or the
 * handle's read time-out runs out. The registry lock is held only to find or change entries, never
 * across a device call.
 */
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "kelvane/platform/clock.h"
#include "kelvane/platform/usb.h"
#include "kelvane/platform/usb_backend.h"

namespace kv::usb {

// Checks rxAvailable before each 1 ms sleep, so it returns at once when `wanted` bytes already
// wait, or when timeoutMs is 0.
void Device::waitForData(size_t wanted, uint32_t timeoutMs) {
    Clock& c = clock();
    const uint32_t start = c.tickCount();
    while (rxAvailable() < wanted && ticksSince(start, c.tickCount()) < timeoutMs)
        c.sleep(1);
}

// Drains received bytes 256 at a time until read hands over none; the transmit bit has no effect
// here.
Status Device::purge(uint32_t mask) {
    if (mask & kPurgeRx) {
        uint8_t scratch[256];
        while (read(scratch, sizeof scratch) > 0) {
        }
    }
    return kOk;
}

// These defaults accept every setting and do nothing with it; modemStatus reports all lines low
// (0).
Status Device::setBaudRate(uint32_t) {
    return kOk;
}
Status Device::setDataCharacteristics(uint8_t, uint8_t, uint8_t) {
    return kOk;
}
Status Device::setRts(bool) {
    return kOk;
}
Status Device::setDtr(bool) {
    return kOk;
}
Status Device::modemStatus(uint32_t* status) {
    *status = 0;
    return kOk;
}
Status Device::setTimeouts(uint32_t, uint32_t) {
    return kOk;
}

// For example, kTransferStalled with "The pod" gives "The pod ended a USB transfer with a stall
// (EPIPE) but is still connected".
std::string transferCause(Status s, const std::string& device) {
    const char* how = nullptr;
    switch (s) {
        case kIoError:
            return device + " is gone: it was unplugged or lost its USB connection";
        case kTransferStalled: how = "a stall (EPIPE)"; break;
        case kTransferError: how = "a bus error (EPROTO)"; break;
        case kTransferOverflow: how = "an overflow (EOVERFLOW)"; break;
        default: return "";
    }
    return device + " ended a USB transfer with " + how + " but is still connected";
}

namespace {

// Calls work on copies of this entry, and every copy shares the one mutex, so calls on a handle
// run one at a time.
struct OpenDevice {
    std::shared_ptr<Device> device;
    // Made once when the device opens; lookups copy the pointer only.
    std::shared_ptr<std::mutex> mutex;
    // 0 until setTimeouts succeeds, so a read first makes a single pass and returns what was
    // there.
    uint32_t readTimeoutMs = 0;
};

// The one mutex guards every other member.
struct Registry {
    std::mutex mutex;
    std::shared_ptr<Backend> backend;
    // Why the chosen backend gives no devices; empty when it loaded.
    std::string problem;
    // What opens said of devices they found but could not open, not yet
    // taken; each text once.
    std::vector<std::string> openProblems;
    std::map<Handle, OpenDevice> open;
    // Each open takes the next number, starting at 1, so 0 is never a handle.
    Handle next = 1;
};

Registry& registry() {
    static Registry r;
    return r;
}

// Per thread: where its last open found its device, the one place its opens
// are held to (empty: any), and the places they pass over.
thread_local std::string gLastOpenedPlace;
// Set and restored by OpensOnlyAt.
thread_local std::string gOpensOnlyAt;
// A stack that OpensPassOver pushes and pops.
thread_local std::vector<std::string> gPassedOver;

// With no only-at place set, any place is accepted unless it is on the pass-over list.
bool Accepts(const std::string& place) {
    return (gOpensOnlyAt.empty() || place == gOpensOnlyAt) &&
           std::find(gPassedOver.begin(), gPassedOver.end(), place) == gPassedOver.end();
}

// The path of `name` in the folder this library was loaded from (the simulated
// devices are built beside it), or `name` alone when that folder is unknown.
std::string besideThisLibrary(const char* name) {
    // dladdr on this function's own address finds the module that holds it.
    // "/a/lib/libplatform.so" with "libkelvane_simusb.so" gives "/a/lib/libkelvane_simusb.so".
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&besideThisLibrary), &info) == 0 || !info.dli_fname)
        return name;
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return name;
    return path.substr(0, slash + 1) + name;
}

// Loads a backend module from beside this library (or from the library path)
// and creates its backend; nullptr when the module or its factory is missing.
// `why` gets the module's path and the loader's reason when it cannot be used.
std::shared_ptr<Backend> loadBackend(const char* library, const char* factoryName,
                                     const char* config, std::string* why = nullptr) {
    const std::string beside = besideThisLibrary(library);
    // RTLD_NOW makes a missing symbol fail here rather than at a later call.
    void* lib = dlopen(beside.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!lib) {
        const char* reason = dlerror();
        // When both tries fail, `why` names the first try. It may also keep that text after the
        // bare-name try loads, but callers read it only when no backend comes back.
        if (why) *why = beside + " (" + (reason ? reason : "unknown reason") + ")";
        lib = dlopen(library, RTLD_NOW | RTLD_GLOBAL);
    }
    if (!lib) return nullptr;
    // Both modules export this factory shape, so one cast serves both.
    auto factory = reinterpret_cast<SimBackendFactory>(dlsym(lib, factoryName));
    if (!factory) {
        if (why) *why = std::string(library) + " (no " + factoryName + " in it)";
        return nullptr;
    }
    // The module is never closed, since the backend's code lives in it.
    Backend* b = factory(config);
    return b ? std::shared_ptr<Backend>(b) : nullptr;
}

std::shared_ptr<Backend> backendFromEnvironment(std::string& problem) {
    const char* env = std::getenv("KELVANE_USB");
    const std::string choice = env ? env : "";
    std::shared_ptr<Backend> chosen;
    if (choice == "sim" || choice.rfind("sim:", 0) == 0) {
        // "sim:two" gives "two"; bare "sim" and "sim:" give "".
        const char* config = choice.size() > 3 ? env + 4 : "";
        chosen = loadBackend(kSimBackendLibrary, kSimBackendFactory, config);
    } else if (choice.empty() || choice == "ftdi") {
        // Every real device depends on this module: without it a station
        // would only ever hear "device not found".
        std::string why;
        chosen = loadBackend(kFtdiBackendLibrary, kFtdiBackendFactory, "", &why);
        // `why` is empty only when the module and its factory were found but the factory returned
        // nullptr; the text then names just the library.
        if (!chosen)
            problem = "Unable to load the USB module " +
                      (why.empty() ? std::string(kFtdiBackendLibrary) : why) +
                      "; no USB devices";
    } else if (choice != "none") {
        problem = "KELVANE_USB: unknown setting \"" + choice + "\"; no USB devices";
    }
    // Every failure falls back to NullBackend, so a caller of backend() never gets null.
    return chosen ? chosen : std::make_shared<NullBackend>();
}

// Finds an open handle; fills `out` with a copy so the call runs without the registry lock.
bool lookup(Handle h, OpenDevice& out) {
    // The copy holds shared_ptrs, so the device outlives an erase by close while a call runs.
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.open.find(h);
    if (it == r.open.end()) return false;
    out = it->second;
    return true;
}

template <typename F>
Status withDevice(Handle h, F&& f) {
    OpenDevice d;
    if (!lookup(h, d)) return kInvalidHandle;
    std::lock_guard lock(*d.mutex);
    return f(d);
}

// Writes back what a call changed on its copy. It runs with the device mutex held and takes the
// registry lock inside it, never the other way round. A handle closed meanwhile is left alone.
void updateState(Handle h, const OpenDevice& d) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.open.find(h);
    if (it != r.open.end()) {
        it->second.readTimeoutMs = d.readTimeoutMs;
    }
}

}  // namespace

std::shared_ptr<Backend> backend() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (!r.backend) {
        // Cleared first, because backendFromEnvironment writes a problem only on failure.
        r.problem.clear();
        r.backend = backendFromEnvironment(r.problem);
    }
    return r.backend;
}

std::string backendProblem() {
    // Makes sure a choice, and so any problem, exists before it is read.
    backend();
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.problem;
}

void reportOpenProblem(const std::string& text) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Duplicates are compared by exact text.
    if (std::find(r.openProblems.begin(), r.openProblems.end(), text) == r.openProblems.end())
        r.openProblems.push_back(text);
}

std::string takeOpenProblems() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::string said;
    for (const std::string& text : r.openProblems)
        said += (said.empty() ? "" : "\n") + text;
    r.openProblems.clear();
    return said;
}

std::string lastOpenedPlace() {
    return gLastOpenedPlace;
}

// Saves the outer restriction, and the destructor puts it back, so guards nest.
OpensOnlyAt::OpensOnlyAt(std::string place)
    : previous_(std::exchange(gOpensOnlyAt, std::move(place))) {}

OpensOnlyAt::~OpensOnlyAt() {
    gOpensOnlyAt = std::move(previous_);
}

OpensPassOver::OpensPassOver(const std::string& place) {
    gPassedOver.push_back(place);
}

OpensPassOver::~OpensPassOver() {
    // Pops the newest place, so guards must end in reverse order, as scoped objects do.
    gPassedOver.pop_back();
}

std::string takeWhyNotOpened() {
    std::string why;
    // The backend problem is not cleared, so it comes back on every call, while open problems are
    // told once.
    for (const std::string& text : {backendProblem(), takeOpenProblems()})
        if (!text.empty()) why += (why.empty() ? "" : "\n") + text;
    return why;
}

void setBackend(std::shared_ptr<Backend> b) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Open handles keep their own device pointers; nullptr makes the next backend() read the
    // environment again.
    r.backend = std::move(b);
    r.problem.clear();
}

Status open(const char* text, uint32_t flags, Handle* handle) {
    if (!handle) return kInvalidParameter;
    *handle = 0;
    // Flags of kOpenBySerialNumber, or any combination of flags, give kDeviceNotFound.
    if (!text || flags != kOpenByDescription) return kDeviceNotFound;
    std::shared_ptr<Device> device;
    // openAt is used only while a restriction is active.
    Status s = gOpensOnlyAt.empty() && gPassedOver.empty()
                   ? backend()->open(text, &device)
                   : backend()->openAt(text, Accepts, &device);
    if (s != kOk) return s;
    // A backend that reports kOk but gives no device still fails.
    if (!device) return kDeviceNotFound;
    s = device->open();
    // No handle is made; the device is released without close().
    if (s != kOk) return s;
    // Recorded only once the device accepted the open.
    gLastOpenedPlace = device->place();
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    Handle h = r.next++;
    OpenDevice& opened = r.open[h];
    opened.device = std::move(device);
    opened.mutex = std::make_shared<std::mutex>();
    *handle = h;
    return kOk;
}

Status close(Handle h) {
    std::shared_ptr<Device> device;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.open.find(h);
        if (it == r.open.end()) return kInvalidHandle;
        // Erased under the lock; close() then runs outside it.
        device = it->second.device;
        r.open.erase(it);
    }
    device->close();
    return kOk;
}

Status read(Handle h, void* buffer, uint32_t count, uint32_t* countRead) {
    if (countRead) *countRead = 0;
    // A null buffer is accepted only with count 0.
    if (!buffer && count) return kInvalidParameter;
    return withDevice(h, [&](OpenDevice& d) {
        auto* out = static_cast<uint8_t*>(buffer);
        uint32_t got = 0;
        Clock& c = clock();
        const uint32_t start = c.tickCount();
        Status status = kOk;
        while (got < count) {
            // For count 10 and a 50 ms time-out: 4 bytes arrive, no failure is pending, and 0 ms
            // have passed, so it waits up to 50 ms for 6 more; the next pass gets them and ends
            // with kOk.
            got += static_cast<uint32_t>(d.device->read(out + got, count - got));
            if (got == count) break;
            // The link is checked before the told-once transfer failure. Either status is returned
            // along with the bytes already read, and a time-out returns kOk with fewer bytes.
            if ((status = d.device->linkStatus()) != kOk ||
                (status = d.device->takeTransferFailure()) != kOk)
                break;
            const uint32_t elapsed = ticksSince(start, c.tickCount());
            if (elapsed >= d.readTimeoutMs) break;
            d.device->waitForData(count - got, d.readTimeoutMs - elapsed);
        }
        if (countRead) *countRead = got;
        return status;
    });
}

Status write(Handle h, const void* data, uint32_t count, uint32_t* countWritten) {
    if (countWritten) *countWritten = 0;
    if (!data && count) return kInvalidParameter;
    return withDevice(h, [&](OpenDevice& d) {
        size_t written = 0;
        Status s = d.device->write(static_cast<const uint8_t*>(data), count, &written);
        // The written count is narrowed to 32 bits.
        if (countWritten) *countWritten = static_cast<uint32_t>(written);
        return s;
    });
}

Status resetDevice(Handle h) {
    return withDevice(h, [](OpenDevice& d) { return d.device->reset(); });
}

Status setTimeouts(Handle h, uint32_t readMs, uint32_t writeMs) {
    return withDevice(h, [&](OpenDevice& d) -> Status {
        // The remembered time-out changes only when the device accepted it.
        const Status s = d.device->setTimeouts(readMs, writeMs);
        if (s != kOk) return s;
        d.readTimeoutMs = readMs;
        updateState(h, d);
        return kOk;
    });
}

Status purge(Handle h, uint32_t mask) {
    return withDevice(h, [&](OpenDevice& d) { return d.device->purge(mask); });
}

void pause(uint32_t ms) {
    // Entries are copied out so devices run without the registry lock.
    std::vector<OpenDevice> devices;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        for (const auto& [handle, d] : r.open)
            devices.push_back(d);
    }
    bool modelled = !devices.empty();
    for (OpenDevice& d : devices) {
        std::lock_guard lock(*d.mutex);
        // The && skips the remaining devices once one answers false; with no devices open, the
        // host sleeps.
        modelled = modelled && d.device->pause(0);
    }
    if (!modelled) {
        clock().sleep(ms);
        return;
    }
    for (OpenDevice& d : devices) {
        std::lock_guard lock(*d.mutex);
        // Each device lets time pass, in handle order.
        d.device->pause(ms);
    }
}

Status getQueueStatus(Handle h, uint32_t* rxBytes) {
    if (!rxBytes) return kInvalidParameter;
    return withDevice(h, [&](OpenDevice& d) {
        *rxBytes = static_cast<uint32_t>(d.device->rxAvailable());
        Status s = d.device->linkStatus();
        // A pending transfer failure is not taken while the link itself has failed.
        if (s == kOk) s = d.device->takeTransferFailure();
        if (s != kOk) *rxBytes = 0;
        return s;
    });
}

Status setBaudRate(Handle h, uint32_t baud) {
    return withDevice(h, [&](OpenDevice& d) { return d.device->setBaudRate(baud); });
}

Status setDataCharacteristics(Handle h, uint8_t wordLength, uint8_t stopBits, uint8_t parity) {
    return withDevice(h, [&](OpenDevice& d) {
        return d.device->setDataCharacteristics(wordLength, stopBits, parity);
    });
}

Status setRts(Handle h) {
    return withDevice(h, [](OpenDevice& d) { return d.device->setRts(true); });
}
Status clrRts(Handle h) {
    return withDevice(h, [](OpenDevice& d) { return d.device->setRts(false); });
}
Status setDtr(Handle h) {
    return withDevice(h, [](OpenDevice& d) { return d.device->setDtr(true); });
}
Status clrDtr(Handle h) {
    return withDevice(h, [](OpenDevice& d) { return d.device->setDtr(false); });
}

Status getModemStatus(Handle h, uint32_t* status) {
    // A null pointer gives kInvalidParameter even for an invalid handle.
    if (!status) return kInvalidParameter;
    return withDevice(h, [&](OpenDevice& d) { return d.device->modemStatus(status); });
}

}  // namespace kv::usb
