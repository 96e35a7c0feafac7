// The USB stack against a lying operating system: device-interface sets,
// hub I/O controls, removal calls and the Windows version all answer from the
// fuzz input, and the hub locator, the port queries, the device lookup and
// safe removal must stay inside the buffers they own and give sane results.
//
// Input: a series of operations, each [operation][its arguments], then the
// answers of the seams in the order the operation asks them (see each fake).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "adversary.h"
#include "answering_hubs.h"
#include "fuzz_input.h"
#include "platform/device_interface_api.h"
#include "platform/device_removal_api.h"
#include "platform/diagnostic_trace.h"
#include "usb/safe_removal.h"
#include "usb/usb_topology.h"
#include "usb/windows_version.h"

namespace pivora::fuzz {
namespace {

// Input: getClassDevs [ok]; enumInterface [ok]; the size query [required u16];
// the detail [ok][fill][devInst u32 when a device is asked for];
// getDeviceRegistryProperty [ok][fill].
class AnsweringInterfaces : public DeviceInterfaceApi {
public:
    // Every fake holds the same FuzzInput, so the order in which the topology calls the seams
    // decides which bytes answer which call.
    explicit AnsweringInterfaces(FuzzInput& input) : input_(input) {}

    bool allClosed() const { return sets_.allClosed(); }
    // Counts every getClassDevs call, including those answered with nullptr; findKnown and
    // findOnPort compare it before and after to prove the platform was never asked.
    int setsAsked() const { return setsAsked_; }

    OsHandle getClassDevs(DeviceInterfaceClass, std::uint32_t) override {
        ++setsAsked_;
        // One flag picks between a fresh ledger handle and nullptr, so the code under test must
        // cope with a failed set and must not release it.
        return input_.flag() ? sets_.open() : nullptr;
    }

    // A closed set or a record whose cbSize is not set fails the run; one flag says whether
    // another interface exists, so enumeration lasts as long as the input keeps answering true.
    int enumInterface(OsHandle set, DeviceInterfaceClass, std::uint32_t, DeviceInterfaceRecord* record) override {
        require(sets_.isOpen(set), "interfaces of an open set");
        require(record != nullptr && record->cbSize == sizeof(DeviceInterfaceRecord), "interface record sized");
        return input_.flag() ? 1 : 0;
    }

    int getInterfaceDetail(OsHandle set, const DeviceInterfaceRecord* record, std::uint8_t* detail,
                           std::uint32_t detailSize, std::uint32_t* requiredSize, DeviceInfoRecord* device) override {
        require(sets_.isOpen(set) && record != nullptr, "the detail of an interface of an open set");
        // With no buffer this is the size query: the required size is any u16, possibly smaller
        // than the path offset or larger than the caller's buffer, so the caller has to check it
        // before the second call.
        if (detail == nullptr) {
            require(detailSize == 0, "the size query has no buffer");
            if (requiredSize != nullptr) *requiredSize = input_.u16();
            return 0;
        }
        // The second call needs room past the path offset and the platform's cbSize in the first
        // four bytes; the path bytes are then filled whether or not the call succeeds, so the path
        // may lack a terminator.
        require(detailSize > kInterfaceDetailPathOffset, "a detail record has room for a path");
        std::uint32_t cbSize = 0;
        std::memcpy(&cbSize, detail, sizeof cbSize);
        require(cbSize == kInterfaceDetailCbSize, "the detail record's size word is the platform's");
        const int succeeded = input_.flag() ? 1 : 0;
        fillFrom(input_, detail + kInterfaceDetailPathOffset, detailSize - kInterfaceDetailPathOffset);
        // A devInst is drawn only when the caller passes a device record, which shifts every later
        // answer in the input.
        if (device != nullptr) {
            require(device->cbSize == sizeof(DeviceInfoRecord), "device record sized");
            device->devInst = input_.u32();
        }
        return succeeded;
    }

    int getDeviceRegistryProperty(OsHandle set, const DeviceInfoRecord* record, std::uint32_t property,
                                  std::uint8_t* buffer, std::uint32_t size) override {
        require(sets_.isOpen(set) && record != nullptr && buffer != nullptr, "a property of a device of an open set");
        // Only DeviceDesc and Driver are accepted; the whole buffer is filled even on failure, so
        // the caller must bound what it reads.
        require(property == kSpdrpDeviceDesc || property == kSpdrpDriver, "a property Pivora reads");
        const int succeeded = input_.flag() ? 1 : 0;
        fillFrom(input_, buffer, size);
        return succeeded;
    }

    int destroyDeviceInfoList(OsHandle set) override {
        // The ledger fails the run on a handle it never gave out or one already closed.
        sets_.close(set, "a set released once, after it was made");
        return 1;
    }

private:
    FuzzInput& input_;
    HandleLedger sets_{0x20000};
    int setsAsked_ = 0;
};

// Input: getVersionEx [outcome][fill unless not found]; each removal call
// [fill veto name][veto type u32][status u32].
class AnsweringRemoval : public DeviceRemovalApi {
public:
    explicit AnsweringRemoval(FuzzInput& input) : input_(input) {}

    std::uint32_t requestDeviceEject(std::uint32_t, std::uint32_t* vetoType, char* vetoName,
                                     std::uint32_t nameLength, std::uint32_t) override {
        return answer(vetoType, vetoName, nameLength);
    }
    std::uint32_t queryAndRemoveSubTree(std::uint32_t, std::uint32_t* vetoType, char* vetoName,
                                        std::uint32_t nameLength, std::uint32_t) override {
        return answer(vetoType, vetoName, nameLength);
    }
    // The caller must write the record's size field first; below(3) - 1 maps 0, 1, 2 to -1 (not
    // found), 0 (failed) and 1 (succeeded), and both 0 and 1 overwrite the record.
    int getVersionEx(std::uint8_t* record) override {
        require(record != nullptr, "a version record");
        std::uint32_t size = 0;
        std::memcpy(&size, record + osversion::kSizeOffset, sizeof size);
        require(size == osversion::kSize, "the version record's size field is set");
        const int outcome = static_cast<int>(input_.below(3)) - 1;  // not found, failed, succeeded
        if (outcome >= 0) fillFrom(input_, record, osversion::kSize);
        return outcome;
    }

private:
    // Both removal calls share this: the whole veto-name buffer is filled with no terminator
    // guaranteed, then the veto type and then the status are read, in that input order.
    std::uint32_t answer(std::uint32_t* vetoType, char* vetoName, std::uint32_t nameLength) {
        require(vetoType != nullptr && vetoName != nullptr && nameLength > 0, "room for a veto");
        fillFrom(input_, reinterpret_cast<std::uint8_t*>(vetoName), nameLength);
        *vetoType = input_.u32();
        return input_.u32();
    }

    FuzzInput& input_;
};

constexpr std::size_t kNameSize = UsbTopology::kNameSize;
constexpr std::size_t kDescriptionSize = UsbTopology::kDescriptionSize;
// Output buffers are pre-filled with this byte so untouched() can tell a buffer left alone from
// one that was written.
constexpr char kUntouched = '\x5A';
// Names come out of a 254-byte conversion, terminator included.
constexpr std::size_t kLongestName = UsbTopology::kNameConversionLimit - 1;

bool untouched(const char* text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (text[i] != kUntouched) return false;
    return true;
}

// A hub name as the caller holds it: terminated within its 256 bytes.
struct HubNameArgument {
    // At most kNameSize - 1 bytes are copied into a zeroed array, so the last byte stays zero and
    // the name is always terminated; a zero byte inside the taken bytes gives a shorter name, and
    // nothing taken gives an empty one.
    explicit HubNameArgument(FuzzInput& input) {
        const std::vector<std::uint8_t> taken = input.bytes(kNameSize - 1);
        if (!taken.empty()) std::memcpy(text, taken.data(), taken.size());
    }
    char text[kNameSize] = {};
};

class UsbStackRun {
public:
    // Members are built in declaration order, so input_ exists before the fakes that hold
    // references to it, and topology_ comes last, over interfaces_ and hubs_.
    UsbStackRun(const std::uint8_t* data, std::size_t size)
        : input_(data, size), interfaces_(input_), hubs_(input_), removal_(input_), topology_(interfaces_, hubs_) {}

    void run() {
        // At most eight operations run, each chosen by below(8); after each one every set and hub
        // handle must be closed, so a leak fails at the operation that caused it.
        for (int operation = 0; operation < kMaxOperations && !input_.empty(); ++operation) {
            switch (input_.below(8)) {
                case 0: locate(); break;
                case 1: portCount(); break;
                case 2: queryPort(); break;
                case 3: downstreamName(); break;
                case 4: findPresent(); break;
                case 5: findKnown(); break;
                case 6: removeSafely(); break;
                default: findOnPort(); break;
            }
            require(interfaces_.allClosed(), "every device-interface set released");
            require(hubs_.allClosed(), "every controller and hub closed");
        }
    }

private:
    static constexpr int kMaxOperations = 8;

    void locate() {
        const std::uint16_t vendorId = input_.u16();
        const std::uint16_t productId = input_.u16();
        char name[kNameSize];
        std::memset(name, kUntouched, sizeof name);
        const int found = topology_.locateHub(vendorId, productId, name);
        // A name left as the fill byte gives strnlen 256, so locateHub must always write a
        // terminated name of at most 253 characters, even when it finds nothing.
        require(strnlen(name, kNameSize) <= kLongestName, "the hub's name is terminated and fits the conversion");
        require(found == (name[0] != '\0' ? 1 : 0), "found exactly when a name came back");
    }

    void portCount() {
        const HubNameArgument hub(input_);
        // The 0xDEAD seed is above 255, so a count left unwritten fails the check.
        std::uint32_t count = 0xDEAD;
        const int result = topology_.getHubPortCount(hub.text, &count);
        require(count <= 255 && (result == 1 || count == 0), "a port count is one byte, 0 on failure");
    }

    void queryPort() {
        const HubNameArgument hub(input_);
        // Reading the port as a signed 16-bit value lets negative and large ports reach the
        // topology, for example 0xFFFF becomes -1.
        const int port = static_cast<std::int16_t>(input_.u16());
        // Seeding all three outputs means queryHubPort must write every one of them, and on
        // failure it must write zeros.
        std::uint16_t vendorId = 0xDEAD;
        std::uint16_t productId = 0xDEAD;
        std::uint32_t isHub = 0xDEAD;
        const int result = topology_.queryHubPort(hub.text, port, &vendorId, &productId, &isHub);
        require(isHub <= 1, "the hub flag is 0 or 1");
        require(result == 1 || (vendorId == 0 && productId == 0 && isHub == 0), "an empty port reads as zeros");
    }

    void downstreamName() {
        const HubNameArgument hub(input_);
        const int port = static_cast<std::int16_t>(input_.u16());
        char name[kNameSize];
        std::memset(name, kUntouched, sizeof name);
        // Success requires a terminated name; any other result must leave all 256 fill bytes as
        // they were.
        if (topology_.getDownstreamHubName(hub.text, port, name) == 1)
            require(strnlen(name, kNameSize) <= kLongestName, "a downstream hub's name is terminated");
        else
            require(untouched(name, sizeof name), "no hub on the port leaves the name alone");
    }

    void findPresent() {
        const std::uint16_t vendorId = input_.u16();
        const std::uint16_t productId = input_.u16();
        const bool wantsInstance = input_.flag();
        const bool wantsDescription = input_.flag();
        std::uint32_t devInst = 0xDEADBEEF;
        char description[kDescriptionSize];
        std::memset(description, kUntouched, sizeof description);
        // The flags pass nullptr for either output, so every combination of requested outputs is
        // tried; a description that was not asked for stays untouched and passes checkDescription.
        const int found = topology_.findPresentDevice(vendorId, productId, wantsInstance ? &devInst : nullptr,
                                                      wantsDescription ? description : nullptr);
        if (wantsInstance && found == 0) require(devInst == 0, "no device, no instance");
        checkDescription(found, description);
    }

    void findKnown() {
        const std::uint16_t vendorId = input_.u16();
        const std::uint16_t productId = input_.u16();
        char description[kDescriptionSize];
        std::memset(description, kUntouched, sizeof description);
        const int setsBefore = interfaces_.setsAsked();
        const int found = topology_.findKnownDevice(vendorId, productId, description);
        // (0, 0) must give 0 and an empty description without a single getClassDevs call.
        if (vendorId == 0 && productId == 0) {
            require(found == 0 && description[0] == '\0', "(0, 0) is no device");
            require(interfaces_.setsAsked() == setsBefore, "(0, 0) is refused without asking the platform");
            return;
        }
        checkDescription(found, description);
    }

    static void checkDescription(int found, const char* description) {
        // Unread, it stays as the caller had it; read, it ends within its buffer.
        require(found == 1 || untouched(description, kDescriptionSize), "no device leaves the description alone");
        // When found is 1 the description is either left as it was or terminated within its 512...
        // within kDescriptionSize bytes; otherwise it must be left exactly as it was.
        require(untouched(description, kDescriptionSize) || terminatedWithin(description, kDescriptionSize),
                "a description is terminated within its buffer");
    }

    void findOnPort() {
        const HubNameArgument hub(input_);
        const int port = static_cast<std::int16_t>(input_.u16());
        const std::uint16_t vendorId = input_.u16();
        const std::uint16_t productId = input_.u16();
        std::uint32_t devInst = 0xDEADBEEF;
        const int setsBefore = interfaces_.setsAsked();
        const PortDeviceLookup found = topology_.findDeviceOnHubPort(hub.text, port, vendorId, productId, &devInst);
        // Any result other than Found must zero devInst.
        require(found == PortDeviceLookup::Found || devInst == 0, "no device, no instance");
        // Ports outside 0 to 254, for example -1 or 255, must be Unreadable without opening a set.
        if (port < 0 || port > 254)
            require(found == PortDeviceLookup::Unreadable && interfaces_.setsAsked() == setsBefore, "no such port");
        if (found != PortDeviceLookup::Unreadable) return;
        // What the release flow falls back to: the device by its ID alone.
        std::uint32_t only = 0xDEADBEEF;
        const int alone = topology_.findOnlyPresentDevice(vendorId, productId, &only);
        // The result must be 0 or 1, and 0 must zero the instance.
        require(alone == 1 || (alone == 0 && only == 0), "not one device, no instance");
    }

    void removeSafely() {
        const std::uint32_t devInst = input_.u32();
        const WindowsVersionCode version = classifyWindowsVersion(removal_);
        // Version codes run from 0 to kVistaOrLater; the trace is discarded, and
        // safeRemoveDevice's result is not checked, so this step relies on the fakes' requires.
        require(version <= kVistaOrLater, "a version code is 0 to 7");
        DiagnosticTrace discarded;
        safeRemoveDevice(removal_, discarded, devInst);
    }

    FuzzInput input_;
    AnsweringInterfaces interfaces_;
    AnsweringHubs hubs_;
    AnsweringRemoval removal_;
    UsbTopology topology_;
};

}  // namespace
}  // namespace pivora::fuzz

// Each input gets a fresh run, so no ledger state carries over between inputs; the entry point
// returns 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pivora::fuzz::UsbStackRun(data, size).run();
    return 0;
}
