// @(#) VELMORAN VeDfaTools.h 1.1 08/10/24
//
// Temporary files of the data file access: an output is written under a
// temporary name beside its final path and moved there only when complete.
// Every temporary file still registered when the process exits (a run ended by
// exit status 255 or 3) is removed by an exit handler.
#ifndef VEDFATOOLS_H
#define VEDFATOOLS_H

#include <string>

// Creates an empty file with a unique name in the directory of `path`, with the
// permissions `path` has (or would get when created), and registers it for
// removal at exit. Returns its name, or "" (errno set) when it cannot be created
// or when `path` is a directory.
std::string VeDfaTools_CreateTemporaryFile(const std::string& path);

// Moves the temporary file onto `path` and unregisters it; 0 on success, -1
// (errno set) when the move fails, the file staying registered.
int VeDfaTools_PublishTemporaryFile(const std::string& temporaryPath, const std::string& path);

// Removes the temporary file and unregisters it.
void VeDfaTools_RemoveTemporaryFile(const std::string& temporaryPath);

#endif
