// @(#) VELMORAN VeDfaStagedFile.h 1.1 08/10/24
//
// The temporary file of an output that is written anew: it lives in a private
// folder of the run's (mode 0700, made beside the output, or in the temporary
// folder when the output's folder cannot take one) from its creation to its
// publication, so that no step after the creation goes through a name that
// another user may change. Every later step uses the descriptors of the
// folders and of the file. The netCDF library creates the file by its bare
// name, with the working folder changed to the private folder for that call
// (and for the calls that may remove the file by that name: an abort, or a
// close before the file's first definition is complete), and changed back at
// once to the working folder held since start-up; where the working folder
// could not be held (a folder the user may not search), by the private
// folder's path in /proc/self/fd, when /proc is mounted, for the whole run.
// One route serves every call of a file. The finished file is
// handed the replaced output's owner, group, ACL and permission bits through
// its descriptor, and it is put in place by a rename from the private folder
// onto the output's name, or, where the folder does not let the run replace
// the output (a sticky folder holding another user's file, a read-only
// folder), by a copy of its bytes into the output under the output's
// exclusive lock, waited for at most VeDfaTools_k_lockWaitSeconds in all.
// The existing output is held by O_PATH from the check on; it is opened for
// reading to hand over its ACL, and for writing only for the copy. An opening
// that another process's lease holds off is tried again within that bound.
//
// A new output gets what a file that the user created in its folder gets (the
// umask, or the folder's default ACL, which the private folder inherits; the
// private folder itself is made with the owner's rights whatever the umask).
// The temporary file of a replaced output is 0600 until it is handed over, and
// one in the temporary folder stays 0600 until it is removed. A replaced output
// with other hard links in a shared folder hands over neither its owner nor its
// group nor its set-ID bits: the new file stays the run's, with the replaced
// output's ACL and permission bits limited to those it was created with.
//
// On a file system that keeps no owners or modes (FAT, exFAT, NTFS, most SMB
// shares, NFS with root squashing for root), as a probe file made beside the
// folder shows, no folder can be private: the one the run made is used as the
// file system shows it, and changes of mode that it refuses or ignores are no
// failure.
#ifndef VEDFASTAGEDFILE_H
#define VEDFASTAGEDFILE_H

#include "VeStcNamedFile.h"

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// Outcome of VeDfaStagedFile::CheckOutput.
enum VeDfaStagedFile_e_check
{
    VeDfaStagedFile_k_outputChecked = 0,   // a new output, or an existing one the process may write
    VeDfaStagedFile_k_outputNotRegular,    // a folder, a FIFO or a device stands at the output's name
    VeDfaStagedFile_k_outputRefused        // the output cannot be opened or created there (errno set)
};

// Outcome of VeDfaStagedFile::MakeFolder.
enum VeDfaStagedFile_e_folder
{
    VeDfaStagedFile_k_folderMade = 0,   // made, held and registered
    VeDfaStagedFile_k_nameTaken,        // the name drawn is another's: another name is to be drawn
    VeDfaStagedFile_k_folderFailed      // errno set; nothing of the run's is left
};

// Outcome of VeDfaStagedFile::Publish.
enum VeDfaStagedFile_e_publication
{
    VeDfaStagedFile_k_published = 0,   // the output holds the finished file; the temporary file is gone
    VeDfaStagedFile_k_notPublished,    // the output is as it was (errno set); the temporary file stays
    VeDfaStagedFile_k_publishedInPart  // the copy into the output failed midway: it is left cut (errno
                                       // set), the temporary file, the only whole copy, is kept, and
                                       // SIGHUP is held until ReleaseHangup
};

class VeDfaStagedFile
{
public:
    // Where the library reaches the private folder for one call that uses
    // LibraryPath: the working folder changed to the private folder, and
    // changed back when the call ends, also by an exception; or, where the
    // working folder is not held, nothing to change (LibraryPath goes through
    // /proc). When the working folder cannot be changed back, the run ends
    // there with a record: nothing of it goes on elsewhere.
    class InFolder
    {
    public:
        explicit InFolder(VeDfaStagedFile& file);
        ~InFolder();
        InFolder(const InFolder&) = delete;
        InFolder& operator=(const InFolder&) = delete;
        // 1 when LibraryPath reaches the private folder; 0 (errno set) when not.
        int Entered() const { return entered; }

    private:
        VeDfaStagedFile& file;
        int entered;
    };

    // Holds the working folder by a descriptor for the whole run, at start-up,
    // before any file is staged: the way back from the private folder then
    // needs no new descriptor. Where it cannot be held, every file is reached
    // through /proc.
    static void HoldWorkingFolder();

    VeDfaStagedFile();
    // Removes a temporary file that was not published.
    ~VeDfaStagedFile();
    VeDfaStagedFile(const VeDfaStagedFile&) = delete;
    VeDfaStagedFile& operator=(const VeDfaStagedFile&) = delete;

    // Finds the output that `path` stands for (links followed by the link
    // rule), holds its folder, and holds the file there by O_PATH when it
    // exists, opening nothing: it must then be a regular file the process may
    // write.
    VeDfaStagedFile_e_check CheckOutput(const std::string& path);
    // The output's path, its links followed.
    std::string OutputPath() const { return output.Path(); }
    // 1 when the existing output held by CheckOutput is the file at `path`.
    int IsOutput(const std::string& path) const;

    // Makes a fresh private folder, beside the output or in the temporary
    // folder after UseTemporaryFolder, under a name drawn at random, with the
    // owner's rights whatever the umask, and keeps it registered for removal
    // until it is removed. A folder the run made and cannot use is removed.
    // The temporary path is known from the draw on, also when the folder
    // could not be made.
    VeDfaStagedFile_e_folder MakeFolder();
    // From now on the private folder is made in the temporary folder.
    void UseTemporaryFolder();
    // 1 when the temporary file must be made in the temporary folder: it could
    // not be made beside the output for lack of permission or a read-only
    // folder (`creationErrno`) while the output exists (not when the private
    // folder could not be entered). errno is left as it was.
    int MustStageElsewhere(int creationErrno) const;
    // The path through which the netCDF library creates the temporary file,
    // valid inside an InFolder; the file's real path, for records.
    std::string LibraryPath() const;
    std::string TemporaryPath() const;
    int IsElsewhere() const { return elsewhere; }
    // Holds the file the library created by a descriptor: 1, or 0 (errno set).
    int TakeCreated();
    // Removes the temporary file and its private folder; errno is left as it was.
    void Discard();

    // Before the commit point: a file that is copied into the output from the
    // temporary folder waits for the output's lock (a noted signal ends the
    // wait); one beside the output is handed the replaced output's attributes.
    // 1, or 0 (errno set; EAGAIN when the wait for the lock, or for a lease's
    // holder, is up).
    int Prepare();
    // After the commit point: puts the file in place of the output.
    VeDfaStagedFile_e_publication Publish();
    // Ends the hold on SIGHUP of a copy broken off midway.
    void ReleaseHangup();

private:
    // How the library reaches the private folder; chosen at the file's first
    // InFolder and kept for every later one.
    enum e_route
    {
        k_routeUnchosen = 0,
        k_routeWorkingFolder,   // the working folder changed to the private folder and back
        k_routeProc,            // the private folder's path in /proc, the working folder left as it is
        k_routeNone             // neither: the working folder is not held and /proc is missing
    };

    // Takes the route of the file, at its first call; 1, or 0 (errno set).
    int ChooseRoute();
    // Puts the library in reach of the private folder (see InFolder); 1, or 0 (errno set).
    int EnterFolder();
    // Changes the working folder back after EnterFolder; the run ends when it cannot.
    void LeaveFolder();
    // The private folder's path in /proc.
    std::string ProcPath() const;
    // 1 when a folder, a FIFO or a device stands at the located output's name,
    // or, with none there, at the end of `path` as the system looks it up.
    int HoldsNotRegular(const std::string& path) const;
    // After mkdirat: holds the folder made, checks it is the run's own and
    // empty (VeStcNamedFile::CheckOwnEmptyFolder), and gives it the owner's
    // rights that a default ACL took.
    VeDfaStagedFile_e_folder TakeFolder();
    // For a held folder (of that status) that does not look private: a probe
    // beside it (stored in `probe`) tells whether the file system keeps owners
    // and modes. Made when it keeps none and the folder shows the run's user
    // or the probe's owner; the name taken when the folder is another's or the
    // probe's name was taken; failed (errno set).
    VeDfaStagedFile_e_folder JudgeByProbe(const struct stat& status, struct stat& probe) const;
    // Adds the owner's rights that a default ACL took from the private folder
    // (`mode`), through `entries` (the folder opened for reading) or, when it
    // could not be opened (-1), through /proc, then opening it; 1, or 0 (errno
    // set by the call that failed; see ModeChanged).
    int AddOwnerRights(mode_t mode, int& entries) const;
    // 1 when a change of mode that returned `result` lets the run go on: it was
    // made, or refused (EPERM) where the file system keeps no modes.
    int ModeChanged(int result) const;
    // Forgets the held folder without removing it: another's, or not known to be the run's.
    void ForgetFolder();
    // Removes the folder the run made and could not use; errno is kept.
    void RemoveFolder();
    // Opens the output with `flags` and `options` (as OpenExisting does): with
    // `held`, the file held again (VeStcNamedFile::Reopen), otherwise the file
    // now at its name; the file opened is held in place of the one held until
    // now. An opening that another process's lease holds off is tried again
    // until `deadline`, as VeDfaTools_TryUntil does. 1, or 0 (errno set;
    // EAGAIN when the time is up).
    int OpenOutput(int held, int flags, int options, int interruptible, double deadline);
    // Gives the temporary file the replaced output's owner, group, access ACL
    // and permission bits, in that order (see the head of this file for an
    // output with other hard links in a shared folder).
    void HandOver();
    // Gives the temporary file the access ACL of the held output, or that of
    // the permission bits of `replaced` when it cannot be read.
    void HandOverAcl(const struct stat& replaced);
    // Opens the output for writing and waits for its lock, at most
    // VeDfaTools_k_lockWaitSeconds in all; the output is opened again when
    // another run replaced it meanwhile. 1, or 0 (errno set).
    int LockOutput(int interruptible);
    VeDfaStagedFile_e_publication CopyIntoOutput();
    void CloseAll();

    VeStcNamedFile output;   // the output's folder and name
    int outputFd;            // the existing output (O_PATH, then open for the hand-over or the copy), -1 for a new one
    int parent;              // the folder that holds the private folder (the output's, or the temporary folder)
    int ownParent;           // 1 when `parent` is the temporary folder, opened here
    int folder;              // the private folder (O_PATH), -1 before
    int file;                // the temporary file, -1 before
    int slot;                // its registry slot, -1 when unregistered
    int elsewhere;
    mode_t createdMode;      // the temporary file's permission bits as the library created it
    e_route route;           // the library's way to the private folder, for every call on the file
    int folderEntered;       // 0 when the last InFolder did not reach the private folder: a failed
                             // creation then says nothing of the output's folder
    int modesKept;           // 0 where the private folder's file system keeps no owners or modes
    std::string parentPath;  // of `parent`, ending with '/' or ""
    std::string folderName;
};

#endif
