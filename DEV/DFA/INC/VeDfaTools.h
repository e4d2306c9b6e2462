// @(#) VELMORAN VeDfaTools.h 1.2 08/10/24
//
// Temporary files of the data file access: an output is written under a
// temporary name and put in place only when complete, by a rename from beside
// it, or, where the folder does not let the run replace the file (a sticky
// folder holding another user's file, a folder where the run may not create
// files, a read-only folder), by a copy of its bytes into the existing output
// under an exclusive lock on it. Every temporary file still registered when the
// process exits (a run ended by exit status 255 or 3) is removed by an exit
// handler, and by SIGHUP when the process inherited that signal's default
// action (the handler then ends the process with the default action; an
// inherited ignore or handler is left as it is). From the emptying of an output
// by a copy until the copy ends, SIGHUP is held, so that the output is always
// either the old file or the whole new one.
#ifndef VEDFATOOLS_H
#define VEDFATOOLS_H

#include <string>
#include <sys/types.h>

// The file that a new version of `path` replaces: `path` itself, or, for a
// symbolic link, the file the link names (through further links, relative ones
// taken from the link's directory), which need not exist. A link in a sticky
// folder that anyone may write is followed only when it belongs to the
// process's effective user or to the folder's owner, whatever the system's own
// setting for such links. "" (errno set) when the links go round (ELOOP) or a
// link is refused (EACCES).
std::string VeDfaTools_ResolveLinks(const std::string& path);

// 1 when the process may write the file `path` names, or when there is none
// there yet; 0 (errno set, EACCES when permission is refused) otherwise, whatever
// forbids the write: the mode, the owner, the group, an ACL, a read-only file
// system.
int VeDfaTools_MayWrite(const std::string& path);

// A fresh name for a temporary file of `path` in `directory` (ending with '/'
// or empty): "." + the first bytes of the name of `path` + "." + six random
// letters or digits.
std::string VeDfaTools_TemporaryName(const std::string& directory, const std::string& path);

// The directory part of `path`, ending with '/' ("" for a bare name).
std::string VeDfaTools_DirectoryOf(const std::string& path);

// The temporary folder, ending with '/': $TMPDIR, or /tmp when it is unset or empty.
std::string VeDfaTools_TemporaryFolder();

// 1 when the temporary file for a new version of `path` has to be made in the
// temporary folder: it could not be created beside `path` for lack of permission
// in the folder or a read-only folder (`creationErrno` EACCES, EPERM or EROFS)
// while `path` is an existing regular file, which then receives the finished
// file by a copy. errno is left as it was.
int VeDfaTools_MustStageElsewhere(const std::string& path, int creationErrno);

// Registers a temporary file for removal at exit and by SIGHUP, before it is
// created; 0 (errno EMFILE) when too many are registered.
int VeDfaTools_RegisterTemporaryFile(const std::string& temporaryPath);

// Forgets a registered temporary file: it is no longer removed at exit.
void VeDfaTools_UnregisterTemporaryFile(const std::string& temporaryPath);

// Removes the temporary file and unregisters it; errno is left as it was.
void VeDfaTools_RemoveTemporaryFile(const std::string& temporaryPath);

// Opens the existing output `path` for writing, without following a link, and
// takes an exclusive lock on it, waiting as long as another run holds it. A
// noted end-of-application signal ends the wait by raising the run's error. The
// locked file is checked to be still the one at `path` (a run that renamed its
// own file into place meanwhile replaced it), else the file now there is locked.
// Where the file system takes no lock, the output is opened unlocked. Returns
// the descriptor, or -1 (errno set; ENOENT when there is no output).
int VeDfaTools_LockOutput(const std::string& path);

// Hands the finished temporary file over to the file it replaces: it is opened
// again without following a link and must be the file created (`device`,
// `inode`); it then gets the owner and group of `path` (the group alone, or
// neither, when the process may not set them), its access ACL and its
// permission bits, in that order, set-user-ID and set-group-ID only with both
// owner and group kept. A new output gets the permission bits a created file
// gets. `outputFd` is the output's descriptor (-1: none, `path` is looked at).
// 0 (errno set; EEXIST for another file under the temporary name) on failure.
int VeDfaTools_HandOver(const std::string& temporaryPath, dev_t device, ino_t inode, const std::string& path,
                        int outputFd);

// Outcome of VeDfaTools_PublishTemporaryFile.
enum VeDfaTools_e_publication
{
    VeDfaTools_k_published = 0,   // `path` holds the finished file; the temporary file is gone
    VeDfaTools_k_notPublished,    // `path` is as it was (errno set); the temporary file stays registered
    VeDfaTools_k_publishedInPart  // the copy into `path` failed midway: it is left cut (errno set), and
                                  // the temporary file, the only whole copy, is kept and unregistered
};

// Puts the finished temporary file (`device`, `inode`) in place of `path`: a
// rename when it lies beside `path`; when it lies elsewhere, or when the rename
// is refused, a copy of its bytes into the existing regular file `path`, which
// keeps its owner, its group, its permissions (set-ID bits included, when the
// process owns it) and its links. `outputFd` is the locked output of
// VeDfaTools_LockOutput (-1: none), closed here.
VeDfaTools_e_publication VeDfaTools_PublishTemporaryFile(const std::string& temporaryPath, dev_t device, ino_t inode,
                                                         const std::string& path, int outputFd);

#endif
