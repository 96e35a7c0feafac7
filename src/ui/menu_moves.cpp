/*
 * Pairs moves chosen from the tray menu with the control's later verdicts by ticket. asked records
 * a move, and told removes its match and turns a refusal into a balloon.
 */
#include "ui/menu_moves.h"

#include <algorithm>

namespace pivora {

void MenuMoves::asked(std::uint32_t ticket, int number) {
    // Past 16 waiting moves, the oldest is dropped.
    if (moves_.size() >= kMaxWaiting) moves_.erase(moves_.begin());
    moves_.push_back(Move{ticket, number});
}

std::optional<Balloon> MenuMoves::told(const TicketVerdict& told) {
    const auto move =
        std::find_if(moves_.begin(), moves_.end(), [&told](const Move& asked) { return asked.ticket == told.ticket; });
    if (move == moves_.end()) return std::nullopt;
    const int number = move->number;
    moves_.erase(move);
    if (told.verdict == Verdict::Started) return std::nullopt;
    return refusedMoveBalloon(told.verdict, number);
}

}  // namespace pivora
