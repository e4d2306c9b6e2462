// Folders whose path is longer than a path may be (PATH_MAX): made and removed
// one step at a time relative to the last, as no call takes them by name.
#ifndef VETESTDEEPFOLDERS_H
#define VETESTDEEPFOLDERS_H

#include <string>
#include <sys/types.h>

// Folders of a path `length` bytes long below `base`, made one step at a time
// relative to the last (a path that long cannot be made by its name), the
// last of that mode and owner; removed with what they hold at the end.
class VeTestDeepFolders
{
public:
    VeTestDeepFolders(const std::string& base, std::size_t length, mode_t mode, uid_t owner);
    ~VeTestDeepFolders();
    VeTestDeepFolders(const VeTestDeepFolders&) = delete;
    VeTestDeepFolders& operator=(const VeTestDeepFolders&) = delete;

    const std::string& Path() const { return path_; }
    // Makes the deepest folder the working folder, one step at a time: 0, or -1 (errno set).
    int Enter() const;

private:
    std::string base_;
    std::string path_;
    std::string top_;   // the first of them, that holds the others
};

#endif
