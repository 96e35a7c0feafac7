#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "control/move_verdict.h"
#include "ui/port_notices.h"

namespace pivora {

// Moves chosen from the tray menu whose verdict is still to come, and the
// balloon a verdict calls for: a move that started shows as it goes, one
// that did not is said.
class MenuMoves {
public:
    // The move asked with `ticket`, for the user's port `number` (0: every port).
    void asked(std::uint32_t ticket, int number);
    // The balloon for the move `told` is about; none for one that started,
    // or for a ticket not asked from the menu.
    std::optional<Balloon> told(const TicketVerdict& told);

private:
    // Only a balloon depends on the oldest, should the control never answer.
    static constexpr std::size_t kMaxWaiting = 16;
    struct Move {
        std::uint32_t ticket;
        int number;
    };
    std::vector<Move> moves_;
};

}  // namespace pivora
