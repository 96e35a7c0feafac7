/*
 * Builds the command line's answers from the switch as the window summarizes it. statusAnswer
 * writes the ports as lines of text or as one JSON object. moveCommand turns a Claim, Release or
 * Toggle request into the control's command, and moveAnswer words the control's verdict on it.
 * Both status forms pass device names through boundedName, so a long name cannot swell an answer.
 * Every answer ends in a newline.
 */
#include "remote/remote_answer.h"

#include <algorithm>
#include <string>

#include "remote/utf8_text.h"
#include "ui/verdict_text.h"

namespace pivora {

namespace {

// At most kAnswerNameLimit bytes, not cutting a character in two.
std::string boundedName(const std::string& name) {
    if (name.size() <= kAnswerNameLimit) return name;
    std::size_t end = kAnswerNameLimit;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

std::string ownerText(const PortSummary& port) {
    if (port.pending) return port.here ? "here, moving to the other computer" : "on the other computer, moving here";
    return port.here ? "here" : "on the other computer";
}

std::string statusText(const SwitchSummary& summary) {
    if (!summary.connected) return "No switch connected.\n";
    std::string text = "Switch connected.\n";
    for (const PortSummary& port : summary.ports) {
        text += "Port " + std::to_string(port.number) + ", " + ownerText(port) + ": ";
        if (port.device.empty()) {
            text += "(no device)";
        } else {
            appendPrintable(text, boundedName(port.device));
        }
        text += '\n';
    }
    return text;
}

// {"connected":true,"ports":[{"port":1,"device":"...","owner":"here","pending":false},...]}
std::string statusJson(const SwitchSummary& summary) {
    std::string json = summary.connected ? "{\"connected\":true,\"ports\":[" : "{\"connected\":false,\"ports\":[";
    // The separator is empty before the first port and a comma after it, so the ports join with no
    // trailing comma.
    const char* separator = "";
    for (const PortSummary& port : summary.ports) {
        json += separator;
        separator = ",";
        json += "{\"port\":" + std::to_string(port.number) + ",\"device\":";
        appendJsonString(json, boundedName(port.device));
        json += port.here ? ",\"owner\":\"here\"" : ",\"owner\":\"other\"";
        json += port.pending ? ",\"pending\":true}" : ",\"pending\":false}";
    }
    json += "]}\n";
    return json;
}

}  // namespace

RemoteAnswer statusAnswer(const RemoteRequest& request, const SwitchSummary& summary) {
    return RemoteAnswer{exit_status::kDone, request.json ? statusJson(summary) : statusText(summary)};
}

Command moveCommand(const RemoteRequest& request) {
    if (request.verb == RemoteRequest::Toggle) return Command{Command::ToggleAll};
    // The request carries the user's port number, while the command takes the control's own
    // number, hence controlPortOf.
    return Command{request.verb == RemoteRequest::Claim ? Command::Claim : Command::Release,
                   controlPortOf(request.port)};
}

RemoteAnswer moveAnswer(const RemoteRequest& request, Verdict verdict, const SwitchSummary& summary) {
    const bool toggle = request.verb == RemoteRequest::Toggle;
    if (verdict != Verdict::Started)
        return RemoteAnswer{exit_status::kRefused, refusalText(verdict, toggle ? 0 : request.port) + "\n"};
    if (toggle) {
        // As the double tap: whatever is over there comes here; only when
        // all is here does it all go.
        const auto& ports = summary.ports;
        // A toggle's direction is read from the summary, not from the verdict: any port on the
        // other computer means the ports come here.
        const bool allHere =
            std::all_of(ports.begin(), ports.end(), [](const PortSummary& port) { return port.here; });
        return RemoteAnswer{exit_status::kDone, allHere ? "Every port: moving to the other computer.\n"
                                                        : "Every port: moving here.\n"};
    }
    const bool claims = request.verb == RemoteRequest::Claim;
    return RemoteAnswer{exit_status::kDone, "Port " + std::to_string(request.port) +
                                                (claims ? ": moving here.\n" : ": moving to the other computer.\n")};
}

}  // namespace pivora
