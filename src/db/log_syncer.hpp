// Puts the writer's commits on the disk a moment after they are made, on a thread of its own.
//
// With a write-ahead log a commit is an append to the log; waiting for the disk to confirm it
// (synchronous FULL) cost each commit one flush of the log, some 10 ms on a busy disk, and since
// commits follow one another every desk's check-in queued behind the others' flushes. The writer
// therefore commits without waiting (synchronous NORMAL), and this thread flushes the log right
// after: the commits of the moment go to the disk together, a commit is on the disk within a
// flush or two of being made, and none of the desks waits for it. A power cut can cost only the
// commits of those few milliseconds, never the file's consistency.
//
// The thread also copies the log into the file (a checkpoint) each time it has grown by the
// usual thousand pages, on a connection of its own, where SQLite would otherwise do it inside
// whichever desk's commit came next; and once the desks have been quiet for a moment, so that
// the file alone holds every commit whenever the desks are idle.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "db/database.hpp"

struct sqlite3;

namespace zarvo {

class LogSyncer {
public:
    LogSyncer() = default;
    LogSyncer(const LogSyncer&) = delete;
    LogSyncer& operator=(const LogSyncer&) = delete;
    ~LogSyncer();

    // Starts following the commits of `writer`, a connection on a file that keeps a write-ahead
    // log. The writer must outlive the syncer, or `stop` must come first.
    void start(Database& writer);
    // Flushes what is still unflushed, ends the thread and gives the checkpoints back to the
    // writer. Call before the writer is closed.
    void stop();
    // Waits until every commit made so far is on the disk and, when the log had grown past a
    // checkpoint's worth, copied into the file.
    void flush();
    bool is_running() const;

    // How long the desks stay quiet before the log is copied into the file.
    static constexpr std::chrono::milliseconds quiet_before_checkpoint{1500};

private:
    static int on_commit(void* syncer, sqlite3* db, const char* schema, int log_pages);
    void run();
    bool checkpoint();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::condition_variable caught_up_;
    std::thread thread_;
    sqlite3* writer_ = nullptr;
    std::string log_path_;
    Database checkpointer_;
    int checkpoint_pages_ = 1000;
    std::uint64_t committed_ = 0;
    std::uint64_t synced_ = 0;
    int log_pages_ = 0;        // the log's length at the last commit
    int next_checkpoint_ = 0;  // the length at which the next checkpoint is due
    bool checkpoint_due_ = false;
    bool stopping_ = false;
    bool running_ = false;
    bool whole_log_in_file_ = true;
};

}  // namespace zarvo
