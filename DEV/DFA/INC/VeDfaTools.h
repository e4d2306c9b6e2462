// @(#) VELMORAN VeDfaTools.h 1.3 08/10/24
//
// Helpers of the data file access for temporary files (see VeDfaStagedFile):
// names, the registry of temporary files that are removed when the process
// exits (a run ended by exit status 255 or 3) or is hung up, the hold on SIGHUP
// while an output is emptied and filled again, and the bounded wait for the
// lock that copies into one output take in turn.
//
// The registry holds each temporary file by descriptors: the folder that holds
// its private folder, the private folder, and their names, so that its removal
// goes through no path that another user may change. SIGHUP removes the
// registered files when the process inherited that signal's default action
// (the handler then ends the process with the default action; an inherited
// ignore or handler is left as it is).
#ifndef VEDFATOOLS_H
#define VEDFATOOLS_H

#include <functional>
#include <string>
#include <sys/stat.h>

// The temporary folder, ending with '/': $TMPDIR, or /tmp when it is unset or empty.
std::string VeDfaTools_TemporaryFolder();

// A fresh name for the private folder of a temporary file of the file `name`:
// "." + the first bytes of `name` + "." + six random letters or digits.
std::string VeDfaTools_TemporaryName(const std::string& name);

// Registers the temporary file `fileName` of the private folder `folderName`
// of the folder open at `parent`, before the private folder is made: a slot,
// or -1 (errno EMFILE when too many are registered, ENAMETOOLONG when a name
// does not fit the registry's storage). `parent` stays open while registered.
int VeDfaTools_RegisterTemporaryFile(int parent, const std::string& folderName, const std::string& fileName);

// Notes the private folder of the slot, open at `folder` (kept open while registered).
void VeDfaTools_SetTemporaryFolder(int slot, int folder);

// Forgets a slot: its file and folder are no longer removed at exit.
void VeDfaTools_UnregisterTemporaryFile(int slot);

// Removes the slot's file and private folder (a folder that no longer stands
// under its name, renamed away by someone, is left where it is), and forgets
// the slot; errno is left as it was.
void VeDfaTools_RemoveTemporaryFile(int slot);

// Makes a probe file (VeStcNamedFile::Probe) under a fresh name for the file
// `name` in the folder open at `folder`, with SIGHUP blocked meanwhile so that
// a hangup never leaves it, and gives its status: 1, or 0 (errno set; EEXIST
// when the name drawn is taken).
int VeDfaTools_Probe(int folder, const std::string& name, struct stat& status);

// Holds SIGHUP until VeDfaTools_ReleaseHangup (a held one then takes effect).
void VeDfaTools_HoldHangup();
void VeDfaTools_ReleaseHangup();

// Seconds that a copy waits at most for the output's lock.
extern const int VeDfaTools_k_lockWaitSeconds;

// The end of a wait for a lock that begins now: VeDfaTools_k_lockWaitSeconds
// later, in seconds of the monotonic clock.
double VeDfaTools_LockDeadline();

// Calls `attempt` until it ends (1: done; 0: failed, errno set) or until
// `deadline` (of VeDfaTools_LockDeadline) has come (0, errno EAGAIN), every
// 10 ms while it answers -1 (to be tried again). With `interruptible`, a noted
// end-of-application signal is delivered between tries (its handler raises the
// run's error).
int VeDfaTools_TryUntil(int interruptible, double deadline, const std::function<int()>& attempt);

// Takes the exclusive lock on `fd`, trying again until `deadline` (of
// VeDfaTools_LockDeadline) while another process holds it. With
// `interruptible`, a noted end-of-application signal is delivered between tries
// (its handler raises the run's error). 1 when locked, or when the file system
// takes no lock (the file is then written unlocked); 0 (errno EAGAIN) when the
// time is up.
int VeDfaTools_WaitForLock(int fd, int interruptible, double deadline);

#endif
