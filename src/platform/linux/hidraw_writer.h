#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

#include "link/posix_fd.h"

namespace pivora {

// Writes reports to a hidraw node from a thread of its own, so that the
// control waits no longer than it means to. usbhid's write() waits for the
// device to take the report (up to its own 5 s timeout) whatever O_NONBLOCK
// says, and hidraw's poll() always calls the node writable: neither can bound
// the wait, only not being the one who waits.
class HidrawWriter {
public:
    // Owns `node`, a descriptor of its own for the node (a dup: a write left
    // under way keeps it open, and no later open can reuse its number).
    explicit HidrawWriter(link::PosixFd node);
    // A write still under way is left to end on its own; the node's
    // descriptor is closed when it does.
    ~HidrawWriter();
    HidrawWriter(const HidrawWriter&) = delete;
    HidrawWriter& operator=(const HidrawWriter&) = delete;

    // write(2) on the node, waited for at most `limitMs`. One that does not
    // return by then fails with ETIMEDOUT and goes on; until it returns,
    // every write fails at once with EBUSY, as one cannot queue behind it.
    ssize_t write(const std::uint8_t* bytes, std::size_t length, std::uint32_t limitMs);

private:
    struct Shared;
    static void run(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace pivora
