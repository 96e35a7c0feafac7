#include "control/switch_control.h"
#include "controller/port_masks.h"

namespace pivora {

namespace {
constexpr std::uint32_t kRequestPauseMs = 500;
constexpr int kToggleAllPending = 10;
constexpr int kClaimPending = 11;
constexpr std::uint8_t kTwoPortPorts = 0x0C;
constexpr std::uint8_t kFourPortPorts = 0x0F;
}  // namespace

Verdict SwitchControl::requestVerdict() const {
    if (controllerOpen == 0) return Verdict::Reconnecting;
    if (pendingAction != 0) return Verdict::Waiting;
    return Verdict::Started;
}

Verdict SwitchControl::arrowVerdict(bool claims, int port) const {
    // Only the ports of the switch model have arrows.
    const std::uint8_t ports = hubKind == TwoPort ? kTwoPortPorts : kFourPortPorts;
    if (port < 0 || port > 3 || (ports & (1u << port)) == 0) return Verdict::NoSuchPort;
    // The lit button of a row already stands on the port's side.
    const bool here = (ownedMask & (1u << port)) != 0;
    if (claims == here) return claims ? Verdict::AlreadyHere : Verdict::AlreadyThere;
    return requestVerdict();
}

Verdict SwitchControl::judgeAskedMove(const Command& command) const {
    // No rows shown, no ports to move: what the user sees is what can be asked.
    if (panel_.layout == UnknownHub) return Verdict::NoSwitch;
    // A second request for a move under way would only send it again, or,
    // as a toggle, send back what is coming.
    if (command.kind == Command::ToggleAll) return movingPorts != 0 ? Verdict::Moving : requestVerdict();
    const int port = command.value;
    if (port >= 0 && port <= 3 && (movingPorts & (1u << port)) != 0) return Verdict::Moving;
    return arrowVerdict(command.kind == Command::Claim, port);
}

void SwitchControl::onAskedMove(const Command& command) {
    const Verdict verdict = judgeAskedMove(command);
    // Told before the request's pause, so that whoever asked hears at once.
    if (command.ticket != 0 && tell_) tell_(TicketVerdict{command.ticket, verdict});
    if (verdict == Verdict::NoSwitch || verdict == Verdict::Moving) return;
    if (command.kind == Command::ToggleAll) {
        toggleAllPorts();
    } else {
        onPortArrow(command.kind == Command::Claim, command.value);
    }
}

void SwitchControl::onPortArrow(bool claims, int port) {
    const Verdict verdict = arrowVerdict(claims, port);
    if (verdict == Verdict::NoSuchPort || verdict == Verdict::AlreadyHere || verdict == Verdict::AlreadyThere) return;
    // Shown before the request is tested, so the click is seen even when
    // it is refused; the next status puts the image right.
    markPortPending(port, claims);
    const auto bit = static_cast<std::uint8_t>(1u << port);
    if (claims) {
        requestClaim(bit);
    } else {
        requestRelease(bit);
    }
}

void SwitchControl::requestClaim(std::uint8_t portMask) {
    if (requestVerdict() != Verdict::Started) return;
    clock_.sleep(kRequestPauseMs);
    pendingAction = kClaimPending;
    claimMask = portMask;
    movingPorts |= portMask;
    sendRequest(channel, statusQuery());
    keepAliveCountdown = 7;
}

void SwitchControl::toggleAllPorts() {
    if (requestVerdict() != Verdict::Started) return;
    clock_.sleep(kRequestPauseMs);
    pendingAction = kToggleAllPending;
    sendRequest(channel, statusQuery());
    keepAliveCountdown = 7;
}

void SwitchControl::requestRelease(std::uint8_t portMask) {
    if (requestVerdict() != Verdict::Started) return;
    clock_.sleep(kRequestPauseMs);
    // Handled by the next tick exactly like a request from the controller.
    injectRequest(channel, releaseRequest(portMask));
    movingPorts |= portMask;
    keepAliveCountdown = 7;
}

void SwitchControl::askAgainForPendingAction() {
    // The flow's wait and drain take every StatusReply that comes meanwhile,
    // also the one a claim or toggle waits for; without it the request would
    // block every other until the next rediscovery.
    if (pendingAction != 0) sendRequest(channel, statusQuery());
}

void SwitchControl::completeToggle(std::uint8_t rawMask) {
    pendingAction = 0;
    // Everything over there comes here; only when all is here does it all go.
    std::uint8_t ports = 0;
    if (hubKind == TwoPort) {
        ports = kTwoPortPorts;
    } else if (hubKind == FourPort) {
        ports = kFourPortPorts;
    } else {
        return;
    }
    const auto there = static_cast<std::uint8_t>(otherMaskFrom(rawMask, hostIndex) & ports);
    if (there != 0) {
        movingPorts |= there;
        sendRequest(channel, claimPorts(there));
    } else {
        requestRelease(ports);
    }
}

void SwitchControl::completeClaim(std::uint8_t rawMask) {
    pendingAction = 0;
    // A port that reached this computer meanwhile needs no claim.
    if ((claimMask & otherMaskFrom(rawMask, hostIndex)) != 0) sendRequest(channel, claimPorts(claimMask));
}

}  // namespace pivora
