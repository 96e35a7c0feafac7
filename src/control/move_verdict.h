#pragma once

#include <cstdint>

namespace pivora {

// What the control made of a move the user asked for: started, or refused
// and why. Decided when the control takes the request up, from its own
// state, so that whoever asked is told what really happens.
enum class Verdict : std::uint8_t {
    Started,       // under way
    NoSwitch,      // no switch is shown: there are no ports to move
    Reconnecting,  // the switch is being looked for afresh (after a device change)
    Waiting,       // another claim or toggle waits for the switch's answer
    Moving,        // the port (for a toggle: a port) is on its way already
    NoSuchPort,    // this switch has no such port
    AlreadyHere,   // a claim of a port that is here
    AlreadyThere,  // a release of a port that is on the other computer
    TooLate,       // not taken up within its asker's bound, so not made
};

// The verdict on the command that carried `ticket`.
struct TicketVerdict {
    std::uint32_t ticket = 0;
    Verdict verdict = Verdict::Started;

    bool operator==(const TicketVerdict& other) const { return ticket == other.ticket && verdict == other.verdict; }
};

}  // namespace pivora
