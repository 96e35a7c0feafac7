/*
 * Starts the desktop program and runs it until it quits, returning the exit status. It uses the
 * session bus to defer to a Pivora already running, requires a display, then builds in order the
 * log, the settings, autostart, the host, the control thread, the shell and the LinuxProgram, and
 * runs the main loop. Two locals are filled in late: `shown` once the shell exists, so warnings
 * before then go only to stderr, and `running` once the program exists, so the shell's quit does
 * nothing before that.
 */
#include "app/gtk/desktop_program.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/gtk/desktop_shell.h"
#include "app/linux/linux_program.h"
#include "app/linux/program_start.h"
#include "app/linux/request_client.h"
#include "control/control_thread.h"
#include "platform/posix/posix_log_file_api.h"

namespace pivora {

namespace {

// The running program's own path, for the autostart entry: what the user
// started, wherever it was installed.
std::string programPath() {
    std::array<char, 4096> path{};
    // readlink writes no terminator, and the string is built from the returned length; on failure
    // (-1) or an empty result the bare name is used.
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    return length > 0 ? std::string(path.data(), static_cast<std::size_t>(length)) : std::string("pivora");
}

// A word from the control's thread, shown on GTK's.
struct Warning {
    // Heap-allocated by the warning callback and handed to GLib; showWarning takes it back and
    // frees it.
    DesktopShell* shell;
    std::string text;
};

gboolean showWarning(gpointer data) {
    // The unique_ptr takes ownership of the Warning released at g_idle_add, so it is freed once
    // the warning is shown.
    const std::unique_ptr<Warning> warning(static_cast<Warning*>(data));
    warning->shell->warn(warning->text);
    // Returning G_SOURCE_REMOVE makes each warning run once.
    return G_SOURCE_REMOVE;
}

}  // namespace

int runDesktop(const StartOptions& options, const LinuxRoots& roots, const WatchDesktop& watch) {
    const GObjectHandle<GDBusConnection> session = sessionBus();
    if (!session) return 1;
    // One Pivora a session: a second start brings up the first one's window.
    if (const std::optional<bool> shown = showRunningPivora(session.get())) {
        if (!*shown) say(stderr, "Pivora runs in this session without a window (pivora run).\n");
        return *shown ? 0 : 1;
    }
    // GTK must be initialised before the shell builds any widget; null argc/argv leave no command
    // line for GTK to parse.
    if (gtk_init_check(nullptr, nullptr) == FALSE) {
        say(stderr, "Pivora's window needs a display, and none was found. Without one: pivora run.\n");
        return 1;
    }

    // May be null; LinuxProgram then simply watches no sleep or shutdown.
    const GObjectHandle<GDBusConnection> system = systemBus();
    PosixLogFileApi logFiles(roots.state);
    DiagnosticLogFile trace(logFiles);
    DesktopSettings settings(desktopSettingsFile(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")));
    // Logging is on if either the command-line option or the stored choice asks for it.
    startLog(trace, options.log || settings.read().log);
    XdgAutostart autostart(xdgAutostartFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")), programPath());

    DesktopShell* shown = nullptr;  // once there is one to tell
    LinuxHost host(system.get(), trace, roots, [&shown](const std::string& text) {
        say(stderr, text);
        // This may run on the control's thread, so the shell is reached only through an idle
        // source on GTK's main context.
        if (shown != nullptr) g_idle_add(showWarning, std::make_unique<Warning>(Warning{shown, text}).release());
    });
    ControlThread control(host);
    LinuxProgram* running = nullptr;
    DesktopShell shell(DesktopShell::Parts{
        control, session.get(), settings, autostart, trace,
        detectDisplayServer(std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"), std::getenv("XDG_SESSION_TYPE")),
        [&running] {
            // Does nothing until `running` is set below.
            if (running != nullptr) running->stop();
        }});
    // From here on, host warnings also reach the shell.
    shown = &shell;
    LinuxProgram program(control, session.get(), system.get(),
                         [](const std::string& text) { say(stderr, text); },
                         ProgramFace{[&shell](const PanelState& panel) { shell.panelChanged(panel); },
                                     [&shell] { return shell.show(); },
                                     [&shell](const TicketVerdict& told) { shell.verdict(told); }});
    running = &program;
    // The tray icon or window exists before run() delivers the first panel.
    shell.start();
    // The watcher is optional and stays alive until run() returns.
    const std::unique_ptr<DesktopWatcher> watcher = watch ? watch(shell, session.get()) : nullptr;
    // run() is false when another Pivora took the session's name first.
    return program.run() ? 0 : 1;
}

}  // namespace pivora
