/*
 * Tests USB lookup on a simulated computer: reading vendor and product IDs out of device paths,
 * finding a present or formerly seen device, finding the device on a hub port, finding the one
 * present device with an ID, classifying the Windows version, and safe removal. Parser and hex
 * tests call pure functions directly. The DeviceLookup fixture wires a UsbTopology to a
 * SimComputer's tree and interface list. Each test plugs devices, injects faults into the tree,
 * calls one topology function, and checks its result and every output. TearDown then checks that
 * each handle and device set the code opened was released.
 */
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "recording_trace.h"
#include "sim/sim_computer.h"
#include "sim/virtual_clock.h"
#include "usb/safe_removal.h"
#include "usb/usb_topology.h"
#include "usb/windows_version.h"

namespace pivora::test {
namespace {

using sim::SimUsbTree;

// The stick most tests look for; the other IDs plugged beside it only need to differ from these.
constexpr std::uint16_t kVendorId = 0x0781;
constexpr std::uint16_t kProductId = 0x5567;

// Builds a USB interface path around the given ID text. The 4-character prefix plus "usb#" puts
// the ID text at position 8, so for "vid_0424&pid_2524" the markers start at 8 and 17, both inside
// the first 26 positions the parser reads.
std::string devicePath(const char* ids) {
    return std::string("\\\\?\\usb#") + ids + "#4c530001230915110253#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
}

// ---- parseUsbIdFromPath and parseHex4: pure functions over text.

struct PathCase {
    const char* name;
    std::string path;
    int result;
    std::uint16_t vendorId;
    std::uint16_t productId;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name << " \"" << c.path << "\""; }

class UsbIdFromPath : public ::testing::TestWithParam<PathCase> {};

// Outputs start at 0xEEEE, so each case shows whether the parser zeroed or wrote them. Cases
// returning 0 may still expect written values: ThirdMarker keeps vid 0x1111, and its later pid
// 0x3333 replaces 0x2222.
TEST_P(UsbIdFromPath, ReadsExactlyTwoMarkersInTheFirst26Positions) {
    // Only the parser is exercised, so the topology stands over an empty tree and interface list.
    sim::SimUsbTree unused;
    sim::SimDeviceInterfaces interfaces;
    const UsbTopology topology(interfaces, unused);
    std::uint16_t vendorId = 0xEEEE;
    std::uint16_t productId = 0xEEEE;
    EXPECT_EQ(topology.parseUsbIdFromPath(GetParam().path.c_str(), &vendorId, &productId), GetParam().result);
    EXPECT_EQ(vendorId, GetParam().vendorId);
    EXPECT_EQ(productId, GetParam().productId);
}

// Pads `before` with 'x' up to `position`, so `marker` starts exactly there. For example,
// markerAt("pid_abcd", 26, "vid_1234") has vid at 0 and pid at 26.
std::string markerAt(const char* marker, std::size_t position, const char* before = "") {
    std::string path = before;
    path.resize(position, 'x');
    return path + marker;
}

// Position 25 is the last start the parser reads, so PidAtTheLastPosition25 finds both markers and
// position 26 finds only one. Two markers of the same kind count as two: "vid_1111&vid_2222#"
// gives 1, with the later vid 0x2222 and the pid left at 0. In MarkerLateInAUsbPath, "vid_" starts
// at position 31. Only lowercase markers count, while hex digits may be either case. A trailing
// "vid_" with no digits still counts, reading 0.
INSTANTIATE_TEST_SUITE_P(
    Paths, UsbIdFromPath,
    ::testing::Values(PathCase{"UsbDevicePath", devicePath("vid_0424&pid_2524"), 1, 0x0424, 0x2524},
                      PathCase{"HidDevicePath", "\\\\?\\hid#vid_04b4&pid_120d#7&2a1c9f3e&0&0000", 1, 0x04B4, 0x120D},
                      PathCase{"UpperCaseMarkers", devicePath("VID_0424&PID_2524"), 0, 0, 0},
                      PathCase{"UpperCaseHexDigits", devicePath("vid_04B4&pid_120D"), 1, 0x04B4, 0x120D},
                      PathCase{"MarkersAtTheStart", "vid_1234pid_5678", 1, 0x1234, 0x5678},
                      PathCase{"PidAtTheLastPosition25", markerAt("pid_abcd", 25, "vid_1234"), 1, 0x1234, 0xABCD},
                      PathCase{"PidAtPosition26", markerAt("pid_abcd", 26, "vid_1234"), 0, 0x1234, 0},
                      PathCase{"VidAtPosition26", markerAt("vid_1234", 26, "pid_abcd"), 0, 0, 0xABCD},
                      PathCase{"MarkerLateInAUsbPath", "\\\\?\\usb#root_hub#4&2f1b&0&0000&vid_1234&pid_5678", 0, 0, 0},
                      PathCase{"TwoVidsAndNoPid", "vid_1111&vid_2222#", 1, 0x2222, 0},
                      PathCase{"TwoPidsAndNoVid", "pid_1111&pid_2222#", 1, 0, 0x2222},
                      PathCase{"ThirdMarker", "vid_1111&pid_2222&pid_3333", 0, 0x1111, 0x3333},
                      PathCase{"OneMarker", devicePath("vid_1234"), 0, 0x1234, 0},
                      PathCase{"NoMarker", "\\\\?\\usb#root_hub20", 0, 0, 0}, PathCase{"EmptyPath", "", 0, 0, 0},
                      PathCase{"MarkerWithoutDigitsAtTheEnd", "pid_5678&vid_", 1, 0, 0x5678}),
    [](const ::testing::TestParamInfo<PathCase>& c) { return std::string(c.param.name); });

struct HexCase {
    const char* text;
    std::uint16_t value;
};

void PrintTo(const HexCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class Hex4 : public ::testing::TestWithParam<HexCase> {};

// Each of the four characters fills its own nibble: a hex digit gives its value and any other
// character gives 0. So "&pid" reads 0x000D, and characters after the fourth are ignored, so
// "123456" reads 0x1234.
TEST_P(Hex4, ReadsFourCharactersEachTakingItsPlace) { EXPECT_EQ(parseHex4(GetParam().text), GetParam().value); }

INSTANTIATE_TEST_SUITE_P(Texts, Hex4,
                         ::testing::Values(HexCase{"04b4", 0x04B4}, HexCase{"04B4", 0x04B4}, HexCase{"ffff", 0xFFFF},
                                           HexCase{"FFFF", 0xFFFF}, HexCase{"0000", 0}, HexCase{"12g4", 0x1204},
                                           HexCase{"x1y2", 0x0102}, HexCase{"&pid", 0x000D}, HexCase{"123456", 0x1234}),
                         [](const ::testing::TestParamInfo<HexCase>& c) {
                             // Test names may hold only letters, digits and underscores, so other
                             // characters become '_' and the index is appended. For example,
                             // "&pid" at index 7 is named "_pid_7".
                             std::string name;
                             for (const char* at = c.param.text; *at != '\0'; ++at)
                                 name += std::isalnum(static_cast<unsigned char>(*at)) ? *at : '_';
                             return name + "_" + std::to_string(c.index);
                         });

// ---- Device lookup and removal on one computer.

class DeviceLookup : public ::testing::Test {
protected:
    // Members are built in declaration order: clock before pc, and pc before usb and topology,
    // which both refer to pc's members.
    DeviceLookup() : pc(clock, nullptr, sim::Host::A), usb(pc.usb), topology(pc.interfaces, pc.usb) {
        usb.addController(8);
    }

    // Runs after each test body, so every test, including the faulty-path ones, also checks that
    // the lookup released whatever it opened.
    void TearDown() override { EXPECT_TRUE(pc.allReleased()) << "every handle and set released"; }

    // Each device takes the next connection number on root hub 0, starting at 1.
    int plug(std::uint16_t vendorId, std::uint16_t productId, std::string description = "USB Mass Storage Device") {
        return usb.addDevice(usb.rootHub(0), ++lastConnection, vendorId, productId, std::move(description));
    }
    // The placeholder IDs passed to plug are replaced by the path, so the lookup sees only the
    // markers in `path`.
    int plugWithPath(const std::string& path, std::string description = "USB Mass Storage Device") {
        const int device = plug(0x1111, 0x1111, std::move(description));
        usb.setPath(device, path);
        return device;
    }

    struct Found {
        int result;
        std::uint32_t devInst;
        std::string description;
    };
    // The instance starts at 0xEEEEEEEE and the description at "untouched", so the test can tell
    // whether the lookup zeroed or wrote each of them.
    Found findPresent(std::uint16_t vendorId, std::uint16_t productId) {
        Found found{0, 0xEEEEEEEE, {}};
        char description[UsbTopology::kDescriptionSize] = "untouched";
        found.result = topology.findPresentDevice(vendorId, productId, &found.devInst, description);
        found.description = description;
        return found;
    }
    // The known-device search gives no instance, only a result and a description.
    Found findKnown(std::uint16_t vendorId, std::uint16_t productId) {
        Found found{0, 0, {}};
        char description[UsbTopology::kDescriptionSize] = "untouched";
        found.result = topology.findKnownDevice(vendorId, productId, description);
        found.description = description;
        return found;
    }

    sim::VirtualClock clock;
    sim::SimComputer pc;
    SimUsbTree& usb;
    UsbTopology topology;
    RecordingTrace trace;
    int lastConnection = 0;
};

// The keyboard plugged first must be skipped. The second pair of calls shows that null instance
// and description pointers are accepted.
TEST_F(DeviceLookup, PresentDeviceGivesItsInstanceAndDescription) {
    plug(0x046D, 0xC31C, "USB Input Device");
    const int device = plug(kVendorId, kProductId, "SanDisk Cruzer Blade");
    const Found found = findPresent(kVendorId, kProductId);
    EXPECT_EQ(found.result, 1);
    EXPECT_NE(found.devInst, 0u);
    EXPECT_EQ(found.devInst, usb.devInst(device));
    EXPECT_EQ(found.description, "SanDisk Cruzer Blade");

    std::uint32_t devInst = 0;
    EXPECT_EQ(topology.findPresentDevice(kVendorId, kProductId, &devInst, nullptr), 1) << "description optional";
    EXPECT_EQ(topology.findPresentDevice(kVendorId, kProductId, nullptr, nullptr), 1) << "instance optional";
}

// A miss zeroes the instance but leaves the caller's description as it was, for both searches.
TEST_F(DeviceLookup, NoSuchDeviceLeavesTheDescriptionAndZeroesTheInstance) {
    plug(kVendorId, kProductId);
    const Found found = findPresent(kVendorId, 0x5568);
    EXPECT_EQ(found.result, 0);
    EXPECT_EQ(found.devInst, 0u);
    EXPECT_EQ(found.description, "untouched");
    EXPECT_EQ(findKnown(0x0782, kProductId).description, "untouched");
}

// A device that is no longer present: found only among the known devices.
struct GoneCase {
    const char* name;
    // Makes the plugged device no longer present, either by unplugging it or by removing it
    // through safeRemoveDevice.
    void (*leave)(SimUsbTree& usb, RecordingTrace& trace, int device);
};

void PrintTo(const GoneCase& c, std::ostream* os) { *os << c.name; }

class GoneDevice : public DeviceLookup, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(GoneDevice, IsKnownButNotPresent) {
    const int device = plug(kVendorId, kProductId, "SanDisk Cruzer Blade");
    ASSERT_EQ(findPresent(kVendorId, kProductId).result, 1);
    GetParam().leave(usb, trace, device);
    const Found present = findPresent(kVendorId, kProductId);
    EXPECT_EQ(present.result, 0);
    EXPECT_EQ(present.devInst, 0u);
    const Found known = findKnown(kVendorId, kProductId);
    EXPECT_EQ(known.result, 1);
    EXPECT_EQ(known.description, "SanDisk Cruzer Blade");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, GoneDevice,
    ::testing::Values(GoneCase{"Unplugged", [](SimUsbTree& usb, RecordingTrace&, int device) { usb.unplug(device); }},
                      GoneCase{"RemovedSafely",
                               [](SimUsbTree& usb, RecordingTrace& trace, int device) {
                                   // Status 0 is the success status that safeRemoveDevice reports
                                   // to the trace.
                                   EXPECT_EQ(safeRemoveDevice(usb, trace, usb.devInst(device)), 0u);
                               }}),
    [](const ::testing::TestParamInfo<GoneCase>& c) { return std::string(c.param.name); });

// A device recorded only as known, never plugged, is missed by the present search but found with
// its description by the known search.
TEST_F(DeviceLookup, DeviceOnlyEverSeenBeforeIsKnown) {
    usb.addKnownDevice(kVendorId, kProductId, "SanDisk Cruzer Blade");
    EXPECT_EQ(findPresent(kVendorId, kProductId).result, 0);
    const Found known = findKnown(kVendorId, kProductId);
    EXPECT_EQ(known.result, 1);
    EXPECT_EQ(known.description, "SanDisk Cruzer Blade");
}

// Vendor and product 0 are refused up front: the description is emptied and no device set is made,
// even though a plugged device's path reads as 0 and 0.
TEST_F(DeviceLookup, KnownSearchRefusesNoDeviceWithoutAskingThePlatform) {
    plugWithPath(devicePath("vid_0000&pid_0000"));
    char description[UsbTopology::kDescriptionSize] = "untouched";
    EXPECT_EQ(topology.findKnownDevice(0, 0, description), 0);
    EXPECT_STREQ(description, "");
    EXPECT_EQ(pc.interfaces.setsMade(), 0);
}

// Asking for product 0 matches a path whose pid digits parse to 0. "pid_00-0" qualifies because
// '-' reads as 0. "vid_1234" alone gives the parser one marker, result 0, so it is no match, and
// pid 5678 differs.
TEST_F(DeviceLookup, VendorOnlySearchMatchesOnlyProductDigitsReadingZero) {
    plugWithPath(devicePath("vid_1234&pid_5678"));
    plugWithPath(devicePath("vid_1234"), "no product marker");
    // Listed first: it sorts before the path with "pid_0000", which would match too.
    const int zeroDigits = plugWithPath(devicePath("vid_1234&pid_00-0"), "product digits reading 0");
    // Also matches, but is listed after the "pid_00-0" path because '-' sorts before '0'.
    plugWithPath(devicePath("vid_1234&pid_0000"));
    const Found found = findPresent(0x1234, 0);
    EXPECT_EQ(found.result, 1);
    EXPECT_EQ(found.devInst, usb.devInst(zeroDigits));
    EXPECT_EQ(found.description, "product digits reading 0");
}

// With two matching devices, both searches return the one plugged earlier.
TEST_F(DeviceLookup, FirstMatchInEnumerationOrderWins) {
    plug(0x046D, 0xC31C);
    const int first = plug(kVendorId, kProductId, "first");
    plug(kVendorId, kProductId, "second");
    const Found found = findPresent(kVendorId, kProductId);
    EXPECT_EQ(found.devInst, usb.devInst(first));
    EXPECT_EQ(found.description, "first");
    EXPECT_EQ(findKnown(kVendorId, kProductId).description, "first");
}

// A device with a second interface puts every later device at a lower index
// among the set's devices than among its interfaces: the device of an
// interface is the one its own record names, never the one at its index.
TEST_F(DeviceLookup, DeviceIsTheOneOfTheInterfaceFound) {
    // The keyboard's second interface shifts the count. The stick is interface 2 but device 1 of
    // the set, and the disk is interface 3 while the set holds devices 0 to 2 only.
    const int keyboard = plug(0x046D, 0xC31C, "USB Input Device");
    usb.addInterface(keyboard, devicePath("vid_046d&pid_c31c"));
    const int stick = plug(kVendorId, kProductId, "SanDisk Cruzer Blade");
    const int disk = plug(0x0BC2, 0x2322, "Seagate Portable");

    const Found found = findPresent(kVendorId, kProductId);
    EXPECT_EQ(found.result, 1);
    EXPECT_EQ(found.devInst, usb.devInst(stick));
    EXPECT_EQ(found.description, "SanDisk Cruzer Blade");
    // The last interface has an index no device of the set has.
    const Found last = findPresent(0x0BC2, 0x2322);
    EXPECT_EQ(last.result, 1);
    EXPECT_EQ(last.devInst, usb.devInst(disk));
    EXPECT_EQ(last.description, "Seagate Portable");
    EXPECT_EQ(findKnown(0x0BC2, 0x2322).description, "Seagate Portable");

    // Removing through the instance the lookup returned must take the stick and leave the disk.
    EXPECT_EQ(safeRemoveDevice(usb, trace, found.devInst), 0u);
    EXPECT_EQ(findPresent(kVendorId, kProductId).result, 0) << "the stick is gone";
    EXPECT_EQ(findPresent(0x0BC2, 0x2322).result, 1) << "the disk stays";
}

// The keyboard, listed before the stick, cannot have its path read. Both searches then stop with 0
// instead of going on to the matching stick.
TEST_F(DeviceLookup, PathThatCannotBeReadEndsTheSearch) {
    const int unreadable = plug(0x046D, 0xC31C);
    plug(kVendorId, kProductId);
    usb.setDetailFails(unreadable, true);
    const Found present = findPresent(kVendorId, kProductId);
    EXPECT_EQ(present.result, 0);
    EXPECT_EQ(present.devInst, 0u);
    EXPECT_EQ(findKnown(kVendorId, kProductId).result, 0);
}

TEST_F(DeviceLookup, MarkersTheParserCannotSeeAreNoMatch) {
    // Uppercase markers are not recognized by the parser.
    plugWithPath(devicePath("VID_0781&PID_5567"));
    // Here "vid_" starts at position 27 (8 plus 18 digits plus '#'), past the last position the
    // parser reads.
    plugWithPath("\\\\?\\usb#0123456789abcdef01#vid_0781&pid_5567#{a5dcbf10-6530-11d2-901f-00c04fb951ed}");
    EXPECT_EQ(findPresent(kVendorId, kProductId).result, 0);
}

// When no device set can be made, both searches return 0 and the instance is zeroed.
TEST_F(DeviceLookup, NoDeviceSetFindsNothing) {
    plug(kVendorId, kProductId);
    pc.interfaces.failSets(true);
    const Found present = findPresent(kVendorId, kProductId);
    EXPECT_EQ(present.result, 0);
    EXPECT_EQ(present.devInst, 0u);
    EXPECT_EQ(findKnown(kVendorId, kProductId).result, 0);
}

// ---- The device on a port, by its place, and the one device with an ID.

// A keyboard on the root hub's port 0 and the stick on its port 1.
class StickOnRootHub : public DeviceLookup {
protected:
    // Connections 1 and 2 sit on ports 0 and 1: a port index is one less than its connection
    // number.
    StickOnRootHub() : keyboard(plug(0x046D, 0xC31C)), stick(plug(kVendorId, kProductId)) {}
    int keyboard;
    int stick;
};

using Arrange = void (*)(SimUsbTree& usb, sim::SimComputer& pc, int keyboard, int stick);

// Leaves the keyboard and stick as plugged, for cases that need no fault.
void asItIs(SimUsbTree&, sim::SimComputer&, int, int) {}

struct PlaceCase {
    const char* name;
    Arrange arrange;
    int port;
    // What findDeviceOnHubPort must return for `port` after `arrange` has run.
    PortDeviceLookup expected;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class DeviceOnPort : public StickOnRootHub, public ::testing::WithParamInterface<PlaceCase> {};

// Not there only when the port and the devices with the ID were all read.
TEST_P(DeviceOnPort, IsFoundNotThereOrUnreadable) {
    const PlaceCase& c = GetParam();
    c.arrange(usb, pc, keyboard, stick);
    std::uint32_t devInst = 0xEEEEEEEE;
    EXPECT_EQ(topology.findDeviceOnHubPort(usb.hubName(usb.rootHub(0)).c_str(), c.port, kVendorId, kProductId,
                                           &devInst),
              c.expected);
    // The instance is written only on Found; NotThere and Unreadable zero it.
    EXPECT_EQ(devInst, c.expected == PortDeviceLookup::Found ? usb.devInst(stick) : 0u);
}

// Takes a connection number, so connection 2 is port 1, the stick's port.
void keyUnreadable(SimUsbTree& usb, int connection, SimUsbTree::NameFault fault) {
    usb.portFaults(usb.rootHub(0), connection).driverKeyName = fault;
}

// Only port 1 holds a device with the stick's ID, so only StickOnItsPort is Found. A readable port
// with another device or with none gives NotThere. Any fault gives Unreadable, whether it lies in
// the port's key (on every call or only on the full read), the port's record, opening the hub, the
// device set, or the path of a device listed before the stick.
INSTANTIATE_TEST_SUITE_P(
    Places, DeviceOnPort,
    ::testing::Values(
        PlaceCase{"StickOnItsPort", asItIs, 1, PortDeviceLookup::Found},
        PlaceCase{"OtherDeviceOnThePort", asItIs, 0, PortDeviceLookup::NotThere},
        PlaceCase{"EmptyPort", asItIs, 2, PortDeviceLookup::NotThere},
        PlaceCase{"StickNotListedWithItsId",
                  [](SimUsbTree& usb, sim::SimComputer&, int, int stick) {
                      usb.setPath(stick, devicePath("vid_0781"));
                  },
                  1, PortDeviceLookup::NotThere},
        PlaceCase{"PortsKeyUnreadable",
                  [](SimUsbTree& usb, sim::SimComputer&, int, int) {
                      keyUnreadable(usb, 2, SimUsbTree::NameFault::EveryCallFails);
                  },
                  1, PortDeviceLookup::Unreadable},
        PlaceCase{"PortsKeyUnreadableInFull",
                  [](SimUsbTree& usb, sim::SimComputer&, int, int) {
                      keyUnreadable(usb, 2, SimUsbTree::NameFault::FullReadFails);
                  },
                  1, PortDeviceLookup::Unreadable},
        // An empty port gives no key either: it is empty only if the hub says so.
        PlaceCase{"EmptyPortsRecordUnreadable",
                  [](SimUsbTree& usb, sim::SimComputer&, int, int) {
                      // Connection 3 is port 2, the empty port this case asks about.
                      usb.portFaults(usb.rootHub(0), 3).connectionInformationFails = true;
                  },
                  2, PortDeviceLookup::Unreadable},
        PlaceCase{"HubCannotBeOpened",
                  [](SimUsbTree& usb, sim::SimComputer&, int, int) { usb.hubFaults(usb.rootHub(0)).openFails = true; },
                  1, PortDeviceLookup::Unreadable},
        PlaceCase{"DeviceListedFirstUnreadable",
                  [](SimUsbTree& usb, sim::SimComputer&, int keyboard, int) { usb.setDetailFails(keyboard, true); }, 1,
                  PortDeviceLookup::Unreadable},
        PlaceCase{"NoDeviceSet", [](SimUsbTree&, sim::SimComputer& pc, int, int) { pc.interfaces.failSets(true); }, 1,
                  PortDeviceLookup::Unreadable}),
    [](const ::testing::TestParamInfo<PlaceCase>& c) { return std::string(c.param.name); });

struct OnlyCase {
    const char* name;
    Arrange arrange;
    bool alone;
};

void PrintTo(const OnlyCase& c, std::ostream* os) { *os << c.name; }

class OnlyPresentDevice : public StickOnRootHub, public ::testing::WithParamInterface<OnlyCase> {};

// Returns 1 with the stick's instance only when the stick is the one present device with its ID.
// Any doubt gives 0 with the instance zeroed.
TEST_P(OnlyPresentDevice, IsTheStickOnlyWithoutTwinsOrUnreadDevices) {
    const OnlyCase& c = GetParam();
    c.arrange(usb, pc, keyboard, stick);
    std::uint32_t devInst = 0xEEEEEEEE;
    EXPECT_EQ(topology.findOnlyPresentDevice(kVendorId, kProductId, &devInst), c.alone ? 1 : 0);
    EXPECT_EQ(devInst, c.alone ? usb.devInst(stick) : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, OnlyPresentDevice,
    ::testing::Values(
        OnlyCase{"StickAlone", asItIs, true},
        OnlyCase{"StickWithTwoInterfaces",
                 [](SimUsbTree& usb, sim::SimComputer&, int, int stick) {
                     // Two interfaces of one device still count as a single device.
                     usb.addInterface(stick, devicePath("vid_0781&pid_5567"));
                 },
                 true},
        OnlyCase{"TwinNotPresent",
                 [](SimUsbTree& usb, sim::SimComputer&, int, int) { usb.addKnownDevice(kVendorId, kProductId); }, true},
        OnlyCase{"TwinPresent",
                 [](SimUsbTree& usb, sim::SimComputer&, int, int) {
                     // A second device with the same ID, plugged present at connection 5.
                     usb.addDevice(usb.rootHub(0), 5, kVendorId, kProductId);
                 },
                 false},
        OnlyCase{"NonePresent", [](SimUsbTree& usb, sim::SimComputer&, int, int stick) { usb.unplug(stick); }, false},
        // A device whose path is not read may be a twin.
        OnlyCase{"PathTooLongToRead",
                 [](SimUsbTree& usb, sim::SimComputer&, int keyboard, int) {
                     // The 2000 extra characters make the keyboard's path too long to read, so it
                     // cannot be ruled out as a twin.
                     usb.setPath(keyboard, devicePath("vid_046d&pid_c31c") + std::string(2000, 'x'));
                 },
                 false},
        OnlyCase{"PathUnreadable",
                 [](SimUsbTree& usb, sim::SimComputer&, int keyboard, int) { usb.setDetailFails(keyboard, true); },
                 false}),
    [](const ::testing::TestParamInfo<OnlyCase>& c) { return std::string(c.param.name); });

// A description that fits 128 bytes with its terminator arrives whole. A
// longer one cannot be read: the platform fails, leaving what fitted in its
// buffer unterminated, and the caller's text stays as it was. The device is
// found all the same.
class DescriptionLength : public DeviceLookup, public ::testing::WithParamInterface<std::size_t> {};

// Builds a description cycling 'A' to 'Z' of the given length. A text fits when it is under 128
// characters, leaving room for the terminator. The loop runs the present search (known 0) and then
// the known search (known 1). Both write into a 'z'-filled buffer twice the size, so any stray
// write shows up.
TEST_P(DescriptionLength, ArrivesWholeOrNotAtAll) {
    std::string text;
    for (std::size_t i = 0; i < GetParam(); ++i) text += static_cast<char>('A' + i % 26);
    plug(kVendorId, kProductId, text);
    const bool fits = text.size() < UsbTopology::kDescriptionSize;

    std::array<char, 2 * UsbTopology::kDescriptionSize> buffer;
    for (int known = 0; known < 2; ++known) {
        buffer.fill('z');
        ASSERT_EQ(known ? topology.findKnownDevice(kVendorId, kProductId, buffer.data())
                        : topology.findPresentDevice(kVendorId, kProductId, nullptr, buffer.data()),
                  1);
        if (fits) {
            EXPECT_STREQ(buffer.data(), text.c_str());
        } else {
            EXPECT_EQ(std::string(buffer.data(), buffer.size()), std::string(buffer.size(), 'z'))
                << "nothing of a description that could not be read";
        }
        // Byte 128 must still be 'z', even when the description fits exactly.
        EXPECT_EQ(buffer[UsbTopology::kDescriptionSize], 'z') << "nothing written past 128 bytes";
    }
}

// Lengths cross the limit: 127 is the longest that fits, and 128 is the shortest that does not.
INSTANTIATE_TEST_SUITE_P(Lengths, DescriptionLength, ::testing::Values(0, 1, 126, 127, 128, 129, 300),
                         [](const ::testing::TestParamInfo<std::size_t>& c) {
                             return "Of" + std::to_string(c.param) + "Characters";
                         });

// ---- The Windows version.

struct VersionCase {
    const char* name;
    std::uint32_t major;
    std::uint32_t minor;
    std::uint32_t platformId;
    std::uint8_t productType;
    WindowsVersionCode code;
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class WindowsVersion : public ::testing::TestWithParam<VersionCase> {};

// Sets the major, minor, platform ID and product type reported by the simulated version call, then
// classifies them.
TEST_P(WindowsVersion, Classifies) {
    SimUsbTree system;
    const VersionCase& c = GetParam();
    system.setWindowsVersion(c.major, c.minor, c.platformId, c.productType);
    EXPECT_EQ(classifyWindowsVersion(system), c.code);
}

// Product types 1 and 3 mean workstation and server, and 2 means domain controller. Version 4
// picks its code by minor and platform ID. Version 5.0 gives code 5 except for product type 2, and
// 5.1 gives 6 for any product type. The 6.x cases give 7 for product types 1 and 3, and 0 for
// types 2 and 0. Majors 3 and 10 give 0.
INSTANTIATE_TEST_SUITE_P(
    Versions, WindowsVersion,
    ::testing::Values(VersionCase{"Windows95", 4, 0, 1, 0, 1}, VersionCase{"NT40", 4, 0, 2, 1, 4},
                      VersionCase{"Version40OnWin32s", 4, 0, 0, 0, 0}, VersionCase{"Windows98", 4, 10, 1, 0, 2},
                      VersionCase{"WindowsMe", 4, 90, 1, 0, 3}, VersionCase{"OtherMinorOf4", 4, 3, 1, 0, 0},
                      VersionCase{"Windows2000Workstation", 5, 0, 2, 1, 5},
                      VersionCase{"Windows2000Server", 5, 0, 2, 3, 5},
                      VersionCase{"Windows2000DomainController", 5, 0, 2, 2, 0},
                      VersionCase{"WindowsXp", 5, 1, 2, 1, 6}, VersionCase{"WindowsXpAnyProductType", 5, 1, 2, 2, 6},
                      VersionCase{"Server2003", 5, 2, 2, 3, 5}, VersionCase{"OtherMinorOf5", 5, 3, 2, 1, 0},
                      VersionCase{"Vista", 6, 0, 2, 1, 7}, VersionCase{"Windows7Server", 6, 1, 2, 3, 7},
                      VersionCase{"Windows8DomainController", 6, 2, 2, 2, 0},
                      VersionCase{"Version6ProductTypeZero", 6, 3, 2, 0, 0}, VersionCase{"Major3", 3, 51, 2, 1, 0},
                      VersionCase{"Major10", 10, 0, 2, 1, 0}),
    [](const ::testing::TestParamInfo<VersionCase>& c) { return std::string(c.param.name); });

// Whether the version call fails or the function is absent, the classification is 0.
TEST(WindowsVersionCall, MissingOrFailingGivesCode0) {
    SimUsbTree system;
    system.setWindowsVersion(6, 1, 2, 1);
    system.failVersionCall(true);
    EXPECT_EQ(classifyWindowsVersion(system), 0);
    system.failVersionCall(false);
    system.removeVersionFunction();
    EXPECT_EQ(classifyWindowsVersion(system), 0);
}

// ---- Safe removal: the call chosen by the version, and what counts as removed.

struct RemovalCase {
    const char* name;
    std::optional<std::array<std::uint32_t, 2>> version;  // major, minor; none: no version function
    std::uint8_t productType;
    // When set, the simulated device refuses removal this way and stays present.
    std::optional<sim::RemovalRefusal> refusal;
    SimUsbTree::RemovalKind call;
    std::uint32_t status;
};

void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

class SafeRemoval : public DeviceLookup, public ::testing::WithParamInterface<RemovalCase> {};

// Exactly one removal call must be made, with the plugged device's instance, a name length of 260,
// and the veto type and name cleared. The eject call passes flags 0; query-and-remove passes
// kCmRemoveUiNotOk. One text trace line names the call's family and the status.
TEST_P(SafeRemoval, UsesTheCallOfTheVersionAndCountsAVetoOnlyBeforeVista) {
    const RemovalCase& c = GetParam();
    if (c.version)
        usb.setWindowsVersion((*c.version)[0], (*c.version)[1], 2, c.productType);
    else
        usb.removeVersionFunction();
    const int device = plug(kVendorId, kProductId);
    if (c.refusal) usb.refuseRemoval(device, *c.refusal);

    EXPECT_EQ(safeRemoveDevice(usb, trace, usb.devInst(device)), c.status);

    ASSERT_EQ(usb.removalCalls().size(), 1u);
    const SimUsbTree::RemovalCall& call = usb.removalCalls()[0];
    const bool eject = c.call == SimUsbTree::RemovalKind::Eject;
    EXPECT_EQ(call.kind, c.call);
    EXPECT_EQ(call.devInst, usb.devInst(device));
    EXPECT_EQ(call.flags, eject ? 0u : kCmRemoveUiNotOk);
    EXPECT_EQ(call.nameLength, 260u);
    EXPECT_TRUE(call.vetoCleared) << "veto type and name zeroed before the call";

    char line[64];
    // The status is written as eight uppercase hex digits; for example, 0x17 gives
    // "Status=00000017".
    std::snprintf(line, sizeof line, "%s SafeRemove Status=%.8X\r\n", eject ? "Vista" : "WinXP", c.status);
    ASSERT_EQ(trace.lines().size(), 1u);
    EXPECT_EQ(trace.lines()[0].first, TraceChannel::Text);
    EXPECT_EQ(trace.lines()[0].second, line);

    // A configured refusal keeps the device present even when the status is 0, as in
    // VistaIgnoresAVetoName.
    EXPECT_EQ(findPresent(kVendorId, kProductId).result, c.refusal ? 1 : 0) << "a refusing device stays";
}

using Kind = SimUsbTree::RemovalKind;
using Version = std::array<std::uint32_t, 2>;

// The 6.0 and 6.1 cases with product type 1 or 3 eject. Their status is the call's own result, and
// any veto name is ignored. Every other case uses query-and-remove, including 6.1 with product
// type 2, 5.1, and no version function at all. There, a non-empty veto name turns the status into
// 1, whatever the call returned, and without a name the call's result stands.
INSTANTIATE_TEST_SUITE_P(
    Cases, SafeRemoval,
    ::testing::Values(RemovalCase{"VistaEjects", Version{6, 1}, 1, {}, Kind::Eject, 0},
                      RemovalCase{"VistaRefusalIsTheCallsResult", Version{6, 0}, 1, sim::RemovalRefusal{0x17, "", 0},
                                  Kind::Eject, 0x17},
                      RemovalCase{"VistaIgnoresAVetoName", Version{6, 1}, 3,
                                  sim::RemovalRefusal{0, "USBSTOR\\Disk&Ven_SanDisk", 6}, Kind::Eject, 0},
                      RemovalCase{"VistaRefusalWithAVetoName", Version{6, 1}, 1,
                                  sim::RemovalRefusal{0x17, "explorer.exe", 2}, Kind::Eject, 0x17},
                      RemovalCase{"XpQueriesAndRemoves", Version{5, 1}, 1, {}, Kind::QueryAndRemove, 0},
                      RemovalCase{"XpVetoNameMakesSuccessAFailure", Version{5, 1}, 1,
                                  sim::RemovalRefusal{0, "USBSTOR\\Disk&Ven_SanDisk", 6}, Kind::QueryAndRemove, 1},
                      RemovalCase{"XpVetoNameReplacesTheCallsResult", Version{5, 1}, 1,
                                  sim::RemovalRefusal{0x17, "explorer.exe", 2}, Kind::QueryAndRemove, 1},
                      RemovalCase{"XpRefusalWithoutAName", Version{5, 1}, 1, sim::RemovalRefusal{0x17, "", 0},
                                  Kind::QueryAndRemove, 0x17},
                      RemovalCase{"DomainControllerOf6IsNotVista", Version{6, 1}, 2,
                                  sim::RemovalRefusal{0, "explorer.exe", 2}, Kind::QueryAndRemove, 1},
                      RemovalCase{"NoVersionFunction", std::nullopt, 1, {}, Kind::QueryAndRemove, 0}),
    [](const ::testing::TestParamInfo<RemovalCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace pivora::test
