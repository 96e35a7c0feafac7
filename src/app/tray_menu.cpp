/*
 * Runs the tray icon's side of the main window. A double click brings the window back. A right
 * click builds a menu from the current panel and the user's choices, shows it at the cursor, and
 * acts on the command chosen. Port lines and the move of all ports are asked of the control and
 * recorded in trayMoves_, so their verdicts can be told later. The other commands switch stored
 * settings, replace the keyboard hook, switch the log, or post WM_CLOSE.
 */
#include <algorithm>
#include <array>

#include "app/switch_dialog.h"
#include "ui/port_summary.h"
#include "ui/texts.h"
#include "ui/tray_choices.h"

namespace pivora {

namespace {
// Device names are short; a longer one is cut.
constexpr int kWideNameSize = 256;
}  // namespace

void SwitchDialog::showMainWindow() {
    windows_.showWindow(window, win::kSwShowNormal);
    windows_.setForegroundWindow(window);
}

void SwitchDialog::onTrayNotify(std::intptr_t mouseMessage) {
    if (mouseMessage == win::kWmLButtonDblClk) {
        showMainWindow();
        return;
    }
    if (mouseMessage != win::kWmRButtonDown) return;

    TrayMenuChoices choices;
    choices.startWithWindows = startWithWindows_.enabled();
    choices.doubleTapKeys = settings_.doubleTapKeys();
    choices.notifications = settings_.notifications();
    choices.hasLog = log_ != nullptr;
    if (log_ != nullptr) {
        const LogState state = log_->status().state;
        choices.logging = state == LogState::On;
        choices.logFailed = state == LogState::Failed;
    }
    // Converts at most kWideNameSize bytes into a buffer of as many UTF-16 units, so a 300-byte
    // name is cut to its first 256 bytes. A failed conversion (units 0 or less) gives an empty
    // name, not an error.
    const auto widen = [this](const std::string& text) {
        std::array<char16_t, kWideNameSize> wide{};
        const int length = static_cast<int>(std::min(text.size(), wide.size()));
        const int units = windows_.ansiToUtf16(text.data(), length, wide.data(), static_cast<int>(wide.size()));
        return std::u16string(wide.data(), static_cast<std::size_t>(units > 0 ? units : 0));
    };
    // The menu is built from the panel as it is now, and holds still while open.
    const std::vector<TrayMenuItem> items = trayMenuItems(summarize(control_.panel()), choices, widen);

    OsHandle menu = windows_.createPopupMenu();
    if (menu == nullptr) return;
    appendMenuItems(menu, items);
    // In front, so that the menu closes when the user clicks elsewhere.
    windows_.setForegroundWindow(window);
    int x = 0;
    int y = 0;
    windows_.getCursorPos(&x, &y);
    // The return-command flag hands the choice back here, 0 when the menu is dismissed, instead of
    // as a WM_COMMAND to the window.
    const int command = windows_.trackPopupMenu(menu, win::kTpmReturnCmdNoNotify, x, y, window);
    // Its submenus go with it.
    windows_.destroyMenu(menu);
    onTrayCommand(command);
}

// Builds the menu depth first, recursing into submenus. A submenu that cannot be created is
// dropped with all its items, while the rest of the menu is still built.
void SwitchDialog::appendMenuItems(OsHandle menu, const std::vector<TrayMenuItem>& items) {
    for (const TrayMenuItem& item : items) {
        if (item.kind == TrayMenuItem::Separator) {
            windows_.appendMenu(menu, win::kMfSeparator, 0, nullptr);
        } else if (item.kind == TrayMenuItem::Submenu) {
            OsHandle submenu = windows_.createPopupMenu();
            if (submenu == nullptr) continue;
            appendMenuItems(submenu, item.items);
            windows_.appendMenu(menu, win::kMfPopup, reinterpret_cast<std::uintptr_t>(submenu), item.text.c_str());
        } else {
            const std::uint32_t flags =
                win::kMfString | (item.checked ? win::kMfChecked : 0) | (item.enabled ? 0 : win::kMfGrayed);
            windows_.appendMenu(menu, flags, static_cast<std::uintptr_t>(item.id), item.text.c_str());
        }
    }
}

// Port lines are tried first, so an id that portLineCommand maps is never read as one of the fixed
// tray commands below.
void SwitchDialog::onTrayCommand(int command) {
    if (const std::optional<Command> move = portLineCommand(command)) {
        askFromTray(*move, userNumberOf(move->value));
        return;
    }
    switch (command) {
        case tray::MoveAll:
            askFromTray(Command{Command::ToggleAll}, 0);
            break;
        case tray::StartWithWindows:
            // Each of these items flips the stored value it shows, so choosing it again undoes it.
            startWithWindows_.set(!startWithWindows_.enabled());
            break;
        case tray::Notifications:
            settings_.setNotifications(!settings_.notifications());
            break;
        case tray::Log:
            switchLog();
            break;
        case tray::KeyNumLock:
        case tray::KeyScrollLock:
        case tray::KeyCapsLock:
        case tray::KeysOff:
            chooseDoubleTapKeys(command);
            break;
        case tray::Open:
            showMainWindow();
            break;
        case tray::About:
            showAboutBox();
            break;
        // Posted, not handled here, so the close runs after this menu call has returned.
        case tray::Exit:
            windows_.postMessage(window, win::kWmClose, 0, 0);
            break;
        default:
            break;
    }
}

void SwitchDialog::askFromTray(const Command& move, int number) {
    // Made whenever the control gets to it, as a click on an arrow is.
    trayMoves_.asked(control_.ask(move, 0), number);
}

// doubleTapKeysAfter folds the chosen item into the current keys. The value read back from
// settings_ is what the new hook watches.
void SwitchDialog::chooseDoubleTapKeys(int command) {
    settings_.setDoubleTapKeys(doubleTapKeysAfter(settings_.doubleTapKeys(), command));
    const std::uint32_t keys = settings_.doubleTapKeys();
    // The hook watches the keys it was given: a new one for new keys.
    if (keyboardHook != nullptr) {
        windows_.removeKeyboardHook(keyboardHook);
        keyboardHook = nullptr;
    }
    // When no keys are left, no hook is installed, just as at startup.
    if (keys != 0) keyboardHook = windows_.installKeyboardHook(window, keys);
}

// Only records the log here. startLiveInstance later switches it on when startOn or the stored
// setting asks for it.
void SwitchDialog::useLog(DiagnosticLog& log, bool startOn) {
    log_ = &log;
    logFromStart_ = startOn;
}

void SwitchDialog::switchLog() {
    if (log_ == nullptr) return;
    // A log that failed is tried afresh; one that is on goes off. The choice
    // is kept for the next start.
    const bool on = log_->status().state != LogState::On;
    log_->setEnabled(on);
    settings_.setLogging(on);
}

void SwitchDialog::showAboutBox() { windows_.runAboutBox(window); }

// A copy on its way out never added its icon, so it adds none now.
void SwitchDialog::onTaskbarCreated() {
    if (liveInstance == 1) windows_.addTrayIcon(trayIcon);
}

}  // namespace pivora
