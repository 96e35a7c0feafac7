/*
 * Turns each queued Command into a call on the control, then hands the panel to the window only if
 * it differs from what was last handed. Both public constructors funnel into a private one that
 * either borrows a host or owns one it built, and takes the clock, USB side, printers and report
 * channel from it in declaration order. Power and session events share one ending,
 * signOffAndClose, and clearing controllerOpen and hubReady makes the control look for its
 * hardware again.
 */
#include "control/switch_control.h"

#include <utility>

#include "control/windows_host.h"

namespace pivora {

namespace {
constexpr std::uint32_t kSignOffSettleMs = 250;
}  // namespace

SwitchControl::SwitchControl(HostSystem& host, std::function<void(const PanelState&)> publish,
                             std::function<void(const Command&)> postToSelf,
                             std::function<void(const TicketVerdict&)> tell)
    : SwitchControl(nullptr, &host, std::move(publish), std::move(postToSelf), std::move(tell)) {}

SwitchControl::SwitchControl(Platform& platform, std::function<void(const PanelState&)> publish,
                             std::function<void(const Command&)> postToSelf,
                             std::function<void(const TicketVerdict&)> tell)
    : SwitchControl(std::make_unique<WindowsHost>(platform), nullptr, std::move(publish), std::move(postToSelf),
                    std::move(tell)) {}

SwitchControl::SwitchControl(std::unique_ptr<HostSystem> ownedHost, HostSystem* host,
                             std::function<void(const PanelState&)> publish,
                             std::function<void(const Command&)> postToSelf,
                             std::function<void(const TicketVerdict&)> tell)
    : ownedHost_(std::move(ownedHost)),
      host_(host != nullptr ? *host : *ownedHost_),
      clock_(host_.clock(), *this),
      usb(host_.usb()),
      printers(host_.printers()),
      channel_(host_.makeChannel(clock_)),
      channel(*channel_),
      deferredReports(host_.trace()),
      publish_(std::move(publish)),
      postToSelf_(std::move(postToSelf)),
      tell_(std::move(tell)) {
    // Set before any open, since the hidraw channel refuses a new length while a device is open.
    channel.setReportLength(kControllerReportLength);
}

void SwitchControl::handle(const Command& command) {
    switch (command.kind) {
        case Command::Tick:
            controlTick(command.value);
            break;
        case Command::DeviceChanged:
            onDeviceChange();
            break;
        case Command::Claim:
        case Command::Release:
        case Command::ToggleAll:
            onAskedMove(command);
            break;
        case Command::Expired:
            // A ticket of 0 has no asker to tell.
            if (command.ticket != 0 && tell_) tell_(TicketVerdict{command.ticket, Verdict::TooLate});
            break;
        case Command::Suspend:
            onSuspend();
            break;
        case Command::Resume:
            onResume();
            break;
        case Command::QueryEndSession:
            onQueryEndSession();
            break;
        case Command::EndSession:
            onEndSession(command.value != 0);
            break;
        case Command::DumpPortIds:
            dumpPortIds();
            break;
        case Command::Stop:
            shutDown();
            break;
    }
    // This runs after every kind of command, so its last changes reach the window even if it never
    // waited.
    publishPanel();
}

void SwitchControl::publishPanel() {
    // Waits through clock_ call this too, so a state already handed over is not sent twice.
    if (panel_ == published_) return;
    published_ = panel_;
    publish_(published_);
}

void SwitchControl::onDeviceChange() {
    // Whatever changed, the controller and the hub are looked for afresh.
    controllerOpen = 0;
    hubReady = 0;
}

void SwitchControl::onResume() {
    // Every wake brings the automatic resume, and a wake the user caused
    // the other one too: the first starts over, the second finds it done.
    if (wokenSinceSuspend == 1) return;
    wokenSinceSuspend = 1;
    // After a sleep anything may have moved.
    startOver();
}

void SwitchControl::onSuspend() {
    wokenSinceSuspend = 0;
    signOffAndClose();
}

void SwitchControl::onQueryEndSession() { signOffAndClose(); }

void SwitchControl::onEndSession(bool ending) {
    // A logoff or shutdown that was cancelled left the channel closed: the
    // next tick connects again rather than stay deaf.
    if (!ending) onDeviceChange();
}

void SwitchControl::shutDown() {
    // With no open controller, there is no one to sign off to.
    if (controllerOpen != 1) return;
    signOffAndClose();
    // This wait goes through clock_, so the panel is published before it.
    clock_.sleep(kSignOffSettleMs);
}

void SwitchControl::signOffAndClose() {
    // SignOff goes first, because once the channel is closed nothing more can be sent.
    sendRequest(channel, signOff());
    channel.cancelPending();
    channel.close();
}

}  // namespace pivora
