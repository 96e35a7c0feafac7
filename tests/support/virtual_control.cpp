/*
 * Runs a ControlLoop on the calling thread against a virtual clock and records each handled
 * command with its virtual time. It also lets a handler on a WindowThread wait for a command by
 * handing its turn back instead of blocking. runUntil, runUntilHandled and runToStop repeat the
 * same steps: fire the clock events due now, run one command or tick, and otherwise move the clock
 * to the nearest bound, event or timer. The single optional windowWait_ ties a suspended handler
 * to the command number it awaits; runNext ends it once that number is handled, and a scheduled
 * event ends it at its bound. VirtualControl plugs SwitchControl into this loop and keeps its
 * panels and ticket verdicts with their times.
 */
#include "virtual_control.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace pivora::test {

namespace {
// Means "no time limit": in runUntil only an event or timer may then wake the loop, and a window
// wait with this bound gets no ending event.
constexpr std::uint64_t kNoBound = std::numeric_limits<std::uint64_t>::max();
}  // namespace

VirtualLoop::VirtualLoop(sim::VirtualClock& clock, std::function<void(const Command&)> handle)
    : clock_(clock), loop_([this, handle = std::move(handle)](const Command& command) {
          // Recorded before the handler runs, so the time is when the command began.
          handled_.push_back({command, clock_.now()});
          handle(command);
      }) {}

VirtualLoop::~VirtualLoop() {
    // A handler still suspended in handBack is resumed so its work can go on; left waiting,
    // nothing could end it.
    if (windowWait_) endWindowWait();
}

void VirtualLoop::startLoop() {
    // A second start does nothing, so the timers are not restarted from a later time.
    if (loop_.started()) return;
    loop_.startTimers(clock_.now());
}

void VirtualLoop::runUntil(std::uint64_t time) {
    for (;;) {
        // Events scheduled for this very moment happen before the loop looks.
        clock_.runDue();
        // Past `time` with no window waiting: done. While a window waits the loop goes on past
        // `time`, so the handler's wait runs to its end.
        if (clock_.now() > time && !windowWait_) return;
        if (runNext()) continue;
        // At exactly `time`, commands still run before the return, because the check above uses a
        // strict comparison.
        if (clock_.now() >= time && !windowWait_) return;

        // A window's wait ends at the latest at its bound, an event.
        std::uint64_t next = clock_.now() < time ? time : kNoBound;
        if (const auto event = clock_.nextEventTime()) next = std::min(next, *event);
        if (loop_.started() && !loop_.stopped()) next = std::min(next, loop_.nextTimerDue());
        if (next == kNoBound) return;
        waitUntil(next);
    }
}

bool VirtualLoop::runUntilHandled(std::uint64_t number, std::uint32_t timeoutMs) {
    // Nothing can be handled before startLoop, so the answer is false at once.
    if (!loop_.started()) return false;
    const std::uint64_t until = clock_.now() + timeoutMs;
    // Already inside a command: nothing runs here; the window handler is suspended instead.
    if (running_) return waitInWindow(number, until);
    while (loop_.handledThrough() < number && clock_.now() <= until) {
        clock_.runDue();
        if (runNext()) continue;
        // Waking at until + 1 lets the while condition end the loop. Example: now 100, timeout 5,
        // so until is 105; with no earlier timer or event the clock goes to 106 and the loop
        // exits.
        std::uint64_t next = std::min(until + 1, loop_.nextTimerDue());
        if (const auto event = clock_.nextEventTime()) next = std::min(next, *event);
        // At least one step forward on each pass, even when the nearest due time is not after now.
        waitUntil(std::max(next, clock_.now() + 1));
    }
    return loop_.handledThrough() >= number;
}

void VirtualLoop::runToStop() {
    if (!loop_.started() || loop_.stopped()) return;
    // Stop queues behind any commands already waiting, so those run first.
    const std::uint64_t number = loop_.post(Command{Command::Stop});
    // A window handler's wait here ends only once Stop is handled. Off a window thread, or with a
    // wait already in place, the loop is driven right here.
    if (running_ && waitInWindow(number, kNoBound)) return;
    while (loop_.handledThrough() < number) {
        clock_.runDue();
        // Nothing ran: one virtual millisecond passes, so timers and events can come due.
        if (!runNext()) waitUntil(clock_.now() + 1);
    }
}

bool VirtualLoop::runNext() {
    // Commands never nest: a call made while one runs does nothing. The flag also tells
    // runUntilHandled that it was called from within a command.
    if (running_) return false;
    running_ = true;
    const bool ran = loop_.runNext(clock_.now());
    running_ = false;
    if (ran && afterEach) afterEach();
    // The awaited handler resumes right after the command that reached its number, before the next
    // command runs.
    if (windowWait_ && loop_.handledThrough() >= windowWait_->number) endWindowWait();
    return ran;
}

bool VirtualLoop::waitInWindow(std::uint64_t number, std::uint64_t until) {
    WindowThread* const window = WindowThread::current();
    // Only the window's thread can wait, and only one wait at a time.
    if (window == nullptr || windowWait_) return false;
    // The id lets the bound event tell its own wait apart: an event left over from a wait that
    // ended early does nothing to a later one.
    const std::uint64_t id = ++windowWaits_;
    windowWait_ = WindowWait{number, until, window, id};
    if (until != kNoBound)
        clock_.schedule(until - clock_.now(), [this, id] {
            if (windowWait_ && windowWait_->id == id) endWindowWait();
        });
    // The command running below this handler goes on meanwhile.
    window->handBack();
    return loop_.handledThrough() >= number;
}

void VirtualLoop::endWindowWait() {
    WindowThread* const window = windowWait_->window;
    // Cleared before resume, which blocks until the handler ends or hands back again; a new
    // waitInWindow in that time must find no wait in place.
    windowWait_.reset();
    window->resume();
}

// The loop's handler forwards to control, which posts its own commands back into this loop,
// publishes panels into published_ and gives verdicts to told.
VirtualControl::VirtualControl(sim::VirtualClock& clock, Platform& platform)
    : VirtualLoop(clock, [this](const Command& command) { control.handle(command); }),
      control(
          platform, [this](const PanelState& panel) { published(panel); },
          [this](const Command& command) { postCommand(command); },
          [this](const TicketVerdict& verdict) { told(verdict); }) {}

VirtualControl::VirtualControl(sim::VirtualClock& clock, HostSystem& host)
    : VirtualLoop(clock, [this](const Command& command) { control.handle(command); }),
      control(
          host, [this](const PanelState& panel) { published(panel); },
          [this](const Command& command) { postCommand(command); },
          [this](const TicketVerdict& verdict) { told(verdict); }) {}

void VirtualControl::published(const PanelState& panel) {
    // news_ is empty until start() sets it.
    published_.push_back({panel, clock_.now()});
    if (news_) news_();
}

void VirtualControl::told(const TicketVerdict& verdict) {
    // verdicts_ is drained by takeVerdicts; given_ keeps every verdict with its time.
    verdicts_.push_back(verdict);
    given_.emplace_back(verdict, clock_.now());
    if (news_) news_();
}

void VirtualControl::start(std::function<void()> news) {
    news_ = std::move(news);
    startLoop();
}

std::uint32_t VirtualControl::ask(Command command, std::uint32_t boundMs) {
    // Tickets count from 1 for each VirtualControl.
    command.ticket = ++lastTicket_;
    // A zero bound means no expiry. Example: now 1000, boundMs 250 gives expiresAt 1250.
    command.expiresAt = boundMs != 0 ? clock_.now() + boundMs : 0;
    postCommand(command);
    return command.ticket;
}

std::vector<TicketVerdict> VirtualControl::takeVerdicts() {
    std::vector<TicketVerdict> taken;
    // The swap leaves verdicts_ empty, so each verdict is returned once.
    taken.swap(verdicts_);
    return taken;
}

// A default PanelState is returned until the first panel is published.
PanelState VirtualControl::panel() const { return published_.empty() ? PanelState{} : published_.back().panel; }

}  // namespace pivora::test
