#pragma once

#include <gio/gio.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "control/control_port.h"
#include "control/panel_state.h"
#include "app/linux/request_service.h"
#include "platform/linux/gio_handles.h"
#include "remote/remote_request.h"

namespace pivora {

// What a program with a window adds to the one without: each new panel is
// its to show, on the main context, a second start brings it up, and the
// verdicts on the moves it asked for are its to tell.
struct ProgramFace {
    std::function<void(const PanelState&)> panelChanged;
    std::function<bool()> show;
    std::function<void(const TicketVerdict&)> verdict;
};

// `pivora run`: the control on its own thread, and around it on the default
// GLib main context the command line's requests, udev's device changes,
// logind's sleep and shutdown, SIGINT and SIGTERM. Says what it does, and,
// without a window, the switch as the status request tells it each time it
// changes, through `say`. The desktop program is the same with a face.
class LinuxProgram {
public:
    // `system` may be null: then nothing hands the ports back before the
    // computer sleeps.
    LinuxProgram(ControlPort& control, GDBusConnection* session, GDBusConnection* system,
                 std::function<void(const std::string&)> say, ProgramFace face = {});
    ~LinuxProgram();
    LinuxProgram(const LinuxProgram&) = delete;
    LinuxProgram& operator=(const LinuxProgram&) = delete;

    // Serves until stop() or a signal, then stops the control (which signs
    // off from the controller). False at once, the control never started,
    // when another Pivora already serves this session.
    bool run();
    // Ends run() from the main context's thread.
    void stop();

    // The command line's request: a status answered from the switch as last
    // published, a move once the control has judged it.
    void answer(const RemoteRequest& request, RequestService::Reply reply);

private:
    static gboolean onNews(gpointer self);
    static gboolean onSignal(gpointer self);
    void panelChanged();
    void tellVerdicts();

    ControlPort& control_;
    GDBusConnection* session_;
    GDBusConnection* system_;
    std::function<void(const std::string&)> say_;
    ProgramFace face_;
    GMainLoopHandle loop_;
    std::mutex pendingLock_;
    guint pendingNews_ = 0;  // the idle source that takes the control's news, if any
    std::string lastShown_;
    // Command lines waiting for the control's verdict on their move.
    struct WaitingMove {
        std::uint32_t ticket;
        RemoteRequest request;
        RequestService::Reply reply;
    };
    std::vector<WaitingMove> waiting_;
};

}  // namespace pivora
