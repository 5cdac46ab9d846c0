// The thread that puts the writer's commits on the disk and copies the log into the file.
#include "db/log_syncer.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "db/database.hpp"
#include "db/query.hpp"
#include "support/test_app.hpp"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

class LogSyncerTest : public ::testing::Test {
protected:
    testing::TempDir folder;
    fs::path file = folder.path() / "club.db";
    Database writer = open_writer();
    LogSyncer syncer;

    Database open_writer() {
        Database db(file.string());
        db.exec(
            "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; CREATE TABLE photos (id INTEGER PRIMARY KEY, data "
            "BLOB)");
        return db;
    }

    // About one page a row: `rows` rows make a log of at least as many pages.
    void write_photos(int rows) {
        Transaction transaction(writer);
        Statement insert = writer.prepare("INSERT INTO photos (data) VALUES (zeroblob(3000))");
        for (int i = 0; i < rows; ++i) {
            insert.run();
            insert.reset();
        }
        transaction.commit();
    }

    std::uintmax_t file_pages() { return fs::file_size(file) / 4096; }
};

TEST_F(LogSyncerTest, AGrownLogIsCopiedIntoTheFileByTheSyncerNotByTheCommit) {
    syncer.start(writer);
    ASSERT_TRUE(syncer.is_running());
    const auto before = file_pages();
    // Short of a checkpoint's worth: the rows stay in the log.
    write_photos(100);
    syncer.flush();
    EXPECT_EQ(file_pages(), before);

    write_photos(1200);
    syncer.flush();
    EXPECT_GE(file_pages(), before + 1300);
    EXPECT_EQ(query_i64(writer, "SELECT COUNT(*) FROM photos"), 1300);
}

// The rows in the file itself, read as a copy of it alone would be, without its log.
std::int64_t rows_in_file_alone(const fs::path& file) {
    sqlite3* db = nullptr;
    std::int64_t rows = -1;
    if (sqlite3_open_v2(("file:" + file.string() + "?immutable=1").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt* count = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM photos", -1, &count, nullptr) == SQLITE_OK &&
            sqlite3_step(count) == SQLITE_ROW) {
            rows = sqlite3_column_int64(count, 0);
        }
        sqlite3_finalize(count);
    }
    sqlite3_close(db);
    return rows;
}

TEST_F(LogSyncerTest, OnceTheDesksAreQuietTheFileAloneHoldsEveryCommit) {
    syncer.start(writer);
    write_photos(10);  // far short of a checkpoint's worth
    syncer.flush();
    // Waits for the quiet moment's checkpoint, however slowly the machine gets there (a minute at
    // most, where it takes a second and a half).
    for (int i = 0; i < 600 && rows_in_file_alone(file) != 10; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(rows_in_file_alone(file), 10);
}

TEST_F(LogSyncerTest, StoppedTheWriterTakesItsCheckpointsAgain) {
    syncer.start(writer);
    syncer.stop();
    EXPECT_FALSE(syncer.is_running());
    syncer.flush();  // nothing to wait for
    const auto before = file_pages();
    // With no syncer, the commit that passes a checkpoint's worth copies the log itself.
    write_photos(1200);
    EXPECT_GE(file_pages(), before + 1200);
    // Started again, it follows the writer as before.
    syncer.start(writer);
    write_photos(1200);
    syncer.flush();
    EXPECT_GE(file_pages(), before + 2400);
}

TEST_F(LogSyncerTest, ADatabaseInMemoryHasNoLogToFollow) {
    Database memory(":memory:");
    syncer.start(memory);
    EXPECT_FALSE(syncer.is_running());
}

}  // namespace
}  // namespace zarvo
