// @(#) VELMORAN VeDfaTools.h 1.1 08/10/24
//
// Temporary files of the data file access: an output is written under a
// temporary name beside the file it replaces and moved there only when
// complete. Every temporary file still registered when the process exits (a run
// ended by exit status 255 or 3) is removed by an exit handler, and by SIGHUP
// when the process inherited that signal's default action (the handler then
// ends the process with the default action; an inherited ignore or handler is
// left as it is).
#ifndef VEDFATOOLS_H
#define VEDFATOOLS_H

#include <string>

// The file that a new version of `path` replaces: `path` itself, or, for a
// symbolic link, the file the link names (through further links, relative ones
// taken from the link's directory), which need not exist. "" (errno ELOOP) when
// the links go round.
std::string VeDfaTools_ResolveLinks(const std::string& path);

// Creates an empty file with a unique, short name ("." + the first bytes of the
// name + ".XXXXXX") in the directory of `path`, with the owner and group of
// `path` when the process may set them and its permission bits (or those a new
// file gets; without set-user-ID and set-group-ID when the owner and group could
// not both be kept), and registers it for removal at exit. Returns its name, or ""
// (errno set) when it cannot be created or when `path` is a directory.
std::string VeDfaTools_CreateTemporaryFile(const std::string& path);

// 1 when a new version of `path` has to be written into the file itself: the
// temporary file could not be created for lack of permission in the folder
// (`creationErrno` EACCES) while `path` is an existing regular file that the
// process may write. Such a replacement is not atomic.
int VeDfaTools_MustReplaceInPlace(const std::string& path, int creationErrno);

// Moves the temporary file onto `path` and unregisters it; 0 on success, -1
// (errno set) when the move fails, the file staying registered.
int VeDfaTools_PublishTemporaryFile(const std::string& temporaryPath, const std::string& path);

// Removes the temporary file and unregisters it.
void VeDfaTools_RemoveTemporaryFile(const std::string& temporaryPath);

#endif
