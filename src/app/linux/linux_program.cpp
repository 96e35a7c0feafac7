#include "app/linux/linux_program.h"

#include <glib-unix.h>
#include <signal.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/linux/logind_sleep_watch.h"
#include "platform/linux/udev_watch.h"
#include "remote/remote_answer.h"
#include "ui/port_summary.h"

namespace pivora {

namespace {

// How long the control may take to sign off before logind goes on: the
// window waits as long for the same on Windows.
constexpr std::uint32_t kSignOffWaitMs = 3000;
// Command lines waiting for the control's verdict; each waits only a few
// seconds, so only a flood of requests meets this.
constexpr std::size_t kMaxCommandLinesWaiting = 16;

}  // namespace

LinuxProgram::LinuxProgram(ControlPort& control, GDBusConnection* session, GDBusConnection* system,
                           std::function<void(const std::string&)> say, ProgramFace face)
    : control_(control),
      session_(session),
      system_(system),
      say_(std::move(say)),
      face_(std::move(face)),
      loop_(g_main_loop_new(nullptr, FALSE)) {}

LinuxProgram::~LinuxProgram() {
    control_.stop();
    const std::lock_guard<std::mutex> hold(pendingLock_);
    if (pendingNews_ != 0) g_source_remove(pendingNews_);
}

bool LinuxProgram::run() {
    RequestService requests(
        session_,
        [this](const RemoteRequest& request, RequestService::Reply reply) { answer(request, std::move(reply)); },
        face_.show);
    if (!requests.start()) {
        say_("Pivora is already running in this session.\n");
        return false;
    }
    UdevWatch devices([this] { control_.post(Command{Command::DeviceChanged, 0}); });
    if (!devices.start())
        say_("udev's device events cannot be had here: Pivora looks for the switch on its ticks only.\n");
    PowerDown last = PowerDown::Sleep;  // what the computer last went down for
    std::optional<LogindSleepWatch> sleep;
    if (system_ != nullptr) {
        sleep.emplace(system_, LogindSleepWatch::Callbacks{
                                   [this, &sleep, &last](PowerDown why) {
                                       // The ports are handed back before the computer stops.
                                       last = why;
                                       control_.postAndWait(Command{why == PowerDown::Sleep ? Command::Suspend
                                                                                            : Command::QueryEndSession,
                                                                    0},
                                                            kSignOffWaitMs);
                                       sleep->releaseInhibitor();
                                   },
                                   [this, &last] {
                                       // Woken, it starts over; a shutdown called off connects again.
                                       control_.post(last == PowerDown::Sleep ? Command{Command::Resume, 0}
                                                                              : Command{Command::EndSession, 0});
                                   }});
    }
    const guint interrupted = g_unix_signal_add(SIGINT, onSignal, this);
    const guint terminated = g_unix_signal_add(SIGTERM, onSignal, this);

    control_.start([this] {
        // From the control's thread: the news is taken on the main context's.
        const std::lock_guard<std::mutex> hold(pendingLock_);
        if (pendingNews_ == 0) pendingNews_ = g_idle_add(onNews, this);
    });
    g_main_loop_run(loop_.get());
    g_source_remove(interrupted);
    g_source_remove(terminated);
    control_.stop();
    // The moves that waited before the control's end are answered; any left
    // are answered as not made when their replies go.
    tellVerdicts();
    waiting_.clear();
    return true;
}

void LinuxProgram::stop() { g_main_loop_quit(loop_.get()); }

void LinuxProgram::answer(const RemoteRequest& request, RequestService::Reply reply) {
    if (request.verb == RemoteRequest::Status) {
        reply(statusAnswer(request, summarize(control_.panel())));
        return;
    }
    if (waiting_.size() >= kMaxCommandLinesWaiting) {
        // Never asked of the control, so certainly not made.
        reply(moveAnswer(request, Verdict::TooLate, SwitchSummary{}));
        return;
    }
    const std::uint32_t ticket = control_.ask(moveCommand(request), kMoveAnswerBoundMs);
    waiting_.push_back(WaitingMove{ticket, request, std::move(reply)});
}

void LinuxProgram::tellVerdicts() {
    for (const TicketVerdict& told : control_.takeVerdicts()) {
        const auto asked = std::find_if(waiting_.begin(), waiting_.end(),
                                        [&told](const WaitingMove& move) { return move.ticket == told.ticket; });
        if (asked == waiting_.end()) {
            // Not the command line's: the face asked for it.
            if (face_.verdict) face_.verdict(told);
            continue;
        }
        const WaitingMove move = std::move(*asked);
        waiting_.erase(asked);
        move.reply(moveAnswer(move.request, told.verdict, summarize(control_.panel())));
    }
}

gboolean LinuxProgram::onNews(gpointer self) {
    auto* program = static_cast<LinuxProgram*>(self);
    {
        const std::lock_guard<std::mutex> hold(program->pendingLock_);
        program->pendingNews_ = 0;
    }
    program->panelChanged();
    program->tellVerdicts();
    return G_SOURCE_REMOVE;
}

gboolean LinuxProgram::onSignal(gpointer self) {
    static_cast<LinuxProgram*>(self)->stop();
    return G_SOURCE_CONTINUE;
}

void LinuxProgram::panelChanged() {
    if (face_.panelChanged) {
        face_.panelChanged(control_.panel());
        return;
    }
    // What `pivora status` would print, each time it reads differently.
    const std::string shown = statusAnswer(RemoteRequest{}, summarize(control_.panel())).text;
    if (shown == lastShown_) return;
    lastShown_ = shown;
    say_(shown);
}

}  // namespace pivora
