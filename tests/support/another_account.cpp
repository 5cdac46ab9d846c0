/*
 * Runs a test's step in a forked child, which under root first drops to an unprivileged account,
 * and brings the step's text back through a pipe. The file helpers prepare owners and modes for
 * that account, so they belong in the parent, before the step runs.
 */
#include "support/another_account.hpp"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace zarvo::testing {

namespace {

constexpr uid_t unprivileged_user = 65534;
constexpr gid_t unprivileged_group = 65534;

}  // namespace

bool running_as_root() { return ::geteuid() == 0; }

bool become_another_account() {
    if (!running_as_root()) return true;
    // The user id goes last, since without root the process could no longer change its groups.
    // Setting the saved ids as well leaves no way back to root.
    return ::setgroups(0, nullptr) == 0 &&
           ::setresgid(unprivileged_group, unprivileged_group, unprivileged_group) == 0 &&
           ::setresuid(unprivileged_user, unprivileged_user, unprivileged_user) == 0;
}

std::string in_child_process(const std::function<std::string()>& step) {
    int ends[2];
    if (::pipe(ends) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        ::close(ends[0]);
        const std::string said = step();
        // A write may take fewer bytes than asked, so the loop carries on from where it stopped.
        for (std::size_t written = 0; written < said.size();) {
            const ssize_t n = ::write(ends[1], said.data() + written, said.size() - written);
            if (n <= 0) ::_exit(1);
            written += static_cast<std::size_t>(n);
        }
        // Nothing of the test's own process (its exit handlers, its sanitizer's leak report) runs here.
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string said;
    char buffer[4096];
    // Reading ends when no write end is open, hence the close above. It comes before waitpid
    // because a child with more text than the pipe holds would otherwise block while the parent
    // waits for it.
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child did not end well (status " + std::to_string(status) + ")";
    return said;
}

std::string in_another_account(const std::function<std::string()>& step) {
    return in_child_process([&] { return become_another_account() ? step() : "the child could not leave root"; });
}

void open_to_another_account(const std::filesystem::path& folder) { ::chmod(folder.c_str(), 0755); }

void give_to_another_account(const std::filesystem::path& owned) {
    if (running_as_root() && ::chown(owned.c_str(), unprivileged_user, unprivileged_group) != 0) {
        throw std::runtime_error("cannot give " + owned.string() + " to the other account");
    }
}

void let_another_account_only_read(const std::filesystem::path& path) {
    using std::filesystem::perms;
    // Under root the file's owner is root, so its own write bit can stay: 0644 remains 0644.
    // Otherwise the child is the owner, and 0644 must become 0444.
    const perms writing = running_as_root() ? perms::group_write | perms::others_write : perms::owner_write | perms::group_write | perms::others_write;
    std::filesystem::permissions(path, writing, std::filesystem::perm_options::remove);
}

}  // namespace zarvo::testing
