// @(#) VELMORAN VeDfaStagedFile.h 1.2 08/10/24
//
// The file that an output is written into before it takes the output's place:
// a file the run creates and holds by a descriptor from its creation to its
// publication, so that no step after the creation goes through a name that
// another user may change. The netCDF library is given the descriptor's path
// in /proc/self/fd, never a name, and the working folder never changes.
//
// The file is made in the output's folder, or in the temporary folder where
// the run may not create files beside an existing output. Where the file
// system makes files without names (O_TMPFILE), it has none until it is
// whole; elsewhere (FUSE, network file systems, FAT and exFAT) it is made
// under a fresh name ".NAME.XXXXXX" beside the output, held, and registered
// so that an exit or a hangup closes it and removes the name. A new output
// is then linked at its name (or its name renamed there); an existing one is
// replaced by a rename from a fresh ".NAME.XXXXXX"; where the folder does not
// let the run replace it (a sticky folder holding another user's file, a
// read-only folder), the file's bytes are copied into the output under the
// output's exclusive lock, waited for, with a lease's holder, at most
// VeDfaTools_k_lockWaitSeconds in all.
//
// A new output is created with 0666, so that it gets what any file created
// there gets (the umask, or the folder's default ACL). The file of a replaced
// output grants nothing to others until it is handed the replaced output's
// owner, group, ACL and permission bits through its descriptor; with other
// hard links in a shared folder it hands over neither its owner nor its group
// nor its set-ID bits, and the new file grants no more than the replaced one,
// limited to what a file created there gets. The run's own read and write
// bits, which the library needs to open the file through /proc, are added
// for the library's time where the umask takes them. A change of mode that
// the file system refuses or ignores is no failure.
//
// Without a usable /proc the library is given the file's name, and only where
// no other user may change a name on its path; elsewhere the output is
// refused before anything is written.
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
    VeDfaStagedFile_k_outputRefused,       // the output cannot be opened or created there (errno set)
    VeDfaStagedFile_k_outputNeedsProc      // without /proc, another user may change a name on its path
};

// Outcome of VeDfaStagedFile::Publish.
enum VeDfaStagedFile_e_publication
{
    VeDfaStagedFile_k_published = 0,   // the output holds the finished file
    VeDfaStagedFile_k_notPublished,    // the output is as it was (errno set); the staged file stays
    VeDfaStagedFile_k_replaced,        // the name no longer holds the file put there (errno set)
    VeDfaStagedFile_k_publishedInPart, // the copy into the output broke off midway: it is left cut
                                       // (errno set), the staged file, the only whole copy, is kept
                                       // under a name (TemporaryPath), and SIGHUP is held until
                                       // ReleaseHangup
    VeDfaStagedFile_k_publishedUnsynced // the whole copy is in the output, but did not reach the disk
                                       // (errno set); the staged file is kept as with the above
};

class VeDfaStagedFile
{
public:
    VeDfaStagedFile();
    // Removes a staged file that was not published.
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

    // Creates the file, beside the output or in the temporary folder after
    // UseTemporaryFolder, held open for reading and writing: 1, or 0 (errno
    // set; nothing of the run's is left).
    int Create();
    // From now on the file is created in the temporary folder.
    void UseTemporaryFolder();
    // 1 when the file must be made in the temporary folder: it could not be
    // made beside the existing output for lack of permission or a read-only
    // folder (`creationErrno`). errno is left as it was.
    int MustStageElsewhere(int creationErrno) const;
    int IsElsewhere() const { return elsewhere; }
    // The path through which the netCDF library opens the file.
    std::string LibraryPath() const { return libraryPath; }
    // The file's folder, followed by its name when it has one, for records.
    std::string TemporaryPath() const { return parentPath + temporaryName; }
    // After the library opened the file: finds the library's descriptor of it.
    void NoteLibraryFile();
    // After the library closed its descriptor (a close or an abort).
    void LibraryClosed();
    // Closes the file (and the library's descriptor, where it is still open)
    // and removes its name; errno is left as it was.
    void Discard();

    // Before the commit point: a file that is copied into the output from the
    // temporary folder waits for the output's lock (a noted signal ends the
    // wait); one beside the output gets its mode back, or is handed the
    // replaced output's attributes. 1, or 0 (errno set; EAGAIN when the wait
    // for the lock, or for a lease's holder, is up).
    int Prepare();
    // After the commit point: puts the file in place of the output.
    VeDfaStagedFile_e_publication Publish();
    // Ends the hold on SIGHUP of a copy broken off.
    void ReleaseHangup();

private:
    // 1 when a folder, a FIFO or a device stands at the located output's name,
    // or, with none there, at the end of `path` as the system looks it up.
    int HoldsNotRegular(const std::string& path) const;
    // 1 when the process may write the existing output, asked of the system
    // for its effective identity; 0 (errno set).
    int MayWriteOutput() const;
    // Where /proc is missing: 1 when no other user may change a name in the
    // staged file's folder or on its path (its absolute path is then noted
    // for the library); 0 (errno set) when one may.
    int FolderClosedToOthers();
    // Creates the file under a fresh name in `parent` with `mode`, registered; 1, or 0 (errno set).
    int CreateNamed(mode_t mode);
    // Gives the file a fresh name in `parent`, registered when `registered`; 1, or 0 (errno set).
    int LinkFreshName(int registered);
    // Gives the owner back the mode the file was created with, after the library's time.
    void RestoreMode();
    // Opens the output with `flags` and `options` (as OpenExisting does): with
    // `held`, the file held again (VeStcNamedFile::Reopen), otherwise the file
    // now at its name; the file opened is held in place of the one held until
    // now. An opening that another process's lease holds off is tried again
    // within the one bound of the wait. 1, or 0 (errno set; EAGAIN when the
    // time is up).
    int OpenOutput(int held, int flags, int options, int interruptible);
    // Gives the file the replaced output's owner, group, access ACL and
    // permission bits, in that order (see the head of this file for an
    // output with other hard links in a shared folder).
    void HandOver();
    // Gives the file the access ACL of the held output, or that of the
    // permission bits of `replaced` when it cannot be read.
    void HandOverAcl(const struct stat& replaced);
    // Opens the output for writing and waits for its lock; the output is
    // opened again when another run replaced it meanwhile. 1, or 0 (errno set).
    int LockOutput(int interruptible);
    VeDfaStagedFile_e_publication CopyIntoOutput();
    // Keeps the file, the only whole copy of a broken copy, under a name.
    void KeepWhole();
    void CloseAll();

    VeStcNamedFile output;     // the output's folder and name
    int outputFd;              // the existing output (O_PATH, then open for the copy), -1 for a new one
    int parent;                // the folder of the file (the output's, or the temporary folder)
    int ownParent;             // 1 when `parent` is the temporary folder, opened here
    int file;                  // the staged file, open for reading and writing, -1 before
    int library;               // the library's descriptor of it, -1 when it has none open
    int slot;                  // the registry slot of its name, -1 when it has no registered name
    int elsewhere;
    int procUsable;            // 1 when /proc shows the files that the process holds
    mode_t createdMode;        // the permission bits a file created in `parent` gets
    int modeRaised;            // 1 while the owner's read and write bits are added for the library
    mode_t modeBefore;         // the permission bits before they were
    double deadline;           // the end of the wait for a lease's holder and the lock, 0 before
    std::string parentPath;    // of `parent`, ending with '/' or ""
    std::string closedPath;    // without /proc: the absolute path of `parent`, ending with '/'
    std::string temporaryName; // the file's name in `parent`, "" while it has none
    std::string libraryPath;
};

#endif
