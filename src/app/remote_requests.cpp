#include <algorithm>
#include <vector>

#include "app/switch_dialog.h"
#include "remote/remote_answer.h"
#include "remote/remote_wire.h"
#include "remote/utf8_text.h"
#include "ui/port_summary.h"

namespace pivora {

namespace {
// Command lines waiting for the control's verdict; each waits only a few
// seconds, so only a flood of requests meets this.
constexpr std::size_t kMaxCommandLinesWaiting = 16;
}  // namespace

bool SwitchDialog::onRemoteRequest(std::uintptr_t tag, const void* data, std::size_t size) {
    // Only the running copy takes commands; a copy on its way out has none.
    if (liveInstance != 1) return false;
    const std::optional<WireRequest> wire = decodeRequest(tag, data, size);
    if (!wire || wire->answerTo == window || windows_.isWindow(wire->answerTo) == 0) return false;

    const RemoteRequest& request = wire->request;
    if (request.verb == RemoteRequest::Status) {
        SwitchSummary summary = summarize(control_.panel());
        for (PortSummary& port : summary.ports) port.device = utf8FromWindowText(port.device);
        answerCommandLine(wire->answerTo, statusAnswer(request, summary));
        return true;
    }
    if (commandLineMoves_.size() >= kMaxCommandLinesWaiting) {
        // Never asked of the control, so certainly not made.
        answerCommandLine(wire->answerTo, moveAnswer(request, Verdict::TooLate, SwitchSummary{}));
        return true;
    }
    // The control judges the move as it takes it up; the answer goes out then.
    const std::uint32_t ticket = control_.ask(moveCommand(request), kMoveAnswerBoundMs);
    commandLineMoves_.push_back(CommandLineMove{ticket, wire->answerTo, request});
    return true;
}

void SwitchDialog::tellVerdicts() {
    for (const TicketVerdict& told : control_.takeVerdicts()) {
        const auto asked = std::find_if(commandLineMoves_.begin(), commandLineMoves_.end(),
                                        [&told](const CommandLineMove& move) { return move.ticket == told.ticket; });
        if (asked != commandLineMoves_.end()) {
            const CommandLineMove move = *asked;
            commandLineMoves_.erase(asked);
            answerCommandLine(move.answerTo, moveAnswer(move.request, told.verdict, summarize(control_.panel())));
            continue;
        }
        if (const std::optional<Balloon> balloon = trayMoves_.told(told)) showBalloon(*balloon);
    }
}

void SwitchDialog::answerCommandLine(OsHandle answerTo, const RemoteAnswer& answer) {
    const std::vector<std::uint8_t> bytes = encodeAnswer(answer);
    windows_.sendCopyData(answerTo, window, remote_wire::kAnswerTag, bytes.data(),
                          static_cast<std::uint32_t>(bytes.size()), kAnswerWaitMs);
}

std::string SwitchDialog::utf8FromWindowText(const std::string& text) {
    if (text.empty()) return text;
    // An answer shows no more of a name than this anyway.
    const int length = static_cast<int>(std::min(text.size(), kAnswerNameLimit));
    const int units = windows_.ansiToUtf16(text.data(), length, nullptr, 0);
    std::u16string wide(static_cast<std::size_t>(units > 0 ? units : 0), u'\0');
    if (units <= 0 || windows_.ansiToUtf16(text.data(), length, wide.data(), units) != units) {
        // Left as it is: what is not UTF-8 in it is shown as U+FFFD.
        return text.substr(0, static_cast<std::size_t>(length));
    }
    return utf8FromUtf16(wide.data(), wide.size());
}

}  // namespace pivora
