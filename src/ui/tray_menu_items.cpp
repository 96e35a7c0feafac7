/*
 * Builds the tray menu as plain TrayMenuItem records from a switch summary and the user's choices,
 * for each platform's code to show. A port line carries the move it stands for in its id, and it
 * is disabled while the port is moving. Device names are widened by the caller's function, and
 * their ampersands are doubled so they show as written.
 */
#include "ui/tray_menu_items.h"

#include "settings/user_settings.h"
#include "ui/texts.h"

namespace pivora {

namespace {

TrayMenuItem command(int id, const char16_t* text, bool enabled = true, bool checked = false) {
    TrayMenuItem item;
    item.id = id;
    item.text = text;
    item.enabled = enabled;
    item.checked = checked;
    return item;
}

TrayMenuItem separator() {
    TrayMenuItem item;
    item.kind = TrayMenuItem::Separator;
    return item;
}

// A menu shows "&" as the mark of the next letter's shortcut.
std::u16string literal(const std::u16string& text) {
    std::u16string escaped;
    for (char16_t c : text) {
        // Doubled, an ampersand shows as itself: "A&B" becomes "A&&B".
        if (c == u'&') escaped += u'&';
        escaped += c;
    }
    return escaped;
}

// For port 2 holding a device that is here, the label reads "Port &2 · name · here". Adding the
// number to u'0' gives a single digit only for numbers up to 9.
std::u16string portLabel(const PortSummary& port, const std::function<std::u16string(const std::string&)>& widen) {
    // Its digit chooses it from the keyboard.
    std::u16string label = u"Port &" + std::u16string(1, static_cast<char16_t>(u'0' + port.number));
    if (!port.device.empty()) label += u" \u00B7 " + literal(widen(port.device));
    label += port.here ? u" \u00B7 here" : u" \u00B7 on the other computer";
    return label;
}

TrayMenuItem doubleTapKeys(const TrayMenuChoices& choices) {
    TrayMenuItem submenu;
    submenu.kind = TrayMenuItem::Submenu;
    submenu.text = text::kMenuDoubleTap;
    if (choices.doubleTapUnavailable) {
        // With no keys to watch, the submenu holds one disabled line with the Dismissed id.
        submenu.items = {command(tray::Dismissed, text::kMenuDoubleTapUnavailable, false)};
        return submenu;
    }
    // Each key is checked when its lock_keys bit is set, and Off only when no bit is set.
    const std::uint32_t keys = choices.doubleTapKeys;
    submenu.items = {
        command(tray::KeyNumLock, u"&NumLock", true, (keys & lock_keys::kNumLock) != 0),
        command(tray::KeyScrollLock, u"&ScrollLock", true, (keys & lock_keys::kScrollLock) != 0),
        command(tray::KeyCapsLock, u"&CapsLock", true, (keys & lock_keys::kCapsLock) != 0),
        separator(),
        command(tray::KeysOff, u"O&ff", true, keys == 0),
    };
    return submenu;
}

}  // namespace

std::vector<TrayMenuItem> trayMenuItems(const SwitchSummary& summary, const TrayMenuChoices& choices,
                                        const std::function<std::u16string(const std::string&)>& widen,
                                        const TrayMenuWording& wording) {
    std::vector<TrayMenuItem> items;
    // A port that is here gets ReleasePort plus its number, and one on the other computer gets
    // ClaimPort plus it; port 3 here gives 43. The label is a temporary whose text command copies
    // before the statement ends.
    if (summary.connected) {
        // A port on its way cannot be sent back before it arrives.
        for (const PortSummary& port : summary.ports)
            items.push_back(command((port.here ? tray::ReleasePort : tray::ClaimPort) + port.number,
                                    portLabel(port, widen).c_str(), !port.pending));
    } else {
        // Without a switch, a single disabled line replaces the port lines, and Move all ports
        // below it is disabled too.
        items.push_back(command(tray::Dismissed, text::kMenuNoSwitch, false));
    }
    items.push_back(command(tray::MoveAll, text::kMenuMoveAll, summary.connected));
    items.push_back(separator());
    items.push_back(command(tray::StartWithWindows, wording.startAtSignIn, true, choices.startWithWindows));
    items.push_back(doubleTapKeys(choices));
    items.push_back(command(tray::Notifications, text::kMenuNotifications, true, choices.notifications));
    if (choices.hasLog)
        items.push_back(command(tray::Log, choices.logFailed ? text::kMenuLogFailed : text::kMenuLog, true,
                                choices.logging));
    items.push_back(separator());
    items.push_back(command(tray::Open, text::kMenuOpen));
    items.push_back(command(tray::About, text::kMenuAbout));
    items.push_back(separator());
    items.push_back(command(tray::Exit, wording.quit));
    return items;
}

}  // namespace pivora
