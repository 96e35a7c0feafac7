#pragma once

#include <cstdint>

namespace pivora {

// What the window (or the control itself) asks of the control loop.
struct Command {
    enum Kind : std::uint8_t {
        Tick,             // value: timer 0 (every second) or 1 (every 5 s)
        DeviceChanged,    // the controller and the hub are looked for afresh
        Claim,            // value: port 0..3, brought to this computer
        Release,          // value: port 0..3, handed to the other computer
        ToggleAll,        // the double tap
        Suspend,          // the system is about to sleep
        Resume,           // either resume event
        QueryEndSession,  // the session may end
        EndSession,       // value: 1 when it ends, 0 when cancelled
        DumpPortIds,      // the registry to the diagnostic trace
        Stop,             // the program ends: the last command handled
        Expired,          // a ticketed move taken up after its bound: only its verdict is given
    };

    Kind kind = Tick;
    int value = 0;
    // A Claim, Release or ToggleAll whose asker waits for the verdict: it is
    // told under this number. 0: nobody waits.
    std::uint32_t ticket = 0;
    // On the loop's clock: taken up later than this, the move is not made
    // (its asker has stopped waiting). 0: no bound.
    std::uint64_t expiresAt = 0;
};

}  // namespace pivora
