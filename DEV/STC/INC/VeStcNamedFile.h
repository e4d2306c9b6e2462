// @(#) VELMORAN VeStcNamedFile.h 1.0 08/10/24
//
// Files opened and created by name in folders that other users may write (the
// output, its temporary file, the log and the run report all go through here).
//
// The link rule: a symbolic link at a file's own name (the last component of
// its path) is followed only when it belongs to the process's effective user,
// to the owner of the folder that holds it, or to root, in every folder and
// whatever the system's own setting for links (fs.protected_symlinks). Such
// links are followed here, one by one, each checked in its own folder, so that
// a link that another user planted cannot point the run at a file of that
// user's choosing. Links in the folder part of a path are followed by the
// system. A refused link fails with EACCES, and neither it nor the file it
// names is touched.
//
// An existing file is opened without blocking and without becoming the
// process's controlling terminal, and must be a regular file (EINVAL
// otherwise; a FIFO with no reader may fail in the opening itself, ENXIO). A
// file is created exclusively (O_EXCL): no link and no file already there is
// followed or truncated.
#ifndef VESTCNAMEDFILE_H
#define VESTCNAMEDFILE_H

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

class VeStcNamedFile
{
public:
    VeStcNamedFile();
    ~VeStcNamedFile();
    VeStcNamedFile(const VeStcNamedFile&) = delete;
    VeStcNamedFile& operator=(const VeStcNamedFile&) = delete;

    // Finds the folder and the name that `path` stands for, the links at its
    // last component followed by the link rule (at most 40 of them); the name
    // need not exist. 1, or 0 (errno set: EACCES for a refused link, ELOOP).
    int Locate(const std::string& path);
    // The same without following a link at the last component.
    int Place(const std::string& path);

    // The located folder, open (O_PATH) until the object ends; -1 before.
    int Folder() const { return folder; }
    // Its status as opened.
    const struct stat& FolderStatus() const { return folderStatus; }
    // The located name in that folder, and the path of the folder ending with
    // '/' ("" for the working folder) followed by the name.
    const std::string& Name() const { return name; }
    const std::string& FolderPath() const { return folderPath; }
    std::string Path() const { return folderPath + name; }

    // The regular file at the located name, opened with `flags` (O_RDONLY,
    // O_WRONLY or O_RDWR, and O_APPEND): a descriptor, or -1 (errno set; ENOENT
    // when there is none, ELOOP when a link stands there now).
    int OpenExisting(int flags) const;
    // Creates the file at the located name exclusively with `flags` and `mode`
    // (the umask applies): a descriptor, or -1 (errno set; EEXIST when the name
    // is taken).
    int CreateNew(int flags, mode_t mode) const;

    // Locates `path` and opens the existing regular file there (OpenExisting),
    // located again when a link was put at the name meanwhile; the location
    // stays, also when there is no file (ENOENT). A descriptor, or -1 (errno set).
    int LocateAndOpen(const std::string& path, int flags);

    // LocateAndOpen without keeping the location.
    static int Open(const std::string& path, int flags);
    // Creates the file that `path` stands for (Locate, then CreateNew): a
    // permitted link to a missing file creates that file.
    static int Create(const std::string& path, int flags, mode_t mode);
    // Creates the file at `path` itself, following no link (Place, then
    // CreateNew); a name taken by a link that the rule refuses fails with
    // EACCES, any other taken name with EEXIST.
    static int CreateUnfollowed(const std::string& path, int flags, mode_t mode);
    // The path that `path` stands for once the links at its last component are
    // followed; "" (errno set) when a link is refused or they go round.
    static std::string Resolve(const std::string& path);

private:
    // Opens the folder part of `path` and takes its last component; 0 (errno set) on failure.
    int Enter(const std::string& path);
    // The link rule, for a link of that status in the located folder; 0 (errno EACCES) when refused.
    int MayFollow(const struct stat& link) const;
    // 1 when the located name holds a symbolic link that the rule refuses.
    int HoldsRefusedLink() const;
    void Leave();

    int folder;
    struct stat folderStatus;
    std::string folderPath;
    std::string name;
};

#endif
