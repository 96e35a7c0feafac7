/*
 * Makes two threads take turns through one mutex and the windowsTurn_ flag, so only one runs at a
 * time. run and resume set the flag and block until it clears. serve runs the work and clears the
 * flag when it ends, and handBack clears it mid-work and blocks until it is set again. The
 * window's thread starts at the first run and marks itself thread-locally, so current() recognises
 * it.
 */
#include "window_thread.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace pivora::test {

namespace {
// Set only by serve, so it is null on every other thread.
thread_local WindowThread* currentWindowThread = nullptr;
}  // namespace

WindowThread::~WindowThread() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!thread_.joinable()) return;
    // The thread can be joined only when no work is held or suspended; otherwise the process
    // aborts.
    if (work_ == nullptr && !windowsTurn_) {
        closing_ = true;
        windowsTurn_ = true;
        turnChanged_.notify_all();
        lock.unlock();
        thread_.join();
        return;
    }
    // Its handler waits on a control that is gone: nothing can end it.
    std::fputs("WindowThread: a window handler still waits on the control\n", stderr);
    std::abort();
}

WindowThread* WindowThread::current() { return currentWindowThread; }

void WindowThread::run(std::function<void()> work) {
    std::unique_lock<std::mutex> lock(mutex_);
    work_ = std::move(work);
    if (!thread_.joinable()) thread_ = std::thread([this] { serve(); });
    passTurn(lock);
}

void WindowThread::resume() {
    std::unique_lock<std::mutex> lock(mutex_);
    passTurn(lock);
}

void WindowThread::handBack() {
    std::unique_lock<std::mutex> lock(mutex_);
    windowsTurn_ = false;
    turnChanged_.notify_all();
    turnChanged_.wait(lock, [this] { return windowsTurn_; });
}

void WindowThread::passTurn(std::unique_lock<std::mutex>& lock) {
    windowsTurn_ = true;
    turnChanged_.notify_all();
    turnChanged_.wait(lock, [this] { return !windowsTurn_; });
}

void WindowThread::serve() {
    currentWindowThread = this;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        turnChanged_.wait(lock, [this] { return windowsTurn_; });
        if (closing_) return;
        const std::function<void()> work = work_;
        lock.unlock();
        work();
        lock.lock();
        work_ = nullptr;
        windowsTurn_ = false;
        turnChanged_.notify_all();
    }
}

}  // namespace pivora::test
