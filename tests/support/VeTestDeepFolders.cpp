/*
 * Builds a chain of folders below a base until the whole path reaches a chosen length, possibly
 * beyond PATH_MAX. Each step is created and opened relative to the descriptor of the step before
 * it, and the destructor removes the chain the same relative way. The top folder is recorded at
 * the first step, so the destructor can try removal even when the chain stopped short. Enter walks
 * down with one chdir per name, because no single call would take the whole path.
 */
#include "VeTestDeepFolders.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Removes everything below the folder open as `folder`, one step at a time
// relative to it (nftw cannot reach below PATH_MAX), and closes it.
void RemoveContent(int folder)
{
    // fdopendir takes over the descriptor and closedir closes it; when fdopendir fails, the
    // descriptor is closed here instead.
    DIR* entries = fdopendir(folder);
    if (entries == nullptr) {
        close(folder);
        return;
    }
    while (const dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // With O_NOFOLLOW a symbolic link is not entered: openat fails, and the link is unlinked
        // as a plain entry.
        const int inner = openat(folder, name.c_str(), O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner >= 0) RemoveContent(inner);
        // After each removal the listing restarts, because removing entries during readdir may
        // skip or repeat names. An entry that cannot be removed is passed over.
        if (unlinkat(folder, name.c_str(), inner >= 0 ? AT_REMOVEDIR : 0) == 0) rewinddir(entries);
    }
    closedir(entries);
}
}

VeTestDeepFolders::VeTestDeepFolders(const std::string& base, std::size_t length, mode_t mode, uid_t owner)
    : base_(base), path_(base), top_()
{
    int folder = open(base.c_str(), O_DIRECTORY | O_CLOEXEC);
    while (folder >= 0 && path_.size() < length) {
        const std::size_t left = length - path_.size();
        // Each name is at most 200 bytes, and one byte of the room left goes to its slash. With
        // base "/tmp" (4) and length 410, the steps are 200, 200 and 3 bytes, giving path sizes
        // 205, 406 and 410.
        std::size_t size = std::min<std::size_t>(200, left - 1);
        // With 202 left, 200 would leave 1, which is only room for a slash; 199 is used, then a
        // final 1-byte name.
        if (left - (size + 1) == 1) --size;   // leaves no last step of a slash alone
        const std::string name(size, 'd');
        // Set before the first mkdirat, so the destructor also tries to remove a chain that failed
        // part-way.
        if (top_.empty()) top_ = base + "/" + name;
        const int next = mkdirat(folder, name.c_str(), 0755) == 0
                             ? openat(folder, name.c_str(), O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                             : -1;
        // The parent's descriptor is closed as soon as the child is open, so at most two are held.
        // path_ grows even on a failed step; the loop then ends because folder is -1.
        close(folder);
        folder = next;
        path_ += "/" + name;
    }
    EXPECT_GE(folder, 0) << "the deep folders could not be made";
    if (folder < 0) return;
    // Only the deepest folder gets the owner and mode; a group of -1 leaves the group unchanged.
    EXPECT_EQ(fchown(folder, owner, static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(fchmod(folder, mode), 0);
    close(folder);
}

VeTestDeepFolders::~VeTestDeepFolders()
{
    if (top_.empty()) return;
    // O_NOFOLLOW keeps a link put in place of the top from being entered.
    const int top = open(top_.c_str(), O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (top >= 0) RemoveContent(top);
    rmdir(top_.c_str());
}

int VeTestDeepFolders::Enter() const
{
    if (chdir(base_.c_str()) != 0) return -1;
    // Starts after base_ and its slash, and takes each name up to the next '/' or the end. A
    // failing chdir leaves the working folder wherever the walk had reached.
    for (std::size_t start = base_.size() + 1; start < path_.size();) {
        const std::size_t end = std::min(path_.find('/', start), path_.size());
        if (chdir(path_.substr(start, end - start).c_str()) != 0) return -1;
        start = end + 1;
    }
    return 0;
}
