/*
 * Ties the GTK window, tray icon, notifications, busy notice and X11 double tap to the control.
 * LinuxProgram feeds each new panel to panelChanged, which renders the window, shows the busy
 * notice when its count changes, may raise one notification and refreshes the tray. Tray and
 * menu-button choices both go through choose: port moves become tickets asked of the control and
 * recorded in menuMoves_, whose later verdicts may raise a balloon, and other choices flip a
 * setting and write it back. Settings are read afresh on each use rather than cached here.
 */
#include "app/gtk/desktop_shell.h"

#include <utility>

#include "app/gtk/tray_host.h"
#include "platform/linux/gio_handles.h"
#include "ui/port_summary.h"
#include "ui/texts.h"
#include "ui/tray_choices.h"

namespace pivora {

namespace {

// Device names come from sysfs and udev as UTF-8; anything else is mended
// rather than dropped.
std::u16string widenUtf8(const std::string& text) {
    // Invalid UTF-8 sequences are replaced rather than rejected, so the conversion below only
    // fails on allocation.
    const GCharHandle valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
    glong units = 0;
    // `units` receives the count of UTF-16 units written, so the string is built without scanning
    // for a terminator.
    const std::unique_ptr<gunichar2, GFreeRelease> wide(g_utf8_to_utf16(valid.get(), -1, nullptr, &units, nullptr));
    if (!wide) return {};
    // gunichar2 and char16_t are both 16-bit code units, so the buffer is reinterpreted as is.
    return std::u16string(reinterpret_cast<const char16_t*>(wide.get()), static_cast<std::size_t>(units));
}

}  // namespace

// Members initialise in declaration order: busyNotice_ needs window_'s GTK window, and notifier_
// gets a session that may be null. Each menu-button click builds a fresh menu from menuItems();
// resetting buttonMenu_ frees the previous one.
DesktopShell::DesktopShell(Parts parts)
    : parts_(std::move(parts)),
      window_(nullptr, PanelWindow::Actions{[this](const Command& command) { parts_.control.post(command); },
                                            [this](GtkWidget* anchor) {
                                                buttonMenu_.reset(buildGtkMenu(
                                                    menuItems(), [this](int command) { choose(command); }));
                                                gtk_menu_popup_at_widget(GTK_MENU(buttonMenu_.get()), anchor,
                                                                         GDK_GRAVITY_SOUTH_WEST,
                                                                         GDK_GRAVITY_NORTH_WEST, nullptr);
                                            }}),
      busyNotice_(window_.window()),
      notifier_(parts_.session) {}

DesktopShell::~DesktopShell() = default;

void DesktopShell::start() {
    // With no session bus, or no tray host on it, the icon would go unseen.
    if (parts_.session != nullptr && trayHostPresent(parts_.session)) {
        tray_ = std::make_unique<TrayIcon>([this] { return menuItems(); }, [this](int command) { choose(command); });
    } else {
        // No panel would show the icon: the window stands in for it, its
        // menu button giving what the tray menu gives.
        window_.showMenuButton(true);
        window_.present();
    }
    // Armed after the tray or window exists, so the menu's double-tap state reflects whether the
    // watch started.
    armDoubleTap();
}

void DesktopShell::panelChanged(const PanelState& panel) {
    window_.render(panel);
    // Shown only when the count changes; it starts at 0, so a panel with no busy notices shows
    // nothing.
    if (panel.busyNotices != busyNoticesShown_) {
        busyNoticesShown_ = panel.busyNotices;
        busyNotice_.show();
    }
    if (const std::optional<Balloon> balloon = notices_.next(panel)) notify(*balloon);
    // The tray menu is rebuilt from the control's current panel.
    if (tray_) tray_->refresh();
}

void DesktopShell::verdict(const TicketVerdict& told) {
    if (const std::optional<Balloon> balloon = menuMoves_.told(told)) notify(*balloon);
}

void DesktopShell::notify(const Balloon& balloon) {
    // Port news obeys the notifications setting; warn() goes straight to the notifier.
    if (parts_.settings.read().notifications) notifier_.show(balloon);
}

// The ticket from ask() is kept with the user's port number so verdict() can match it and name the
// port.
void DesktopShell::askFromMenu(const Command& move, int number) {
    // Made whenever the control gets to it, as a click on an arrow is.
    menuMoves_.asked(parts_.control.ask(move, 0), number);
}

bool DesktopShell::show() {
    window_.present();
    // Always true: the shell always has a window to bring up.
    return true;
}

void DesktopShell::warn(const std::string& text) { notifier_.show(Balloon{Balloon::Warning, "Pivora", text}); }

// The autostart state, settings and log status are all read on each call, so each opening of the
// menu shows them as they are now.
std::vector<TrayMenuItem> DesktopShell::menuItems() const {
    const DesktopChoices stored = parts_.settings.read();
    TrayMenuChoices choices;
    choices.startWithWindows = parts_.autostart.enabled();
    choices.doubleTapKeys = stored.doubleTapKeys;
    // Also true on Wayland, where the watch is never made.
    choices.doubleTapUnavailable = !doubleTapWatched_;
    choices.notifications = stored.notifications;
    choices.hasLog = true;
    const LogState log = parts_.log.status().state;
    choices.logging = log == LogState::On;
    choices.logFailed = log == LogState::Failed;
    // The menu is built from the panel as it is now.
    return trayMenuItems(summarize(parts_.control.panel()), choices, widenUtf8, kLinuxMenuWording);
}

void DesktopShell::choose(int command) {
    // Port-line commands are recognised first; everything else is a fixed tray command.
    if (const std::optional<Command> move = portLineCommand(command)) {
        askFromMenu(*move, userNumberOf(move->value));
        return;
    }
    // A copy of the settings is changed and written back whole by each case that alters one.
    DesktopChoices stored = parts_.settings.read();
    switch (command) {
        case tray::MoveAll:
            askFromMenu(Command{Command::ToggleAll}, 0);
            break;
        case tray::StartWithWindows:
            parts_.autostart.set(!parts_.autostart.enabled());
            break;
        case tray::Notifications:
            stored.notifications = !stored.notifications;
            parts_.settings.write(stored);
            break;
        case tray::Log:
            // A log that failed is tried afresh; one that is on goes off.
            stored.log = parts_.log.status().state != LogState::On;
            parts_.log.setEnabled(stored.log);
            parts_.settings.write(stored);
            break;
        case tray::KeyNumLock:
        case tray::KeyScrollLock:
        case tray::KeyCapsLock:
        case tray::KeysOff:
            // The new key set is stored, then the watch is re-armed with it.
            stored.doubleTapKeys = doubleTapKeysAfter(stored.doubleTapKeys, command);
            parts_.settings.write(stored);
            armDoubleTap();
            break;
        case tray::Open:
            window_.present();
            break;
        case tray::About:
            showAbout();
            break;
        case tray::Exit:
            // Returns without refreshing the tray, as the loop is ending.
            parts_.quit();
            return;
        // Unknown commands are ignored.
        default:
            return;
    }
    // The check items show what was just chosen.
    if (tray_) tray_->refresh();
}

void DesktopShell::armDoubleTap() {
    // Wayland gives no program the keys typed into another's window.
    if (parts_.display != DisplayServer::X11) return;
    // The watch is made and started only once; if it failed to start, it is neither retried nor
    // armed.
    if (!doubleTap_) {
        doubleTap_ = std::make_unique<LockKeyWatch>([this] { parts_.control.post(Command{Command::ToggleAll}); });
        doubleTapWatched_ = doubleTap_->start(nullptr);
    }
    if (doubleTapWatched_) doubleTap_->arm(parts_.settings.read().doubleTapKeys);
}

void DesktopShell::showAbout() {
    // Parented on the window; the property list ends with the terminating nullptr.
    gtk_show_about_dialog(window_.window(), "program-name", "Pivora", "version", text::kSoftwareVersion, "copyright",
                          text::kAboutNotice, "comments", "Moves the ports of a two-host USB sharing switch.",
                          "logo-icon-name", "pivora", nullptr);
}

}  // namespace pivora
