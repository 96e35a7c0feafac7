#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "control/control_loop.h"
#include "control/control_port.h"
#include "control/switch_control.h"
#include "sim/virtual_clock.h"
#include "window_thread.h"

namespace pivora::test {

// A command or tick as the loop handled it, and when.
struct HandledCommand {
    Command command;
    std::uint64_t time;
};

// The product's ControlLoop run on the test's thread in virtual time. The
// window's messages are clock events (see MessageQueueWindow), so they are
// handled while a command sleeps, as the window thread handles them while
// the control's thread waits.
class VirtualLoop {
public:
    VirtualLoop(sim::VirtualClock& clock, std::function<void(const Command&)> handle);
    // A window handler still waiting on this loop is let go.
    virtual ~VirtualLoop();
    VirtualLoop(const VirtualLoop&) = delete;
    VirtualLoop& operator=(const VirtualLoop&) = delete;

    // Both timers run from now on; commands run only from then on.
    void startLoop();
    std::uint64_t postCommand(const Command& command) { return loop_.post(command); }
    // Handles commands and ticks until virtual time `time`, each to its end
    // before the next; between them the clock moves on to the next moment
    // something can happen (a tick due, a scheduled event, `time`). Returns
    // once the clock is at or past `time` with nothing due by then and no
    // window handler waiting on the loop: as a command, a handler's wait
    // runs to its end.
    void runUntil(std::uint64_t time);

    const std::vector<HandledCommand>& handled() const { return handled_; }
    // Called after each command or tick has been handled.
    std::function<void()> afterEach;

protected:
    // Runs the loop until command `number` is handled, at most `timeoutMs`.
    // Called by a window handler while a command runs (a message handled in
    // its sleep), it waits on the WindowThread while that command and those
    // after it run, until `number` is handled or the bound has passed in
    // virtual time; from any other thread then, it returns false at once.
    bool runUntilHandled(std::uint64_t number, std::uint32_t timeoutMs);
    // Runs what waits, then Stop; nothing when the loop never started. A
    // window handler waits for it as above, without a bound.
    void runToStop();
    // Moves the clock on to `time`, the next moment something can happen
    // here. Where other computers share the clock, they may run meanwhile
    // and post to this one, which then wakes at once.
    virtual void waitUntil(std::uint64_t time) { clock_.runUntil(time); }
    bool commandWaiting() const { return loop_.commandWaiting(); }

    sim::VirtualClock& clock_;

private:
    // A window handler's wait for command `number`, until virtual time `until`.
    struct WindowWait {
        std::uint64_t number;
        std::uint64_t until;
        WindowThread* window;
        std::uint64_t id;
    };

    bool runNext();
    // From a window handler while a command runs: false at once elsewhere.
    bool waitInWindow(std::uint64_t number, std::uint64_t until);
    void endWindowWait();

    ControlLoop loop_;
    bool running_ = false;
    std::vector<HandledCommand> handled_;
    std::optional<WindowWait> windowWait_;
    std::uint64_t windowWaits_ = 0;
};

// A panel as the control published it, and when.
struct PublishedPanel {
    PanelState panel;
    std::uint64_t time;
};

// The switch's control behind the window's port, on a VirtualLoop.
class VirtualControl : public VirtualLoop, public ControlPort {
public:
    VirtualControl(sim::VirtualClock& clock, Platform& platform);
    VirtualControl(sim::VirtualClock& clock, HostSystem& host);

    SwitchControl control;

    const std::vector<PublishedPanel>& published() const { return published_; }

    void start(std::function<void()> news) override;
    void post(const Command& command) override { postCommand(command); }
    std::uint32_t ask(Command command, std::uint32_t boundMs) override;
    bool postAndWait(const Command& command, std::uint32_t timeoutMs) override {
        return runUntilHandled(postCommand(command), timeoutMs);
    }
    PanelState panel() const override;
    std::vector<TicketVerdict> takeVerdicts() override;
    void stop() override { runToStop(); }

    // Every verdict given, with when, whether taken or not.
    const std::vector<std::pair<TicketVerdict, std::uint64_t>>& verdictsGiven() const { return given_; }

private:
    void published(const PanelState& panel);
    void told(const TicketVerdict& verdict);

    std::function<void()> news_;
    std::vector<PublishedPanel> published_;
    std::vector<TicketVerdict> verdicts_;
    std::vector<std::pair<TicketVerdict, std::uint64_t>> given_;
    std::uint32_t lastTicket_ = 0;
};

}  // namespace pivora::test
