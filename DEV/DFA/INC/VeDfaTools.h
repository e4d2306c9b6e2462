// @(#) VELMORAN VeDfaTools.h 1.1 08/10/24
//
// Temporary files of the data file access: an output is written under a
// temporary name and put in place only when complete, by a rename from beside
// it, or, where the folder does not let the run replace the file (a sticky
// folder holding another user's file, a folder where the run may not create
// files), by a copy of its bytes into the existing output. Every temporary file
// still registered when the process exits (a run ended by exit status 255 or 3)
// is removed by an exit handler, and by SIGHUP when the process inherited that
// signal's default action (the handler then ends the process with the default
// action; an inherited ignore or handler is left as it is).
#ifndef VEDFATOOLS_H
#define VEDFATOOLS_H

#include <string>

// The file that a new version of `path` replaces: `path` itself, or, for a
// symbolic link, the file the link names (through further links, relative ones
// taken from the link's directory), which need not exist. "" (errno ELOOP) when
// the links go round.
std::string VeDfaTools_ResolveLinks(const std::string& path);

// 1 when the process may write the file `path` names, or when there is none
// there yet; 0 (errno set, EACCES when permission is refused) otherwise, whatever
// forbids the write: the mode, the owner, the group, an ACL, a read-only file
// system.
int VeDfaTools_MayWrite(const std::string& path);

// Creates an empty file with a unique, short name ("." + the first bytes of the
// name + ".XXXXXX") in the directory of `path`, with the owner and group of
// `path` when the process may set them and its permission bits (or those a new
// file gets; without set-user-ID and set-group-ID when the owner and group could
// not both be kept), and registers it for removal at exit. Returns its name, or ""
// (errno set) when it cannot be created or when `path` is a directory.
std::string VeDfaTools_CreateTemporaryFile(const std::string& path);

// 1 when the temporary file for a new version of `path` has to be made in the
// temporary folder: it could not be created beside `path` for lack of permission
// in the folder (`creationErrno` EACCES or EPERM) while `path` is an existing
// regular file, which then receives the finished file by a copy.
int VeDfaTools_MustStageElsewhere(const std::string& path, int creationErrno);

// Creates an empty file of the same kind of name, readable and writable by the
// process alone, in the temporary folder ($TMPDIR, or /tmp when it is unset or
// empty) and registers it for removal at exit. Returns its name, or "" (errno set).
std::string VeDfaTools_CreatePrivateTemporaryFile(const std::string& path);

// Outcome of VeDfaTools_PublishTemporaryFile.
enum VeDfaTools_e_publication
{
    VeDfaTools_k_published = 0,   // `path` holds the finished file; the temporary file is gone
    VeDfaTools_k_notPublished,    // `path` is as it was (errno set)
    VeDfaTools_k_publishedInPart  // the copy into `path` failed midway: it is left cut (errno set)
};

// Puts the finished temporary file in place of `path`: a rename when it lies
// beside `path`; when it lies elsewhere, or when the rename is refused, a copy of
// its bytes into the existing regular file `path`, which keeps its owner, its
// group, its permissions and its links. The temporary file is gone once
// published, and stays registered otherwise.
VeDfaTools_e_publication VeDfaTools_PublishTemporaryFile(const std::string& temporaryPath, const std::string& path);

// Removes the temporary file and unregisters it.
void VeDfaTools_RemoveTemporaryFile(const std::string& temporaryPath);

#endif
