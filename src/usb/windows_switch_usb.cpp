/*
 * Adapts UsbTopology to the SwitchUsb interface, and most calls pass straight through to it.
 * Device references are the exception: a device instance comes back from the topology as a number
 * and is handed out as its decimal text in a UsbDeviceRef. safeRemove parses that text back into a
 * 32-bit instance before calling safeRemoveDevice with the removal API and trace given at
 * construction. No other state is kept between calls.
 */
#include "usb/windows_switch_usb.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "usb/safe_removal.h"

namespace pivora {

int WindowsSwitchUsb::locateHub(std::uint16_t vendorId, std::uint16_t productId, char* hubOut) {
    return topology_.locateHub(vendorId, productId, hubOut);
}

int WindowsSwitchUsb::getHubPortCount(const char* hub, std::uint32_t* countOut) {
    return topology_.getHubPortCount(hub, countOut);
}

int WindowsSwitchUsb::queryHubPort(const char* hub, int port, std::uint16_t* vendorIdOut,
                                   std::uint16_t* productIdOut, std::uint32_t* isHubOut) {
    return topology_.queryHubPort(hub, port, vendorIdOut, productIdOut, isHubOut);
}

int WindowsSwitchUsb::findPresentDevice(std::uint16_t vendorId, std::uint16_t productId, char* descriptionOut) {
    // Only the description is wanted here, so the instance pointer is left null.
    return topology_.findPresentDevice(vendorId, productId, nullptr, descriptionOut);
}

int WindowsSwitchUsb::findKnownDevice(std::uint16_t vendorId, std::uint16_t productId, char* descriptionOut) {
    return topology_.findKnownDevice(vendorId, productId, descriptionOut);
}

PortDeviceLookup WindowsSwitchUsb::findDeviceOnHubPort(const char* hub, int port, std::uint16_t vendorId,
                                                       std::uint16_t productId, UsbDeviceRef* deviceOut) {
    std::uint32_t devInst = 0;
    const PortDeviceLookup found = topology_.findDeviceOnHubPort(hub, port, vendorId, productId, &devInst);
    // An instance of 4711 becomes the reference "4711". On NotThere or Unreadable the reference is
    // emptied, so text left from an earlier call never survives.
    deviceOut->id = found == PortDeviceLookup::Found ? std::to_string(devInst) : std::string();
    return found;
}

bool WindowsSwitchUsb::findOnlyPresentDevice(std::uint16_t vendorId, std::uint16_t productId,
                                             UsbDeviceRef* deviceOut) {
    std::uint32_t devInst = 0;
    // Only a return of exactly 1 counts as found; any other value leaves the reference empty.
    const bool found = topology_.findOnlyPresentDevice(vendorId, productId, &devInst) == 1;
    deviceOut->id = found ? std::to_string(devInst) : std::string();
    return found;
}

RemovalResult WindowsSwitchUsb::safeRemove(const UsbDeviceRef& device) {
    // errno is cleared first because strtoul reports overflow only by setting it, and an old value
    // would reject a good reference.
    errno = 0;
    char* end = nullptr;
    const unsigned long devInst = std::strtoul(device.id.c_str(), &end, 10);
    // Rejects an empty reference, trailing characters ("12a" stops at 'a'), overflow, and values
    // beyond 32 bits where unsigned long is wider, such as "4294967296".
    if (device.id.empty() || *end != '\0' || errno != 0 || devInst > 0xFFFFFFFFul) return RemovalResult::Failed;
    // Windows tells a refusal from a failure only loosely (a veto comes as
    // one of several codes, or only by name): either way the device stays,
    // and the user is told it is in use.
    return safeRemoveDevice(removal_, trace_, static_cast<std::uint32_t>(devInst)) == 0 ? RemovalResult::Removed
                                                                                         : RemovalResult::Busy;
}

}  // namespace pivora
