// The pool of read-only connections and the statements a connection keeps prepared.
#include "db/reader_pool.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "db/database.hpp"
#include "db/query.hpp"
#include "support/test_app.hpp"

namespace zarvo {
namespace {

using testing::TempDir;

// A file with a write-ahead log and one table of visits, its writer, and a pool on it.
class ReaderPoolTest : public ::testing::Test {
protected:
    TempDir folder;
    std::string file = (folder.path() / "club.db").string();
    Database writer = open_writer();
    ReaderPool pool;

    Database open_writer() {
        Database db(file);
        db.set_busy_timeout(5000);
        db.exec("PRAGMA journal_mode = WAL; CREATE TABLE visits (id INTEGER PRIMARY KEY, member TEXT)");
        db.execute("INSERT INTO visits (member) VALUES ('m-1')");
        return db;
    }

    static std::int64_t visits(const Database& db) { return query_i64(db, "SELECT COUNT(*) FROM visits"); }

    // Statements the connection holds, and how many of them are part-way through their rows.
    static std::pair<int, int> statements(const Database& db) {
        int held = 0, busy = 0;
        for (sqlite3_stmt* s = sqlite3_next_stmt(db.handle(), nullptr); s; s = sqlite3_next_stmt(db.handle(), s)) {
            ++held;
            busy += sqlite3_stmt_busy(s) ? 1 : 0;
        }
        return {held, busy};
    }
};

TEST_F(ReaderPoolTest, NeverLendsOneConnectionToTwoThreadsAtOnce) {
    constexpr std::size_t capacity = 3;
    pool.open(file, capacity, 5000, "");
    std::mutex guard;
    std::set<sqlite3*> lent_now, ever_lent;
    std::atomic<int> shared_connection{0}, over_capacity{0}, refused{0}, wrong_reads{0};

    std::vector<std::thread> desks;
    for (int desk = 0; desk < 8; ++desk) {
        desks.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                auto lease = pool.acquire();
                if (!lease) {
                    ++refused;
                    continue;
                }
                sqlite3* handle = lease->database().handle();
                {
                    std::lock_guard lock(guard);
                    if (!lent_now.insert(handle).second) ++shared_connection;
                    ever_lent.insert(handle);
                    if (lent_now.size() > capacity) ++over_capacity;
                }
                if (visits(lease->database()) != 1) ++wrong_reads;
                std::lock_guard lock(guard);
                lent_now.erase(handle);
            }
        });
    }
    for (std::thread& desk : desks) desk.join();

    EXPECT_EQ(shared_connection, 0);
    EXPECT_EQ(over_capacity, 0);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(wrong_reads, 0);
    EXPECT_LE(ever_lent.size(), capacity);
    EXPECT_EQ(pool.lent(), 0u);
}

TEST_F(ReaderPoolTest, ALeaseKeepsOneViewWhileTheWriterCommitsBesideIt) {
    pool.open(file, 2, 5000, "");
    auto lease = pool.acquire();
    ASSERT_TRUE(lease);
    EXPECT_EQ(visits(lease->database()), 1);  // the view is fixed by this first read

    // The writer is not held up by the open read, and the read does not see the commit.
    writer.execute("INSERT INTO visits (member) VALUES ('m-2')");
    EXPECT_EQ(visits(writer), 2);
    EXPECT_EQ(visits(lease->database()), 1);

    // The next lease sees it; so does the first once renewed.
    auto next = pool.acquire();
    ASSERT_TRUE(next);
    EXPECT_EQ(visits(next->database()), 2);
    EXPECT_TRUE(lease->renew());
    EXPECT_EQ(visits(lease->database()), 2);

    // A connection refuses writes whatever a command asks of it.
    try {
        lease->database().execute("INSERT INTO visits (member) VALUES ('m-3')");
        ADD_FAILURE() << "a pooled connection wrote";
    } catch (const DbError& error) {
        EXPECT_STREQ(error.what(), "attempt to write a readonly database");
    }
}

TEST_F(ReaderPoolTest, RenewingIsRefusedWhileAStatementIsPartWayThroughItsRows) {
    writer.execute("INSERT INTO visits (member) VALUES ('m-2')");
    pool.open(file, 1, 5000, "");
    auto lease = pool.acquire();
    ASSERT_TRUE(lease);
    Statement reading = lease->database().prepare("SELECT member FROM visits ORDER BY id");
    ASSERT_TRUE(reading.step());
    writer.execute("INSERT INTO visits (member) VALUES ('m-3')");
    EXPECT_FALSE(lease->renew());
    // The rows still come from the view the statement started in.
    ASSERT_TRUE(reading.step());
    EXPECT_FALSE(reading.step());
}

TEST_F(ReaderPoolTest, AConnectionGivenBackEndsItsReadAndIsLentAgain) {
    pool.open(file, 1, 5000, "");
    sqlite3* first = nullptr;
    {
        auto lease = pool.acquire();
        ASSERT_TRUE(lease);
        first = lease->database().handle();
        EXPECT_EQ(visits(lease->database()), 1);
        // A statement left part-way is stopped when the lease ends, so its view ends too.
        Statement left = lease->database().prepare("SELECT member FROM visits");
        ASSERT_TRUE(left.step());
        writer.execute("INSERT INTO visits (member) VALUES ('m-2')");
        lease.reset();
    }
    auto again = pool.acquire();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->database().handle(), first);
    EXPECT_EQ(visits(again->database()), 2);
}

TEST_F(ReaderPoolTest, WhenEveryConnectionIsLentTheNextWaitsForOne) {
    pool.open(file, 1, 5000, "");
    auto held = pool.acquire();
    ASSERT_TRUE(held);
    EXPECT_FALSE(pool.try_acquire());

    std::atomic<bool> served{false};
    std::thread desk([&] {
        auto lease = pool.acquire();
        served = lease.has_value();
    });
    // The only connection is out, so the desk cannot have been served yet, however long it tried.
    EXPECT_FALSE(served);
    held.reset();
    desk.join();
    EXPECT_TRUE(served);
}

TEST_F(ReaderPoolTest, ClosingWaitsForTheLentConnectionsThenLeavesTheFileFree) {
    pool.open(file, 2, 5000, "");
    auto held = pool.acquire();
    ASSERT_TRUE(held);
    EXPECT_EQ(visits(held->database()), 1);

    std::atomic<bool> closed{false};
    std::thread closing([&] {
        pool.close();
        closed = true;
    });
    while (pool.is_open()) std::this_thread::yield();
    // Closed to new borrowers at once; the close itself waits for the lease.
    EXPECT_FALSE(pool.acquire());
    EXPECT_FALSE(closed);
    EXPECT_EQ(visits(held->database()), 1);
    held.reset();
    closing.join();
    EXPECT_TRUE(closed);

    // No connection of the pool is left on the file: the writer alone may leave the log.
    writer.set_busy_timeout(0);
    Statement mode = writer.prepare("PRAGMA journal_mode = DELETE");
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.text(0), "delete");
}

TEST_F(ReaderPoolTest, AFileThatCannotBeOpenedLendsNothing) {
    pool.open((folder.path() / "missing" / "club.db").string(), 2, 5000, "");
    EXPECT_FALSE(pool.acquire());
    EXPECT_FALSE(pool.try_acquire());
    EXPECT_EQ(pool.lent(), 0u);
    ReaderPool never_opened;
    EXPECT_FALSE(never_opened.acquire());
}

TEST_F(ReaderPoolTest, EachConnectionRunsTheSetupOnce) {
    pool.open(file, 1, 1234, "PRAGMA cache_size = -4096");
    for (int i = 0; i < 2; ++i) {
        auto lease = pool.acquire();
        ASSERT_TRUE(lease);
        EXPECT_EQ(query_i64(lease->database(), "PRAGMA cache_size"), -4096);
        EXPECT_EQ(query_i64(lease->database(), "PRAGMA busy_timeout"), 1234);
    }
}

// ---- Statements kept prepared ----

// The resident kilobytes of the process's maps of `file`, from /proc/self/smaps.
std::int64_t mapped_kib(const std::string& file) {
    std::ifstream smaps("/proc/self/smaps");
    std::int64_t kib = 0;
    bool of_file = false;
    for (std::string line; std::getline(smaps, line);) {
        const auto dash = line.find('-');
        if (dash != std::string::npos && dash < 17 && line.find(' ') > dash) {
            of_file = line.size() >= file.size() && line.compare(line.size() - file.size(), file.size(), file) == 0;
        } else if (of_file && line.rfind("Rss:", 0) == 0) {
            kib += std::stoll(line.substr(4));
        }
    }
    return kib;
}

TEST_F(ReaderPoolTest, TheMapsOfTheFileGoOnceNoReadIsUnderWay) {
    // Some 4 MB of visits, so that a read maps many pages of the file.
    writer.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000)\n"
                "INSERT INTO visits (member) SELECT printf('member-%090d', i) FROM n");
    writer.exec("PRAGMA wal_checkpoint(TRUNCATE)");  // into the file, where the maps read it
    pool.open(file, 2, 5000, "", 64 << 20);
    {
        auto first = pool.acquire();
        auto second = pool.acquire();
        ASSERT_TRUE(first && second);
        EXPECT_EQ(query_i64(first->database(), "SELECT COUNT(*) FROM visits WHERE member LIKE '%7'"), 4000);
        EXPECT_EQ(query_i64(second->database(), "SELECT COUNT(*) FROM visits WHERE member LIKE '%9'"), 4000);
        EXPECT_GT(mapped_kib(file), 1024);
        // One read still under way keeps the other's map as well: a busy pool is never unmapped.
        first.reset();
        std::this_thread::sleep_for(2 * ReaderPool::quiet_before_unmap);
        EXPECT_GT(mapped_kib(file), 1024);
    }
    // A moment after the last read the maps are gone.
    for (int tries = 0; tries < 600 && mapped_kib(file) > 0; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(mapped_kib(file), 0);
    // Lent again, a connection maps the file afresh and reads it as before.
    auto again = pool.acquire();
    ASSERT_TRUE(again);
    EXPECT_EQ(visits(again->database()), 40001);
}

TEST_F(ReaderPoolTest, AScanReadUnmappedLeavesNoPagesMappedAndTheLimitComesBack) {
    writer.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000)\n"
                "INSERT INTO visits (member) SELECT printf('member-%090d', i) FROM n");
    writer.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    pool.open(file, 1, 5000, "PRAGMA cache_size = -4096", 64 << 20);
    auto lease = pool.acquire();
    ASSERT_TRUE(lease);
    const Database& db = lease->database();
    {
        // The writer maps nothing and keeps its own cache.
        const UnmappedReads unmapped(writer);
        EXPECT_EQ(query_i64(writer, "PRAGMA cache_size"), -2000);
    }
    EXPECT_EQ(query_i64(db, "SELECT COUNT(*) FROM visits WHERE member LIKE '%3'"), 4000);
    EXPECT_GT(mapped_kib(file), 1024);
    {
        const UnmappedReads unmapped(db);
        EXPECT_EQ(mapped_kib(file), 0);
        EXPECT_EQ(db.set_map_limit(-1), 0);
        EXPECT_EQ(query_i64(db, "PRAGMA cache_size"), -256);
        EXPECT_EQ(query_i64(db, "SELECT COUNT(*) FROM visits WHERE member LIKE '%7'"), 4000);
        EXPECT_EQ(mapped_kib(file), 0);
    }
    EXPECT_EQ(db.set_map_limit(-1), 64 << 20);
    EXPECT_EQ(query_i64(db, "PRAGMA cache_size"), -4096);
    EXPECT_EQ(query_i64(db, "SELECT COUNT(*) FROM visits WHERE member LIKE '%9'"), 4000);
    EXPECT_GT(mapped_kib(file), 1024);
}

TEST_F(ReaderPoolTest, ACachedStatementIsPreparedOnceAndComesBackClean) {
    const auto held_statements = [&] { return statements(writer).first; };
    const int before = held_statements();
    {
        Statement first = writer.cached("SELECT ?1 + 1");
        first.bind_all(41);
        ASSERT_TRUE(first.step());
        EXPECT_EQ(first.int64(0), 42);
        // Given back with its row still open.
    }
    EXPECT_EQ(held_statements(), before + 1);
    EXPECT_EQ(statements(writer).second, 0);
    {
        Statement again = writer.cached("SELECT ?1 + 1");
        EXPECT_EQ(held_statements(), before + 1);
        // The old binding is gone: NULL + 1.
        ASSERT_TRUE(again.step());
        EXPECT_TRUE(again.is_null(0));

        // Asked for again while it is out: a statement of its own, finalized after use.
        Statement nested = writer.cached("SELECT ?1 + 1");
        nested.bind_all(1);
        ASSERT_TRUE(nested.step());
        EXPECT_EQ(nested.int64(0), 2);
        EXPECT_EQ(held_statements(), before + 2);
    }
    EXPECT_EQ(held_statements(), before + 1);
}

TEST_F(ReaderPoolTest, ACachedStatementThatFailsToPrepareIsNotKept) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            writer.cached("SELECT note FROM nowhere");
            ADD_FAILURE() << "prepared";
        } catch (const DbError& error) {
            EXPECT_STREQ(error.what(), "no such table: nowhere");
        }
    }
    // Once the table exists the same text prepares.
    writer.exec("CREATE TABLE nowhere (note TEXT)");
    Statement now = writer.cached("SELECT note FROM nowhere");
    EXPECT_FALSE(now.step());
}

}  // namespace
}  // namespace zarvo
