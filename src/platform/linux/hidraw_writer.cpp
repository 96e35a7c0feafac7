/*
 * Bounds a hidraw write's wait by running write(2) on a thread of its own and waiting for its
 * outcome only up to a limit. The writer and the thread each hold a shared_ptr to one Shared
 * record, whose mutex guards the hand-over. write() fills the buffer and asks; the thread runs the
 * call unlocked and posts Done with its result and errno; write() then returns the state to Idle.
 */
#include "platform/linux/hidraw_writer.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <utility>

#include "controller/report_channel.h"

namespace pivora {

namespace {
constexpr std::size_t kLongestWrite = ReportChannel::kMaxReportLength;
}  // namespace

struct HidrawWriter::Shared {
    // A Done left by a timed-out write is not reset until the next write, which accepts it as
    // free.
    enum class State { Idle, Asked, Writing, Done };

    explicit Shared(link::PosixFd fd) : node(std::move(fd)) {}

    link::PosixFd node;
    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Idle;
    bool stopping = false;
    std::array<std::uint8_t, kLongestWrite> bytes{};
    std::size_t length = 0;
    ssize_t result = 0;
    int error = 0;
};

HidrawWriter::HidrawWriter(link::PosixFd node)
    : shared_(std::make_shared<Shared>(std::move(node))),
      // The thread keeps its own share: it may outlive this writer.
      thread_([shared = shared_] { run(shared); }) {}

HidrawWriter::~HidrawWriter() {
    bool writing = false;
    {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->stopping = true;
        // Only a thread inside write(2) is detached; one that is waiting, or merely Asked, sees
        // stopping and returns, dropping any request it has not yet taken.
        writing = shared_->state == Shared::State::Writing;
    }
    shared_->changed.notify_all();
    // Waiting for a write the kernel holds is what this class exists to avoid.
    if (writing)
        thread_.detach();
    else
        thread_.join();
}

void HidrawWriter::run(const std::shared_ptr<Shared>& shared) {
    std::unique_lock<std::mutex> lock(shared->mutex);
    for (;;) {
        shared->changed.wait(lock, [&] { return shared->stopping || shared->state == Shared::State::Asked; });
        if (shared->stopping) return;
        shared->state = Shared::State::Writing;
        // The bytes are copied so the write can run with the mutex released, which leaves write()
        // and the destructor free to lock meanwhile.
        std::array<std::uint8_t, kLongestWrite> bytes = shared->bytes;
        const std::size_t length = shared->length;
        lock.unlock();
        const ssize_t result = ::write(shared->node.get(), bytes.data(), length);
        // errno is read at once, before locking could change it.
        const int error = errno;
        lock.lock();
        shared->result = result;
        shared->error = error;
        shared->state = Shared::State::Done;
        shared->changed.notify_all();
    }
}

ssize_t HidrawWriter::write(const std::uint8_t* bytes, std::size_t length, std::uint32_t limitMs) {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    if (shared_->state == Shared::State::Asked || shared_->state == Shared::State::Writing) {
        errno = EBUSY;
        return -1;
    }
    // A write given up on earlier has ended: its outcome was told already.
    length = std::min(length, kLongestWrite);
    std::memcpy(shared_->bytes.data(), bytes, length);
    shared_->length = length;
    shared_->state = Shared::State::Asked;
    shared_->changed.notify_all();
    // On timeout the state stays Asked or Writing, so later calls fail with EBUSY until the thread
    // posts Done.
    if (!shared_->changed.wait_for(lock, std::chrono::milliseconds(limitMs),
                                   [&] { return shared_->state == Shared::State::Done; })) {
        errno = ETIMEDOUT;
        return -1;
    }
    shared_->state = Shared::State::Idle;
    errno = shared_->error;
    return shared_->result;
}

}  // namespace pivora
