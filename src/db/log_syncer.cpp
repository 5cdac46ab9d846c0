#include "db/log_syncer.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <system_error>

#include "db/query.hpp"

namespace zarvo {

LogSyncer::~LogSyncer() { stop(); }

void LogSyncer::start(Database& writer) {
    if (is_running() || !writer.is_open()) return;
    const std::string file = writer.file_name();
    if (file.empty()) return;
    writer_ = writer.handle();
    log_path_ = file + "-wal";
    checkpoint_pages_ = static_cast<int>(query_i64(writer, "PRAGMA wal_autocheckpoint"));
    next_checkpoint_ = checkpoint_pages_;
    log_pages_ = 0;
    try {
        checkpointer_ = Database(file);
        // A connection finds the log on its first read; until then it has nothing to checkpoint.
        checkpointer_.prepare("SELECT 1 FROM sqlite_schema LIMIT 1").run();
    } catch (const DbError&) {
        checkpointer_ = Database();
        // The writer's commits then take the checkpoints themselves, as SQLite does by default.
    }
    sqlite3_wal_hook(writer_, &LogSyncer::on_commit, this);
    try {
        thread_ = std::thread([this] { run(); });
        std::lock_guard lock(mutex_);
        running_ = true;
    } catch (const std::system_error&) {
        // No thread to flush the log: every commit waits for the disk itself instead.
        sqlite3_wal_autocheckpoint(writer_, checkpoint_pages_);
        writer.exec("PRAGMA synchronous = FULL");
        checkpointer_ = Database();
        writer_ = nullptr;
    }
}

void LogSyncer::stop() {
    {
        std::lock_guard lock(mutex_);
        if (!running_) return;
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
    // The checkpoints go back to the writer's own commits, as long as it stays open.
    sqlite3_wal_autocheckpoint(writer_, checkpoint_pages_);
    checkpointer_ = Database();
    std::lock_guard lock(mutex_);
    writer_ = nullptr;
    committed_ = synced_ = 0;
    checkpoint_due_ = stopping_ = running_ = false;
    whole_log_in_file_ = true;
    caught_up_.notify_all();
}

void LogSyncer::flush() {
    std::unique_lock lock(mutex_);
    const std::uint64_t target = committed_;
    caught_up_.wait(lock, [&] { return !running_ || (synced_ >= target && !checkpoint_due_); });
}

bool LogSyncer::is_running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

// Called by SQLite on the committing thread, after the commit is in the log and the log's lock
// is released; `log_pages` is the length of the log.
int LogSyncer::on_commit(void* syncer, sqlite3* db, const char* schema, int log_pages) {
    auto& self = *static_cast<LogSyncer*>(syncer);
    bool checkpoint_here = false;
    {
        std::lock_guard lock(self.mutex_);
        ++self.committed_;
        self.whole_log_in_file_ = false;
        // A log that reads hold on to cannot start over, and stays long. SQLite would then try a
        // checkpoint after every commit, each one a flush of the whole file; here one is tried
        // each time the log has grown by another checkpoint's worth.
        if (log_pages < self.log_pages_) self.next_checkpoint_ = self.checkpoint_pages_;  // started over
        self.log_pages_ = log_pages;
        if (self.checkpoint_pages_ > 0 && log_pages >= self.next_checkpoint_) {
            self.next_checkpoint_ = log_pages + self.checkpoint_pages_;
            if (self.checkpointer_.is_open()) {
                self.checkpoint_due_ = true;
            } else {
                checkpoint_here = true;
            }
        }
    }
    self.changed_.notify_one();
    if (checkpoint_here) sqlite3_wal_checkpoint(db, schema);
    return SQLITE_OK;
}

// Copies what no read still needs into the file, neither waiting for nor holding up a desk;
// true when the whole log is in the file.
bool LogSyncer::checkpoint() {
    int log_frames = -1, copied_frames = -1;
    const int code = sqlite3_wal_checkpoint_v2(checkpointer_.handle(), "main", SQLITE_CHECKPOINT_PASSIVE, &log_frames,
                                               &copied_frames);
    return code == SQLITE_OK && log_frames == copied_frames;
}

void LogSyncer::run() {
    int log = -1;
    std::unique_lock lock(mutex_);
    const auto work_waiting = [this] { return stopping_ || committed_ != synced_ || checkpoint_due_; };
    for (;;) {
        if (whole_log_in_file_ || !checkpointer_.is_open()) {
            changed_.wait(lock, work_waiting);
        } else if (!changed_.wait_for(lock, quiet_before_checkpoint, work_waiting)) {
            // The desks have gone quiet with commits still only in the log: a copy of the file
            // alone, taken while the program runs or after it was closed without closing its
            // database, would miss them. So the file is brought up to date now.
            const std::uint64_t before = committed_;
            lock.unlock();
            const bool whole = checkpoint();
            lock.lock();
            whole_log_in_file_ = whole && committed_ == before;
            caught_up_.notify_all();
            continue;
        }
        if (committed_ == synced_ && !checkpoint_due_) break;  // stopping, with nothing left
        const std::uint64_t target = committed_;
        const bool checkpoint_now = checkpoint_due_;
        checkpoint_due_ = false;
        const bool unsynced = target != synced_;
        lock.unlock();
        if (unsynced) {
            // The log is opened once: it stays the same file while the writer is open, restarts
            // and trims included. A flush through any descriptor reaches what the writer appended.
            if (log < 0) log = ::open(log_path_.c_str(), O_RDONLY | O_CLOEXEC);
            if (log >= 0) ::fdatasync(log);
        }
        if (checkpoint_now) checkpoint();
        lock.lock();
        synced_ = target;
        caught_up_.notify_all();
    }
    if (log >= 0) ::close(log);
}

}  // namespace zarvo
