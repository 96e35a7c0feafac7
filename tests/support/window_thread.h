#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace pivora::test {

// The window's thread beside the one that runs the control in virtual time.
// Only one of them runs at a time, the other waiting for its turn, so the
// two share the clock and the switch as a single thread would; but a window
// handler that waits on the control (ControlPort::postAndWait, stop) hands
// the turn back while the command running below it goes on, as the window's
// thread waits while the control's thread works.
class WindowThread {
public:
    WindowThread() = default;
    // Nothing may be waiting for its turn then.
    ~WindowThread();
    WindowThread(const WindowThread&) = delete;
    WindowThread& operator=(const WindowThread&) = delete;

    // Runs `work` on the window's thread, nothing else of it being under way,
    // and returns once `work` has ended or hands the turn back.
    void run(std::function<void()> work);
    // Lets the work that handed the turn back go on; returns once it has
    // ended or hands the turn back again.
    void resume();
    // From inside the work, on the window's thread: hands the turn back and
    // waits for resume().
    void handBack();

    // The window's thread that calls this, or null from any other thread.
    static WindowThread* current();

private:
    void serve();
    // Gives the turn to the window's thread and waits until it is back.
    void passTurn(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable turnChanged_;
    bool windowsTurn_ = false;
    bool closing_ = false;
    std::function<void()> work_;
    std::thread thread_;  // started at the first run()
};

}  // namespace pivora::test
