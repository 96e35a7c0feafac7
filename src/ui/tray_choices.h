#pragma once

#include <cstdint>
#include <optional>

#include "control/control_command.h"

namespace pivora {

// What choosing a port's line of the tray menu asks of the control: the
// move the line showed when the menu opened (away for a port that was here,
// back for one that was there), for the control to judge as it is now.
// Nothing for any other item.
std::optional<Command> portLineCommand(int trayCommand);

// The double-tap keys after one of the key submenu's items is chosen: a key
// item turns its key on or off, "Off" turns them all off.
std::uint32_t doubleTapKeysAfter(std::uint32_t keys, int trayCommand);

}  // namespace pivora
