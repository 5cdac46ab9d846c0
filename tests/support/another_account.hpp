// Files this account may read but not write, made real. Root reads and writes any file, whatever
// its mode, so a test of such a file runs its step in a child process that, under root, gives up
// root for the unprivileged account 65534 ("nobody"); under any other account the child stays
// that account, which the modes of its own files bind.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

namespace zarvo::testing {

// True when this process runs as root, and so the other account is a real second one.
bool running_as_root();

// Makes the calling process (a child just forked) the other account. False when it cannot.
bool become_another_account();

// Runs `step` in a child process and returns what it returned, or, when the child did not end
// well, a text that says so. Whatever the step holds (a lock, a descriptor) goes with the child.
std::string in_child_process(const std::function<std::string()>& step);

// The same, in a child made the other account.
std::string in_another_account(const std::function<std::string()>& step);

// Lets the other account into `folder`: it may look and read there, not write.
void open_to_another_account(const std::filesystem::path& folder);

// Makes `owned` the other account's, as the club's own account owns its folder and file; nothing
// to do when the other account is this one.
void give_to_another_account(const std::filesystem::path& owned);

// Leaves `path` (a file or a folder) readable but not writable by the other account: under root,
// root's own and closed to the others' writing; under another account, without write bits.
void let_another_account_only_read(const std::filesystem::path& path);

}  // namespace zarvo::testing
