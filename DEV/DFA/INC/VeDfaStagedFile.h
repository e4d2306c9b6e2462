// @(#) VELMORAN VeDfaStagedFile.h 1.0 08/10/24
//
// The temporary file of an output that is written anew: it lives in a private
// folder of the run's (mode 0700, made beside the output, or in the temporary
// folder when the output's folder cannot take one) from its creation to its
// publication, so that no step after the creation goes through a name that
// another user may change. Every later step uses the descriptors of the
// folders and of the file: the netCDF library creates the file through
// /proc/self/fd, the finished file is handed the replaced output's owner,
// group, ACL and permission bits through its descriptor, and it is put in
// place by a rename from the private folder onto the output's name, or, where
// the folder does not let the run replace the output (a sticky folder holding
// another user's file, a read-only folder), by a copy of its bytes into the
// output under the output's exclusive lock, waited for at most
// VeDfaTools_k_lockWaitSeconds.
//
// A new output gets what a file that the user created in its folder gets (the
// umask, or the folder's default ACL, which the private folder inherits). The
// temporary file of a replaced output is 0600 until it is handed over, and one
// in the temporary folder stays 0600 until it is removed.
#ifndef VEDFASTAGEDFILE_H
#define VEDFASTAGEDFILE_H

#include "VeStcNamedFile.h"

#include <string>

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
    VeDfaStagedFile();
    // Removes a temporary file that was not published.
    ~VeDfaStagedFile();
    VeDfaStagedFile(const VeDfaStagedFile&) = delete;
    VeDfaStagedFile& operator=(const VeDfaStagedFile&) = delete;

    // Finds the output that `path` stands for (links followed by the link
    // rule) and opens it for writing, without following a link, when it
    // exists: it must then be a regular file the process may write. 1, or 0
    // (errno set).
    int CheckOutput(const std::string& path);
    // The output's path, its links followed.
    std::string OutputPath() const { return output.Path(); }

    // Makes a fresh private folder, beside the output or in the temporary
    // folder after UseTemporaryFolder, under a name drawn at random, and
    // registers it for removal. 1; 0 with errno EEXIST when the name drawn is
    // taken or the folder made is not found as made (another name is to be
    // drawn), other errno values for a failure. The temporary path is known
    // from the draw on, also when the folder could not be made.
    int MakeFolder();
    // From now on the private folder is made in the temporary folder.
    void UseTemporaryFolder();
    // 1 when the temporary file must be made in the temporary folder: it could
    // not be made beside the output for lack of permission or a read-only
    // folder (`creationErrno`) while the output exists. errno is left as it was.
    int MustStageElsewhere(int creationErrno) const;
    // The path through which the netCDF library creates the temporary file,
    // and the file's real path, for records.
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
    // 1, or 0 (errno set; EAGAIN when the lock's wait is up).
    int Prepare();
    // After the commit point: puts the file in place of the output.
    VeDfaStagedFile_e_publication Publish();
    // Ends the hold on SIGHUP of a copy broken off midway.
    void ReleaseHangup();

private:
    // Gives the temporary file the replaced output's owner, group, access ACL
    // and permission bits, in that order.
    void HandOver();
    // Waits for the output's lock; the output is opened again when another run
    // replaced it meanwhile. 1, or 0 (errno set).
    int LockOutput(int interruptible);
    VeDfaStagedFile_e_publication CopyIntoOutput();
    void CloseAll();

    VeStcNamedFile output;   // the output's folder and name
    int outputFd;            // the existing output, -1 for a new one
    int parent;              // the folder that holds the private folder (the output's, or the temporary folder)
    int ownParent;           // 1 when `parent` is the temporary folder, opened here
    int folder;              // the private folder, -1 before
    int file;                // the temporary file, -1 before
    int slot;                // its registry slot, -1 when unregistered
    int elsewhere;
    std::string parentPath;  // of `parent`, ending with '/' or ""
    std::string folderName;
};

#endif
