/*
 * Reads a USB hub's port records through hubs_ for the topology's device lookups. Each call opens
 * the hub by name through a ScopedHub that releases it on return. It turns the caller's 0-based
 * port index into the hub's 1-based connection index. Outputs other than a downstream hub's name
 * are cleared first, so a failing call leaves zeros or an empty text.
 */
#include "platform/byte_order.h"
#include "usb/hub_records.h"
#include "usb/usb_topology.h"

namespace pivora {

namespace {
// Hubs number their connections from 1 and have at most 255 ports.
constexpr int kMaxPortIndex = 254;
}  // namespace

UsbTopology::ScopedHub UsbTopology::openHubForPort(const char* hubName, int portIndex) {
    // An index outside 0..254 gets an empty handle without any open attempt, which keeps
    // connection indexes within 1..255.
    if (portIndex < 0 || portIndex > kMaxPortIndex) return ScopedHub(nullptr, HubRelease{&hubs_});
    return openHub(hubName);
}

int UsbTopology::getHubPortCount(const char* hubName, std::uint32_t* countOut) {
    *countOut = 0;
    ScopedHub hubHandle = openHub(hubName);
    if (!hubHandle) return 0;
    std::uint8_t node[hub::kNodeInformationSize] = {};
    if (!hubs_.ioControl(hubHandle.get(), hub::kIoctlGetNodeInformation, node, sizeof node, node, sizeof node))
        return 0;
    *countOut = node[hub::kNodeInformationPortCount];
    return 1;
}

int UsbTopology::queryHubPort(const char* hubName, int portIndex, std::uint16_t* vendorIdOut,
                              std::uint16_t* productIdOut, std::uint32_t* isHubOut) {
    *vendorIdOut = 0;
    *productIdOut = 0;
    *isHubOut = 0;
    ScopedHub hubHandle = openHubForPort(hubName, portIndex);
    if (!hubHandle) return 0;
    std::uint8_t connection[hub::kConnectionInformationSize];
    // Only a device the hub reports as connected counts; a failed enumeration
    // or an overcurrent port looks empty.
    if (!readConnectionRecord(hubHandle.get(), static_cast<std::uint32_t>(portIndex) + 1, connection) ||
        readLe32(connection + hub::kConnectionStatus) != hub::kDeviceConnected)
        return 0;
    *isHubOut = connection[hub::kConnectionDeviceIsHub] != 0 ? 1 : 0;
    *vendorIdOut = readLe16(connection + hub::kConnectionVendorId);
    *productIdOut = readLe16(connection + hub::kConnectionProductId);
    return 1;
}

std::optional<bool> UsbTopology::portConnected(const char* hubName, int portIndex) {
    ScopedHub hubHandle = openHubForPort(hubName, portIndex);
    std::uint8_t connection[hub::kConnectionInformationSize];
    if (!hubHandle || !readConnectionRecord(hubHandle.get(), static_cast<std::uint32_t>(portIndex) + 1, connection))
        return std::nullopt;
    // Unlike queryHubPort, this tells an unreadable port (no value) from an empty one (false),
    // which findDeviceOnHubPort needs to choose between NotThere and Unreadable.
    return readLe32(connection + hub::kConnectionStatus) == hub::kDeviceConnected;
}

int UsbTopology::getDownstreamHubName(const char* hubName, int portIndex, char* nameOut) {
    ScopedHub hubHandle = openHubForPort(hubName, portIndex);
    if (!hubHandle) return 0;
    std::uint8_t connection[hub::kConnectionInformationSize];
    if (!readConnectionRecord(hubHandle.get(), static_cast<std::uint32_t>(portIndex) + 1, connection) ||
        connection[hub::kConnectionDeviceIsHub] == 0)
        return 0;
    // The name is read with the connection index the record itself reports, not with portIndex +
    // 1.
    readConnectionName(hubHandle.get(), readLe32(connection + hub::kConnectionIndex), nameOut);
    return 1;
}

int UsbTopology::readPortDriverKey(const char* hubName, int portIndex, char* keyOut) {
    keyOut[0] = '\0';
    ScopedHub hubHandle = openHubForPort(hubName, portIndex);
    if (!hubHandle) return 0;
    const auto connectionIndex = static_cast<std::uint32_t>(portIndex) + 1;
    // An empty key counts as a failure, so a return of 1 always comes with a key to look for.
    return readNameRecord(hubHandle.get(), hub::kIoctlGetNodeConnectionDriverKeyName, hub::kConnectionNameProbeSize,
                          hub::kConnectionNameActualLength, hub::kConnectionNameText, &connectionIndex, keyOut) == 1 &&
                   keyOut[0] != '\0'
               ? 1
               : 0;
}

}  // namespace pivora
