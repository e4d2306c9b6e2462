// @(#) VELMORAN VeStcNamedFile.h 1.1 08/10/24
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
// Hard links, whatever the system's own setting (fs.protected_hardlinks): in a
// shared folder (one that another user may write), a symbolic link with more
// than one hard link is never followed, whoever owns it (another user may have
// linked a link of root's there), and a file that the run writes in place (the
// log it appends to, an output it copies into) is refused when it has more
// than one hard link (another user may have linked a file of the run's user
// there). Both fail with EACCES.
//
// An existing file is opened without blocking and without becoming the
// process's controlling terminal, and must be a regular file (EINVAL
// otherwise; a FIFO with no reader may fail in the opening itself, ENXIO),
// or, where the caller allows it, the null device. A file is created
// exclusively (O_EXCL): no link and no file already there is followed or
// truncated.
#ifndef VESTCNAMEDFILE_H
#define VESTCNAMEDFILE_H

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// Options of VeStcNamedFile::OpenExisting, to be or-ed.
enum
{
    VeStcNamedFile_k_inPlace = 1,      // the file is to be written in place: the hard-link rule applies
    VeStcNamedFile_k_nullDevice = 2    // the null device (character device 1:3) is taken as well
};

class VeStcNamedFile
{
public:
    VeStcNamedFile();
    ~VeStcNamedFile();
    VeStcNamedFile(const VeStcNamedFile&) = delete;
    VeStcNamedFile& operator=(const VeStcNamedFile&) = delete;

    // Opens the folder part of `path`, taken from the folder open at `base`
    // (AT_FDCWD: the working folder), and takes its last component, following
    // no link there. 0 (errno set) on failure; a path that ends with '/' names
    // no file: EISDIR for a folder, otherwise what the system says of the path
    // (ENOTDIR, ENOENT).
    int Enter(const std::string& path, int base = AT_FDCWD);
    // Finds the folder and the name that `path` stands for (taken from `base`
    // as in Enter), the links at its last component followed by the link rule
    // (at most 40 of them); the name need not exist. 1, or 0 (errno set:
    // EACCES for a refused link, ELOOP). The file found at the name stays held
    // (O_PATH, which opens no FIFO or device) until TakeLocated or the next Locate.
    int Locate(const std::string& path, int base = AT_FDCWD);
    // The file that Locate found at the located name, held by O_PATH, handed
    // to the caller, who closes it; -1 when there was none.
    int TakeLocated();

    // The located folder, open (O_PATH) until the object ends; -1 before.
    int Folder() const { return folder; }
    // The located name in that folder, and the path of the folder ending with
    // '/' ("" for the folder it was taken from) followed by the name.
    const std::string& Name() const { return name; }
    const std::string& FolderPath() const { return folderPath; }
    std::string Path() const { return folderPath + name; }
    // 1 when another user than the process's and root may write the located
    // folder: group or other write bits (an ACL's entries for others show in
    // its mask, the group bits), or another owner. The sticky bit does not
    // count: it limits removal, not linking.
    int IsShared() const;

    // The file at the located name, opened with `flags` (O_RDONLY, O_WRONLY or
    // O_RDWR, and O_APPEND) and `options`: a descriptor, or -1 (errno set;
    // ENOENT when there is none, ELOOP when a link stands there now, EACCES
    // for a hard link refused in place, EWOULDBLOCK for a file under another
    // process's lease, whose break the opening started).
    int OpenExisting(int flags, int options = 0) const;
    // The file held open at `held` (O_PATH will do), opened again as
    // OpenExisting opens the file at the located name: through its entry in
    // /proc, the very file held, wherever its name now leads; where /proc is
    // missing, the file at the located name.
    int Reopen(int held, int flags, int options = 0) const;
    // 1 when the open file `fd` of the located folder may be written in place
    // by the hard-link rule; 0 (errno EACCES) when not. In a shared folder a
    // regular file must stand at the located name with one link, both seen in
    // one look at the name.
    int MayWriteInPlace(int fd) const;
    // Creates the file at the located name exclusively with `flags` and `mode`
    // (the umask applies): a descriptor, or -1 (errno set; EEXIST when the name
    // is taken).
    int CreateNew(int flags, mode_t mode) const;

    // Locates `path` and opens the existing file there (OpenExisting),
    // located again when a link was put at the name meanwhile; the location
    // stays, also when there is no file (ENOENT). A descriptor, or -1 (errno set).
    int LocateAndOpen(const std::string& path, int flags, int options = 0, int base = AT_FDCWD);

    // Creates the file at `path` itself, following no link (Enter, then
    // CreateNew); a name taken by a link that the rule refuses fails with
    // EACCES, any other taken name with EEXIST. `taken`, when given, is set to
    // whether the name was taken, whatever by.
    static int CreateUnfollowed(const std::string& path, int flags, mode_t mode, bool* taken = nullptr);

    // The path of the open descriptor `fd` in /proc, which reaches the very
    // file or folder it holds, wherever its names now lead.
    static std::string ProcPath(int fd);
    // 1 when the file open at `fd` still stands under `name` in the folder open
    // at `folder` (no link followed); only fstatat and fstat, so that a signal
    // handler may call it.
    static int StandsAt(int folder, const char* name, int fd);
    // Closes `fd` when it is open and sets it to -1, keeping errno: the clean-up
    // after a failure.
    static void Close(int& fd);

private:
    // The link rule, for a link of that status in the located folder; 0 (errno EACCES) when refused.
    int MayFollow(const struct stat& link) const;
    // The hard-link rule for the open file `fd`: seen at the located name
    // (`atName`), or by the file's own count, for a file held that may stand
    // elsewhere now.
    int MayWriteInPlace(int fd, bool atName) const;
    // 1 when the located name holds the file of status `held` with one link.
    int StandsAloneAtName(const struct stat& held) const;
    // Waits until the changes of names under way in the located folder are
    // done; 1, or 0 when the folder cannot be looked in or no random name
    // can be drawn for the look.
    int SettleFolder() const;
    // The checks of OpenExisting on `fd`, just opened with `flags` and
    // O_NONBLOCK (the hard-link rule as MayWriteInPlace with `atName`): `fd`
    // (O_NONBLOCK cleared unless asked for), or -1 (errno set; `fd` closed).
    int Checked(int fd, int flags, int options, bool atName = true) const;
    // 1 when the located name holds a symbolic link that the rule refuses.
    int HoldsRefusedLink() const;
    void Leave();

    int folder;
    struct stat folderStatus;
    std::string folderPath;
    std::string name;
    int locatedFile;   // the file Locate found at the name (O_PATH), -1 when none or taken
};

#endif
