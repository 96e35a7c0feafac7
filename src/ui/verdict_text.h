#pragma once

#include <string>

#include "control/move_verdict.h"

namespace pivora {

// Why the control did not make a move the user asked for, in one sentence:
// for the user's port `number` (1 to 4), or for every port (a toggle) when
// `number` is 0. Empty for a move that started.
std::string refusalText(Verdict verdict, int number);

}  // namespace pivora
