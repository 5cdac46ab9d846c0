// A backup copied on a thread of its own beside the desks, which the program's close stops.
//
// At club scale a copy of the file takes some ten seconds. Taken inside the start-up it held
// the window's first page for all of them; on its own thread, reading through a connection of
// its own, it leaves the start and the desks alone.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

struct sqlite3;

namespace zarvo {

class Database;

class BackgroundBackup {
public:
    BackgroundBackup() = default;
    BackgroundBackup(const BackgroundBackup&) = delete;
    BackgroundBackup& operator=(const BackgroundBackup&) = delete;
    ~BackgroundBackup();

    // Runs `work` on a thread of its own; false when no thread can be had, or one runs already,
    // and the caller decides what to do instead.
    bool start(std::function<void(BackgroundBackup&)> work) noexcept;

    // Asks the work to stop, interrupts what runs on the watched connection and waits for the
    // thread to end. A copy cut short fails as any failed copy does. Safe to call again.
    void stop() noexcept;

    bool is_running() const;

    // Lets `stop` interrupt the statements of `db` until `unwatch`; false when the stop has been
    // asked already, and the work should not begin.
    bool watch(const Database& db);
    void unwatch() noexcept;

private:
    void finished() noexcept;

    mutable std::mutex mutex_;
    std::condition_variable done_;
    std::thread thread_;
    sqlite3* watched_ = nullptr;
    bool running_ = false;
    bool stopping_ = false;
};

}  // namespace zarvo
