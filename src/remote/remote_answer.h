#pragma once

#include <cstddef>
#include <cstdint>

#include "control/control_command.h"
#include "control/move_verdict.h"
#include "remote/remote_request.h"
#include "ui/port_summary.h"

namespace pivora {

// A device name's bytes beyond this are left out of an answer, so that
// every answer fits its message.
constexpr std::size_t kAnswerNameLimit = 1024;

// How long the control has to take a move up before it is answered as not
// made; the command line waits a little longer than this for its answer.
constexpr std::uint32_t kMoveAnswerBoundMs = 8000;

// Status, answered at once from the switch as the window shows it; the
// summary's device names are UTF-8, or meant to be.
RemoteAnswer statusAnswer(const RemoteRequest& request, const SwitchSummary& summary);

// The command a Claim, Release or Toggle asks of the control: the one a
// click on the same arrow, or the double tap, posts.
Command moveCommand(const RemoteRequest& request);

// A move's answer once the control has judged it: exit status 0 and where
// it goes when it started, 4 and why when it was refused. `summary` is the
// switch as the window shows it, for the way a toggle goes.
RemoteAnswer moveAnswer(const RemoteRequest& request, Verdict verdict, const SwitchSummary& summary);

}  // namespace pivora
