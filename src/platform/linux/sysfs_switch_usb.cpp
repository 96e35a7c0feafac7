/*
 * Answers the switch's USB questions from the sysfs device tree: finding the switch's hub by its
 * IDs, counting and reading a hub's ports, and finding and naming devices by ID. Hubs and devices
 * are referred to by kernel name, and references passed in as C strings are checked by
 * hubReference. Each lookup rereads sysfs through SysfsUsbDevices, so results reflect the tree at
 * the moment of the call.
 */
#include "platform/linux/sysfs_switch_usb.h"

#include <cstring>
#include <utility>

#include "platform/linux/usb_description.h"
#include "platform/linux/usb_device_name.h"

namespace pivora {

namespace {

// A reference given to us is read only within its buffer; one that fills
// it is no reference.
std::optional<std::string> hubReference(const char* hub) {
    if (hub == nullptr) return std::nullopt;
    // A reference of kHubRefSize bytes with no terminator gives a length of kHubRefSize and is
    // refused, as is an empty one.
    const std::size_t length = strnlen(hub, SwitchUsb::kHubRefSize);
    if (length == 0 || length == SwitchUsb::kHubRefSize) return std::nullopt;
    return std::string(hub, length);
}

}  // namespace

SysfsSwitchUsb::SysfsSwitchUsb(std::string sysRoot, std::string procRoot, StorageEjector& ejector,
                               UsbNameDatabase& names, DiagnosticTrace& trace)
    : devices_(std::move(sysRoot)), procRoot_(std::move(procRoot)), ejector_(ejector), names_(names), trace_(trace) {}

int SysfsSwitchUsb::locateHub(std::uint16_t vendorId, std::uint16_t productId, char* hubOut) {
    HubSearch search{vendorId, productId, 0, std::string()};
    for (const std::string& name : devices_.names()) {
        const auto parsed = UsbDeviceName::parse(name);
        if (!parsed || !parsed->rootHub) continue;
        // Each root hub gets a fresh budget, and the search stops at the first root below which
        // the switch is found; roots come first in names() order.
        search.hubsLeft = kMaxHubsPerRoot;
        exploreHub(name, search);
        if (!search.found.empty()) break;
    }
    // A name that would not fit in kHubRefSize bytes with its terminator counts as not found, so
    // hubOut must hold kHubRefSize bytes.
    if (search.found.empty() || search.found.size() >= kHubRefSize) return 0;
    std::memcpy(hubOut, search.found.c_str(), search.found.size() + 1);
    return 1;
}

void SysfsSwitchUsb::exploreHub(const std::string& hub, HubSearch& search) const {
    if (search.hubsLeft <= 0) return;
    // The budget counts every hub entered, the root included, so a walk enters at most
    // kMaxHubsPerRoot hubs below one root.
    --search.hubsLeft;
    const auto parsed = UsbDeviceName::parse(hub);
    const auto count = devices_.portCount(hub);
    if (!parsed || !count) return;
    for (std::uint32_t port = 0; port < *count && search.found.empty(); ++port) {
        const auto child = parsed->child(static_cast<int>(port));
        const auto device = child ? devices_.read(*child) : std::nullopt;
        // Ports with nothing readable and devices that are not hubs are skipped; the loop ends as
        // soon as a deeper call sets found.
        if (!device || !device->isHub) continue;
        // The first match in the walk is the switch; a matching hub is not walked.
        if (device->vendorId == search.vendorId && device->productId == search.productId)
            search.found = device->name;
        else
            exploreHub(device->name, search);
    }
}

int SysfsSwitchUsb::getHubPortCount(const char* hub, std::uint32_t* countOut) {
    const auto name = hubReference(hub);
    // A device that is not a hub reads as 0 ports and succeeds; countOut is left untouched on
    // failure.
    const auto count = name ? devices_.portCount(*name) : std::nullopt;
    if (!count) return 0;
    *countOut = *count;
    return 1;
}

SysfsSwitchUsb::PortContent SysfsSwitchUsb::deviceOnPort(const char* hub, int port) const {
    const auto name = hubReference(hub);
    const auto parsed = name ? UsbDeviceName::parse(*name) : std::nullopt;
    const auto count = parsed ? devices_.portCount(*name) : std::nullopt;
    if (!count) return {PortDeviceLookup::Unreadable, std::nullopt};
    // A negative port, or one at or past the count (for example port 4 of a 4-port hub), is
    // NotThere.
    const auto child = port >= 0 && static_cast<std::uint32_t>(port) < *count ? parsed->child(port) : std::nullopt;
    // exists() gives nothing when the entry cannot be followed; that does not equal false, so the
    // device is read, and one that cannot be read becomes Unreadable.
    if (!child || devices_.exists(*child) == false) return {PortDeviceLookup::NotThere, std::nullopt};
    auto device = devices_.read(*child);
    return {device ? PortDeviceLookup::Found : PortDeviceLookup::Unreadable, std::move(device)};
}

int SysfsSwitchUsb::queryHubPort(const char* hub, int port, std::uint16_t* vendorIdOut, std::uint16_t* productIdOut,
                                 std::uint32_t* isHubOut) {
    const auto device = deviceOnPort(hub, port).device;
    *vendorIdOut = device ? device->vendorId : 0;
    *productIdOut = device ? device->productId : 0;
    *isHubOut = device && device->isHub ? 1 : 0;
    return device ? 1 : 0;
}

std::optional<SysfsUsbDevice> SysfsSwitchUsb::firstPresent(std::uint16_t vendorId, std::uint16_t productId) const {
    // Root hubs come first, then the tree depth-first, so the first match in that order wins over
    // later twins; unreadable entries are passed over.
    for (const std::string& name : devices_.names()) {
        auto device = devices_.read(name);
        if (device && device->vendorId == vendorId && device->productId == productId) return device;
    }
    return std::nullopt;
}

std::string SysfsSwitchUsb::describeFromDatabase(std::uint16_t vendorId, std::uint16_t productId) {
    const UsbIdNames known = names_.lookup(vendorId, productId);
    return describeUsbDevice(known.vendor, known.model);
}

std::string SysfsSwitchUsb::describe(const SysfsUsbDevice& device) {
    // A device that gives no strings of its own is named by its IDs.
    const std::string text = describeUsbDevice(device.manufacturer, device.product);
    return text.empty() ? describeFromDatabase(device.vendorId, device.productId) : text;
}

int SysfsSwitchUsb::findPresentDevice(std::uint16_t vendorId, std::uint16_t productId, char* descriptionOut) {
    const auto device = firstPresent(vendorId, productId);
    if (!device) return 0;
    // Success does not depend on a description: with no out buffer or no text, 1 is returned and
    // the buffer is left as it was.
    if (descriptionOut != nullptr) {
        const std::string text = describe(*device);
        if (!text.empty()) writeDescription(text, descriptionOut);
    }
    return 1;
}

int SysfsSwitchUsb::findKnownDevice(std::uint16_t vendorId, std::uint16_t productId, char* descriptionOut) {
    // (0, 0) stands for no device anywhere in Pivora.
    if (vendorId == 0 && productId == 0) return 0;
    const auto device = firstPresent(vendorId, productId);
    // A device that is not plugged in can still be described from the database by its IDs.
    const std::string text = device ? describe(*device) : describeFromDatabase(vendorId, productId);
    if (text.empty()) return 0;
    writeDescription(text, descriptionOut);
    return 1;
}

PortDeviceLookup SysfsSwitchUsb::findDeviceOnHubPort(const char* hub, int port, std::uint16_t vendorId,
                                                     std::uint16_t productId, UsbDeviceRef* deviceOut) {
    PortContent content = deviceOnPort(hub, port);
    if (content.lookup == PortDeviceLookup::Found &&
        (content.device->vendorId != vendorId || content.device->productId != productId))
        content.lookup = PortDeviceLookup::NotThere;
    deviceOut->id = content.lookup == PortDeviceLookup::Found ? content.device->name : std::string();
    return content.lookup;
}

bool SysfsSwitchUsb::findOnlyPresentDevice(std::uint16_t vendorId, std::uint16_t productId, UsbDeviceRef* deviceOut) {
    // The id is cleared first, so every false return leaves it empty.
    deviceOut->id.clear();
    std::string only;
    for (const std::string& name : devices_.names()) {
        const auto device = devices_.read(name);
        if (!device) {
            // One gone meanwhile is no twin; one whose IDs cannot be read may be.
            if (devices_.exists(name) == false) continue;
            // A failed exists() lands here too, since nothing rules out a twin.
            return false;
        }
        if (device->vendorId != vendorId || device->productId != productId) continue;
        if (!only.empty()) return false;
        only = device->name;
    }
    deviceOut->id = only;
    return !only.empty();
}

}  // namespace pivora
