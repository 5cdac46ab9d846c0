// Where the database lives, and that the club's data is readable by this user only.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/scoped_state.hpp"
#include "support/test_app.hpp"
#include "system/startup.hpp"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

unsigned mode_of(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 0777;
}

// Runs with a working directory and data folder of its own, restored afterwards.
class StartupFolders : public ::testing::Test {
protected:
    void SetUp() override {
        old_cwd_ = fs::current_path();
        fs::create_directories(dir_.path() / "work");
        fs::current_path(dir_.path() / "work");
    }
    void TearDown() override { fs::current_path(old_cwd_); }
    testing::TempDir dir_;
    fs::path old_cwd_;
    testing::ScopedVariable data_home_{"XDG_DATA_HOME", (dir_.path() / "data").string()};
};

TEST_F(StartupFolders, ANewDatabaseGoesIntoAPrivateUserFolder) {
    const fs::path path = choose_database_path();
    const fs::path folder = dir_.path() / "data" / "com.lorvexa.app";
    EXPECT_EQ(path, folder / "zarvo.db");
    EXPECT_EQ(mode_of(folder), 0700u);

    auto state = open_app_state(path);
    ASSERT_TRUE(state.ok()) << state.error();
    EXPECT_EQ(mode_of(path), 0600u);
    // A second start opens the same file.
    EXPECT_EQ(choose_database_path(), path);
}

TEST_F(StartupFolders, AFileInTheWorkingDirectoryWins) {
    { testing::TestApp app(dir_.path() / "work" / "zarvo.db"); }
    EXPECT_EQ(choose_database_path(), fs::canonical(dir_.path() / "work" / "zarvo.db"));
}

TEST_F(StartupFolders, AFolderNamedLikeTheDatabaseFailsTheStart) {
    fs::create_directory(dir_.path() / "work" / "zarvo.db");
    auto state = open_app_state(choose_database_path());
    ASSERT_FALSE(state.ok());
    EXPECT_NE(state.error().find("unable to open database file"), std::string::npos) << state.error();
}

}  // namespace
}  // namespace zarvo
