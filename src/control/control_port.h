#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "control/control_command.h"
#include "control/move_verdict.h"
#include "control/panel_state.h"

namespace pivora {

// The window's side of the control: it hands commands over and reads the
// panel the control last published and the verdicts it gave. Nothing here
// waits on the control but postAndWait, and that for a bounded time.
class ControlPort {
public:
    virtual ~ControlPort() = default;

    // Starts the control's loop, its timers from now. `news` is called, from
    // the control's thread, each time a new panel is published or a verdict
    // is given.
    virtual void start(std::function<void()> news) = 0;
    virtual void post(const Command& command) = 0;
    // Posts a move (Claim, Release or ToggleAll) whose verdict the caller
    // waits for, and returns its ticket, never 0; the verdict comes through
    // takeVerdicts(). A move the control has not taken up within `boundMs`
    // is not made, and its verdict is TooLate; 0 sets no bound.
    virtual std::uint32_t ask(Command command, std::uint32_t boundMs) = 0;
    // Posts `command` and waits until the control has handled it, at most
    // `timeoutMs`; false when the time ran out first.
    virtual bool postAndWait(const Command& command, std::uint32_t timeoutMs) = 0;
    // The panel as last published.
    virtual PanelState panel() const = 0;
    // The verdicts given since the last call, oldest first.
    virtual std::vector<TicketVerdict> takeVerdicts() = 0;
    // Ends the loop with Stop, after what waits before it, and waits for
    // that: nothing of the control runs afterwards, and the verdicts on what
    // waited are there to take. Nothing when not started.
    virtual void stop() = 0;
};

}  // namespace pivora
