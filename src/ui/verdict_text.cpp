/*
 * Words each verdict of the control as one sentence, for balloons and command-line answers. Only
 * Moving has a separate sentence for number 0.
 */
#include "ui/verdict_text.h"

namespace pivora {

std::string refusalText(Verdict verdict, int number) {
    // Built once, ahead of the switch, for the sentences about one port.
    const std::string port = "Port " + std::to_string(number);
    switch (verdict) {
        case Verdict::Started:
            return {};
        case Verdict::NoSwitch:
            return "No switch connected.";
        case Verdict::Reconnecting:
            return "Pivora is connecting to the switch again; try again in a moment.";
        case Verdict::Waiting:
            return "Another move is waiting for the switch; try again in a moment.";
        case Verdict::Moving:
            return number == 0 ? "A port is moving already." : port + " is moving already.";
        case Verdict::NoSuchPort:
            return "This switch has no port " + std::to_string(number) + ".";
        case Verdict::AlreadyHere:
            return port + " is here already.";
        case Verdict::AlreadyThere:
            return port + " is on the other computer already.";
        case Verdict::TooLate:
            return "Pivora was busy with the switch and moved nothing; try again in a moment.";
    }
    // Reached only by a value outside the listed verdicts, which gets an empty text as Started
    // does.
    return {};
}

}  // namespace pivora
