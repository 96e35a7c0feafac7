#pragma once

#include <cstdint>

namespace pivora {

// What a search for the device on one port of a hub, by its place, came to.
enum class PortDeviceLookup : std::uint8_t {
    Found,       // the device with that ID is the one on the port
    NotThere,    // the port was read: nothing with that ID is on it
    Unreadable,  // what is on the port could not be read
};

}  // namespace pivora
