#include "system/background_backup.hpp"

#include <sqlite3.h>

#include <chrono>
#include <system_error>

#include "db/database.hpp"

namespace zarvo {

BackgroundBackup::~BackgroundBackup() { stop(); }

bool BackgroundBackup::start(std::function<void(BackgroundBackup&)> work) noexcept {
    std::lock_guard lock(mutex_);
    if (running_ || thread_.joinable()) return false;
    try {
        thread_ = std::thread([this, work = std::move(work)] {
            try {
                work(*this);
            } catch (...) {
                // A backup never ends the program; the next start tries again.
            }
            finished();
        });
    } catch (const std::system_error&) {
        return false;
    }
    running_ = true;
    stopping_ = false;
    return true;
}

void BackgroundBackup::finished() noexcept {
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        watched_ = nullptr;
    }
    done_.notify_all();
}

void BackgroundBackup::stop() noexcept {
    std::unique_lock lock(mutex_);
    if (!thread_.joinable()) return;
    stopping_ = true;
    // An interrupt reaches only a statement already running: one asked for a moment before the
    // copy's statement starts is forgotten by SQLite, so it is asked again until the work ends.
    while (running_) {
        if (watched_) sqlite3_interrupt(watched_);
        done_.wait_for(lock, std::chrono::milliseconds(50));
    }
    std::thread ending = std::move(thread_);
    lock.unlock();
    ending.join();
}

bool BackgroundBackup::is_running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

bool BackgroundBackup::watch(const Database& db) {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    watched_ = db.handle();
    return true;
}

void BackgroundBackup::unwatch() noexcept {
    // Taken before the connection closes: `stop` never interrupts a closed connection.
    std::lock_guard lock(mutex_);
    watched_ = nullptr;
}

}  // namespace zarvo
