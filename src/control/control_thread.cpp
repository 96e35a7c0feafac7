/*
 * Runs the control on a thread of its own. The window's calls post to the loop under mutex_ and
 * notify wake_. run() sleeps on wake_ until a command waits or the earlier timer is due, runs it
 * with the lock released, and then notifies handled_. The control's callbacks store the panel and
 * verdicts in fields read under the same mutex, then call news_. end() posts Stop behind whatever
 * waits and joins the thread.
 */
#include "control/control_thread.h"

#include <chrono>
#include <utility>

namespace pivora {

namespace {
// Verdicts the window has not taken yet; it takes them at each news, so only
// a window that has stopped taking them meets this, and the oldest go.
constexpr std::size_t kMaxVerdictsKept = 64;
}  // namespace

// loop_ is built before control_, and its handler reaches control_ only when a command runs. The
// control's own posts go straight to loop_ without a wake: they come from the control's thread,
// and run() looks at the queue again before it waits.
ControlThread::ControlThread(HostSystem& host)
    : loop_([this](const Command& command) { control_.handle(command); }),
      control_(
          host, [this](const PanelState& panel) { published(panel); },
          [this](const Command& command) { loop_.post(command); },
          [this](const TicketVerdict& verdict) { told(verdict); }) {}

ControlThread::ControlThread(Platform& platform)
    : loop_([this](const Command& command) { control_.handle(command); }),
      control_(
          platform, [this](const PanelState& panel) { published(panel); },
          [this](const Command& command) { loop_.post(command); },
          [this](const TicketVerdict& verdict) { told(verdict); }) {}

ControlThread::~ControlThread() { end(); }

void ControlThread::start(std::function<void()> news) {
    // A second start does nothing, and the first news callback stays.
    if (thread_.joinable()) return;
    news_ = std::move(news);
    loop_.startTimers(nowMs());
    thread_ = std::thread([this] { run(); });
}

void ControlThread::post(const Command& command) { enqueue(command); }

void ControlThread::enqueue(const Command& command) {
    {
        // Under the lock the loop waits with, so the wake cannot fall between
        // its look at the queue and its wait.
        const std::lock_guard<std::mutex> lock(mutex_);
        loop_.post(command);
    }
    wake_.notify_one();
}

std::uint32_t ControlThread::ask(Command command, std::uint32_t boundMs) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Skips 0 when the counter wraps, so a ticket is never 0, which means nobody waits.
        if (++lastTicket_ == 0) ++lastTicket_;
        command.ticket = lastTicket_;
        // On the same steady clock that run() passes to runNext.
        command.expiresAt = boundMs != 0 ? nowMs() + boundMs : 0;
        loop_.post(command);
    }
    wake_.notify_one();
    return command.ticket;
}

bool ControlThread::postAndWait(const Command& command, std::uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    const std::uint64_t number = loop_.post(command);
    wake_.notify_one();
    // Before start nothing runs the queue: the command stays queued and this returns at once.
    if (!thread_.joinable()) return false;
    // The predicate compares handledThrough with the command's number, so a spurious wake cannot
    // end the wait early.
    return handled_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this, number] { return loop_.handledThrough() >= number; });
}

PanelState ControlThread::panel() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return panel_;
}

std::vector<TicketVerdict> ControlThread::takeVerdicts() {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<TicketVerdict> taken;
    taken.swap(verdicts_);
    return taken;
}

void ControlThread::stop() { end(); }

void ControlThread::end() {
    // Before start, and after an earlier end, there is no thread to stop.
    if (!thread_.joinable()) return;
    enqueue(Command{Command::Stop});
    thread_.join();
}

void ControlThread::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!loop_.stopped()) {
        // Neither call takes mutex_: the loop guards its queue with its own mutex.
        if (loop_.commandWaiting() || loop_.nextTimerDue() <= nowMs()) {
            // The window may post, and read the panel, while a command runs.
            lock.unlock();
            loop_.runNext(nowMs());
            lock.lock();
            handled_.notify_all();
            continue;
        }
        const std::uint64_t now = nowMs();
        const std::uint64_t due = loop_.nextTimerDue();
        // Sleeps until the earlier timer is due, unless a post's notify comes first.
        wake_.wait_for(lock, std::chrono::milliseconds(due > now ? due - now : 0));
    }
}

void ControlThread::published(const PanelState& panel) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        panel_ = panel;
    }
    // Called on the control's thread without the lock held.
    if (news_) news_();
}

void ControlThread::told(const TicketVerdict& verdict) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // With 64 verdicts kept, the oldest is dropped to make room.
        if (verdicts_.size() >= kMaxVerdictsKept) verdicts_.erase(verdicts_.begin());
        verdicts_.push_back(verdict);
    }
    if (news_) news_();
}

// Steady clock: the timers and bounds never jump with the wall clock.
std::uint64_t ControlThread::nowMs() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

}  // namespace pivora
