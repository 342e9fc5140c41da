/*
 * Emulates the kernel's usbdevfs side of one USB device node: ioctls arriving through a umockdev
 * ioctl handler are answered here, and the transfers they carry are passed to an FtdiChipModel.
 * handle() sorts each request into claim and release, driver queries, submit, reap or discard, and
 * these share the interface holder, the kernel driver name and two URB queues. A submitted URB
 * waits in submitted_ until its own open reaps it; a discarded one moves to discarded_ and is
 * reaped with -ENOENT. Fault and stall counters pick out the n-th transfer on an endpoint, and
 * once a byte or request count is reached the device is marked pulled. After that, most calls fail
 * with ENODEV.
 */
#include "usbfs_device.h"

#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace kv::rig {

UsbfsDevice::UsbfsDevice(FtdiChipModel chip) : chip_(std::move(chip)) {
    g_mutex_init(&mutex_);
    handler_ = umockdev_ioctl_base_new();
    // Both handlers get this object as user data, so it must outlive the handler's signal
    // emissions.
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(onIoctl), this);
    g_signal_connect(handler_, "client-vanished", G_CALLBACK(onVanished), this);
}

UsbfsDevice::~UsbfsDevice() {
    // URBs that were never reaped still hold references to the client's data; they are dropped
    // before the handler itself.
    for (auto* queue : {&submitted_, &discarded_})
        for (Urb& u : *queue)
            release(u);
    g_object_unref(handler_);
    g_mutex_clear(&mutex_);
}

void UsbfsDevice::release(Urb& u) {
    g_object_unref(u.buffer);
    g_object_unref(u.urb);
}

std::string UsbfsDevice::violation() const {
    g_mutex_lock(&mutex_);
    std::string v = violation_;
    g_mutex_unlock(&mutex_);
    return v;
}

void UsbfsDevice::fail(const std::string& what) {
    g_mutex_lock(&mutex_);
    // Only the first violation is kept, so a later one cannot hide the cause.
    if (violation_.empty()) violation_ = what;
    g_mutex_unlock(&mutex_);
}

gboolean UsbfsDevice::onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    static_cast<UsbfsDevice*>(self)->handle(client);
    // TRUE tells umockdev the request was handled, including the ones answered with an errno.
    return TRUE;
}

// The node was closed (or its process ended): the kernel drops the open's
// URBs and releases what it claimed.
void UsbfsDevice::onVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    auto* d = static_cast<UsbfsDevice*>(self);
    for (auto* queue : {&d->submitted_, &d->discarded_}) {
        for (auto it = queue->begin(); it != queue->end();) {
            if (it->client != client) {
                ++it;
                continue;
            }
            release(*it);
            it = queue->erase(it);
        }
    }
    // A kernel driver named by bindDriver stays bound; only this open's usbfs claim ends.
    if (d->owner_ == client) d->owner_ = nullptr;
}

void UsbfsDevice::handle(UMockdevIoctlClient* client) {
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    // Reaping and releasing still go through after the pull, matching the advertised
    // REAP_AFTER_DISCONNECT capability, so the host can collect its URBs and give up the
    // interface.
    if (unplugged_ && request != USBDEVFS_REAPURBNDELAY && request != USBDEVFS_REAPURB &&
        request != USBDEVFS_RELEASEINTERFACE) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return;
    }
    switch (request) {
        case USBDEVFS_GET_CAPABILITIES: {
            UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(guint32), nullptr);
            if (!caps) {
                umockdev_ioctl_client_complete(client, -1, EFAULT);
                return;
            }
            *reinterpret_cast<guint32*>(caps->data) =
                USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
            umockdev_ioctl_client_complete(client, 0, 0);
            g_object_unref(caps);
            return;
        }
        case USBDEVFS_CLAIMINTERFACE:
        case USBDEVFS_RELEASEINTERFACE:
        case USBDEVFS_DISCONNECT_CLAIM:
            claimOrRelease(client, request, arg);
            return;
        case USBDEVFS_GETDRIVER:
        case USBDEVFS_IOCTL:
            driverIoctl(client, request, arg);
            return;
        case USBDEVFS_CLEAR_HALT: {
            UMockdevIoctlData* ep = umockdev_ioctl_data_resolve(arg, 0, sizeof(guint), nullptr);
            if (!ep) {
                umockdev_ioctl_client_complete(client, -1, EFAULT);
                return;
            }
            // An endpoint other than the two bulk ones is accepted but changes nothing.
            const guint endpoint = *reinterpret_cast<guint*>(ep->data);
            g_object_unref(ep);
            if (endpoint == FtdiChipModel::kInEndpoint) haltedIn_ = false;
            if (endpoint == FtdiChipModel::kOutEndpoint) haltedOut_ = false;
            umockdev_ioctl_client_complete(client, 0, 0);
            return;
        }
        case USBDEVFS_SETCONFIGURATION:
        case USBDEVFS_RESET:
            // Both leave every endpoint unhalted.
            haltedIn_ = haltedOut_ = false;
            umockdev_ioctl_client_complete(client, 0, 0);
            return;
        // Only succeeds; endpoint halts are cleared by CLEAR_HALT, SETCONFIGURATION or RESET.
        case USBDEVFS_RESETEP:
            umockdev_ioctl_client_complete(client, 0, 0);
            return;
        case USBDEVFS_SUBMITURB:
            submit(client, arg);
            return;
        case USBDEVFS_REAPURB:
        case USBDEVFS_REAPURBNDELAY:
            reap(client, arg);
            return;
        case USBDEVFS_DISCARDURB:
            discard(client, arg);
            return;
        default:
            umockdev_ioctl_client_complete(client, -1, ENOTTY);
            return;
    }
}

std::string UsbfsDevice::boundDriver() const {
    // A claim through usbfs binds the kernel's usbfs driver.
    return !driver_.empty() ? driver_ : owner_ ? "usbfs" : "";
}

void UsbfsDevice::claimOrRelease(UMockdevIoctlClient* client, unsigned long request,
                                 UMockdevIoctlData* arg) {
    // The interface number is the first field of both argument layouts, so one read at offset 0
    // serves all three requests.
    const gsize size = request == USBDEVFS_DISCONNECT_CLAIM ? sizeof(usbdevfs_disconnect_claim)
                                                            : sizeof(guint);
    UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, size, nullptr);
    if (!data) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    const guint iface = *reinterpret_cast<guint*>(data->data);
    if (request == USBDEVFS_DISCONNECT_CLAIM && iface == 0) {
        // Detaches the interface's driver (a kernel driver, or another open's
        // claim: the kernel's usbfs driver) unless the flags spare it.
        const auto* claim = reinterpret_cast<const usbdevfs_disconnect_claim*>(data->data);
        const std::string bound = boundDriver();
        // The driver name in the request may fill its field without a terminator, so strnlen
        // bounds it.
        const bool named = bound == std::string(claim->driver, strnlen(claim->driver, sizeof claim->driver));
        // IF_DRIVER detaches only the named driver and EXCEPT_DRIVER every other one; with neither
        // flag, any holder but the caller is detached. Example: with driver_ "ftdi_sio",
        // EXCEPT_DRIVER and "ftdi_sio" nothing is detached, and the claim below fails with EBUSY.
        const bool detach = !bound.empty() && owner_ != client &&
                            ((claim->flags & USBDEVFS_DISCONNECT_CLAIM_IF_DRIVER)       ? named
                             : (claim->flags & USBDEVFS_DISCONNECT_CLAIM_EXCEPT_DRIVER) ? !named
                                                                                        : true);
        if (detach) {
            driver_.clear();
            owner_ = nullptr;
        }
    }
    g_object_unref(data);
    // Only interface 0 exists; a detach requested for another interface never reaches this point
    // with effect.
    if (iface != 0) {
        umockdev_ioctl_client_complete(client, -1, ENOENT);
        return;
    }
    if (request == USBDEVFS_RELEASEINTERFACE) {
        // Releasing an interface this open does not hold is both recorded as a violation and
        // refused.
        if (owner_ != client) {
            fail("released an interface it had not claimed");
            umockdev_ioctl_client_complete(client, -1, EINVAL);
            return;
        }
        owner_ = nullptr;
        umockdev_ioctl_client_complete(client, 0, 0);
        return;
    }
    // Held by a kernel driver or by another open: busy.
    if (!driver_.empty() || (owner_ && owner_ != client)) {
        umockdev_ioctl_client_complete(client, -1, EBUSY);
        return;
    }
    // A repeat claim by the current holder also succeeds.
    owner_ = client;
    umockdev_ioctl_client_complete(client, 0, 0);
}

void UsbfsDevice::driverIoctl(UMockdevIoctlClient* client, unsigned long request,
                              UMockdevIoctlData* arg) {
    if (request == USBDEVFS_GETDRIVER) {
        UMockdevIoctlData* data =
            umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_getdriver), nullptr);
        if (!data) {
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return;
        }
        auto* query = reinterpret_cast<usbdevfs_getdriver*>(data->data);
        const std::string bound = boundDriver();
        // ENODATA stands for "no driver bound", as the kernel reports it.
        if (query->interface != 0 || bound.empty()) {
            umockdev_ioctl_client_complete(client, -1, ENODATA);
        } else {
            // snprintf cuts a long name to the field and always ends it with a terminator.
            std::snprintf(query->driver, sizeof query->driver, "%s", bound.c_str());
            umockdev_ioctl_client_complete(client, 0, 0);
        }
        g_object_unref(data);
        return;
    }
    UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_ioctl), nullptr);
    if (!data) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    const auto* command = reinterpret_cast<const usbdevfs_ioctl*>(data->data);
    const int ifno = command->ifno;
    const unsigned code = static_cast<unsigned>(command->ioctl_code);
    g_object_unref(data);
    if (ifno != 0) {
        umockdev_ioctl_client_complete(client, -1, EINVAL);
    } else if (code != USBDEVFS_DISCONNECT) {
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
    } else if (!driver_.empty() || owner_) {
        // The kernel unbinds whatever driver holds the interface.
        driver_.clear();
        // Unlike DISCONNECT_CLAIM, this also drops the caller's own claim.
        owner_ = nullptr;
        umockdev_ioctl_client_complete(client, 0, 0);
    } else {
        umockdev_ioctl_client_complete(client, -1, ENODATA);
    }
}

void UsbfsDevice::submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    Urb u;
    u.client = client;
    // The URB struct is resolved first, then its buffer pointer is followed for buffer_length
    // bytes; a negative length or an unreadable buffer fails the submit with EFAULT.
    u.urb = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
    auto* urb = u.urb ? reinterpret_cast<usbdevfs_urb*>(u.urb->data) : nullptr;
    if (urb && urb->buffer_length >= 0)
        u.buffer = umockdev_ioctl_data_resolve(u.urb, offsetof(usbdevfs_urb, buffer),
                                               static_cast<gsize>(urb->buffer_length), nullptr);
    if (!u.buffer) {
        if (u.urb) g_object_unref(u.urb);
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    // The violation is recorded, but the transfer still runs.
    if (urb->type != USBDEVFS_URB_TYPE_CONTROL && owner_ != client)
        fail("a bulk transfer on an interface it had not claimed");
    const bool bulkIn =
        urb->type == USBDEVFS_URB_TYPE_BULK && urb->endpoint == FtdiChipModel::kInEndpoint;
    const bool bulkOut =
        urb->type == USBDEVFS_URB_TYPE_BULK && urb->endpoint == FtdiChipModel::kOutEndpoint;
    // Every bulk OUT is counted, including a stalled one, so stallOut and errorOut numbers share
    // one count.
    if (bulkOut) ++outCount_;
    if (bulkIn) {
        u.submitted = FtdiChipModel::Clock::now();
        ++inCount_;
        // A stalled IN stays in flight forever, since in() refuses it, until it is discarded or
        // the device is pulled.
        u.stalled = stallIn_ != 0 && inCount_ == stallIn_;
    } else if (bulkOut && stallOut_ != 0 && outCount_ == stallOut_) {
        // Stays in flight with nothing taken until it is discarded.
        u.stalledOut = true;
    } else if (const int error = bulkOut ? faultOf(errorOut_, outCount_, haltedOut_) : 0) {
        reinterpret_cast<usbdevfs_urb*>(u.urb->data)->actual_length = 0;
        u.status = -error;
        u.done = true;
    } else {
        // Control and non-bulk transfers, and OUT transfers without a fault, run at once; bulk IN
        // waits for the chip in reap.
        u.status = run(u);
        u.done = true;
    }
    // The ioctl itself succeeds even when the URB already failed; as with the kernel, the URB's
    // status reaches the host only through reap.
    submitted_.push_back(u);
    umockdev_ioctl_client_complete(client, 0, 0);
}

int UsbfsDevice::run(Urb& u) {
    auto* urb = reinterpret_cast<usbdevfs_urb*>(u.urb->data);
    auto* buffer = static_cast<uint8_t*>(u.buffer->data);
    const size_t length = static_cast<size_t>(urb->buffer_length);
    urb->actual_length = 0;
    if (urb->type == USBDEVFS_URB_TYPE_CONTROL) {
        // The first 8 bytes are the setup packet and the rest is the data stage.
        if (length < 8) return -EINVAL;
        Bytes data(buffer + 8, buffer + length);
        if (!chip_.control(buffer, &data)) return -EPIPE;
        // Bit 7 of bmRequestType marks a device-to-host request; only then are the chip's reply
        // bytes copied back, cut to the data stage's room.
        if (buffer[0] & 0x80) {
            const size_t n = std::min(data.size(), length - 8);
            std::memcpy(buffer + 8, data.data(), n);
            urb->actual_length = static_cast<int>(n);
        } else {
            urb->actual_length = static_cast<int>(length - 8);
        }
        // Only control requests the chip accepted count toward unplugAfter's request limit.
        ++requests_;
        pullIfDue();
        return 0;
    }
    if (urb->type != USBDEVFS_URB_TYPE_BULK || urb->endpoint != FtdiChipModel::kOutEndpoint)
        return urb->type == USBDEVFS_URB_TYPE_BULK ? -ENOENT : -EINVAL;
    chip_.bulkOut(buffer, length);
    // The file is reopened in append mode for each transfer, so it grows across runs.
    if (!record_.empty())
        std::ofstream(record_, std::ios::binary | std::ios::app)
            .write(reinterpret_cast<const char*>(buffer), static_cast<std::streamsize>(length));
    urb->actual_length = static_cast<int>(length);
    bytesOut_ += length;
    pullIfDue();
    return 0;
}

void UsbfsDevice::pullIfDue() {
    // Example: with unplugAfter_ 64, OUT transfers of 40 and 30 bytes give bytesOut_ 70, so the
    // second one pulls the device, yet it still completes with status 0.
    const bool due = (unplugAfter_ && bytesOut_ >= unplugAfter_) ||
                     (unplugAfterRequests_ && requests_ >= unplugAfterRequests_);
    if (!due || unplugged_) return;
    unplugged_ = true;
    // unplugged_ is set first, so pulled_ runs at most once.
    if (pulled_) pulled_();
}

// Example with n 3 and EPIPE: counts 1 and 2 give 0, count 3 gives EPIPE and halts the endpoint,
// and every later count gives EPIPE until the halt is cleared. With EPROTO, count 4 gives 0 again.
int UsbfsDevice::faultOf(const Fault& fault, size_t count, bool& halted) {
    if (halted) return EPIPE;
    if (fault.n == 0 || count != fault.n) return 0;
    halted = fault.error == EPIPE;
    return fault.error;
}

bool UsbfsDevice::in(Urb& u) {
    if (u.stalled) return false;
    auto* urb = reinterpret_cast<usbdevfs_urb*>(u.urb->data);
    Bytes bytes;
    const bool halted = haltedIn_;
    const size_t before = chip_.passed();
    // The chip is capped at the bytes left before the error byte. Example: n 100 with 60 already
    // passed gives 40. Once that byte has passed, or with no byte fault set, there is no cap.
    const size_t most = errorInByte_.n > before ? errorInByte_.n - before : SIZE_MAX;
    if (!halted &&
        !chip_.bulkIn(static_cast<size_t>(urb->buffer_length), u.submitted, &bytes, most))
        return false;
    // Only transfers that bring the device's bytes (more than a packet's two
    // status bytes) count; those bytes are lost with the transfer. The one
    // that brings the byte an error is placed at ends there, with the error.
    const bool data = bytes.size() > 2;
    // A halted endpoint fails every IN without asking the chip. Otherwise only transfers that
    // bring data advance dataInCount_.
    int error = halted ? EPIPE : data ? faultOf(errorIn_, ++dataInCount_, haltedIn_) : 0;
    // passed() is read after the transfer, so the fault fires when the cap made this transfer end
    // exactly on the n-th byte.
    if (!error && data) error = faultOf(errorInByte_, chip_.passed(), haltedIn_);
    if (error) {
        urb->actual_length = 0;
        u.status = -error;
        return true;
    }
    std::memcpy(u.buffer->data, bytes.data(), bytes.size());
    urb->actual_length = static_cast<int>(bytes.size());
    u.status = 0;
    return true;
}

void UsbfsDevice::reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    Urb u;
    bool found = false;
    // A discarded URB of this open is handed back before any other, with -ENOENT.
    for (auto it = discarded_.begin(); it != discarded_.end(); ++it) {
        if (it->client != client) continue;
        u = *it;
        u.status = -ENOENT;
        discarded_.erase(it);
        found = true;
        break;
    }
    // The first of the open's URBs that is done; IN transfers complete in
    // turn, so only the first IN in flight may. A device pulled out ends the
    // URBs still in flight.
    bool inSeen = false;
    for (auto it = submitted_.begin(); it != submitted_.end() && !found; ++it) {
        if (it->client != client) continue;
        const bool isIn = !it->done && !it->stalledOut;
        // Once the device is pulled, every URB of this open still in flight, a stalled one
        // included, is returned with -ENODEV in queue order.
        if (unplugged_ && !it->done) it->status = -ENODEV;
        if (it->stalledOut && !unplugged_) continue;
        // in() consumes the chip's bytes and fills the URB, so the short-circuit order keeps it to
        // the oldest IN in flight.
        if (it->done || unplugged_ || (isIn && !inSeen && in(*it))) {
            u = *it;
            submitted_.erase(it);
            found = true;
            break;
        }
        inSeen = inSeen || isIn;
    }
    if (!found) {
        umockdev_ioctl_client_complete(client, -1, unplugged_ ? ENODEV : EAGAIN);
        return;
    }
    // The status goes into the client's own URB struct before its address is handed back.
    reinterpret_cast<usbdevfs_urb*>(u.urb->data)->status = u.status;
    UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(arg, 0, sizeof(gpointer), nullptr);
    // The reaped URB's client-side address is written into the pointer the caller passed.
    if (slot && umockdev_ioctl_data_set_ptr(slot, 0, u.urb)) {
        umockdev_ioctl_client_complete(client, 0, 0);
    } else {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
    }
    if (slot) g_object_unref(slot);
    // The URB's references are dropped even when the address could not be handed back.
    release(u);
}

void UsbfsDevice::discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    const gulong address = *reinterpret_cast<gulong*>(arg->data);
    for (auto it = submitted_.begin(); it != submitted_.end(); ++it) {
        // A transfer that is done is reaped as it is.
        if (it->client != client || it->urb->client_addr != address || it->done) continue;
        discarded_.push_back(*it);
        submitted_.erase(it);
        umockdev_ioctl_client_complete(client, 0, 0);
        return;
    }
    // Already reaped, done, or never submitted.
    umockdev_ioctl_client_complete(client, -1, EINVAL);
}

}  // namespace kv::rig
