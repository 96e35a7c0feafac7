/*
 * Maps tray menu choices to what they change: a port's line becomes a Claim or Release command,
 * and a key item becomes the new double-tap key bits.
 */
#include "ui/tray_choices.h"

#include "settings/lock_keys.h"
#include "ui/port_summary.h"
#include "ui/tray_menu_items.h"

namespace pivora {

std::optional<Command> portLineCommand(int trayCommand) {
    for (const int first : {tray::ClaimPort, tray::ReleasePort}) {
        const int port = controlPortOf(trayCommand - first);
        if (port >= 0) return Command{first == tray::ClaimPort ? Command::Claim : Command::Release, port};
    }
    return std::nullopt;
}

std::uint32_t doubleTapKeysAfter(std::uint32_t keys, int trayCommand) {
    switch (trayCommand) {
        case tray::KeyNumLock:
            return keys ^ lock_keys::kNumLock;
        case tray::KeyScrollLock:
            return keys ^ lock_keys::kScrollLock;
        case tray::KeyCapsLock:
            return keys ^ lock_keys::kCapsLock;
        default:
            // KeysOff, like any item that is not a key, clears every key.
            return 0;
    }
}

}  // namespace pivora
