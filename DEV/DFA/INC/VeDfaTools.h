// @(#) VELMORAN VeDfaTools.h 1.3 08/10/24
//
// Helpers of the data file access for staged files (see VeDfaStagedFile):
// names, the registry of the names that staged files take in folders, which
// are removed when the process exits (a run ended by exit status 255 or 3) or
// is hung up, the hold on SIGHUP while an output is emptied and filled again,
// and the bounded wait for the lock that copies into one output take in turn.
//
// The registry holds each name by the descriptor of its folder and the
// identity (device and inode) of the file it was given to, so that its removal
// goes through no path that another user may change, and removes a name only
// while it still holds that file. Before the name goes, the descriptors of the
// file are closed: a FUSE file system keeps a file removed while open under a
// name of its own in the folder. SIGHUP removes the registered names when the
// process inherited that signal's default action (the handler, which every
// other signal waits for, then ends the process with the default action; an
// inherited ignore or handler is left as it is).
#ifndef VEDFATOOLS_H
#define VEDFATOOLS_H

#include <functional>
#include <string>
#include <sys/stat.h>

// The temporary folder, ending with '/': $TMPDIR, or /tmp when it is unset or empty.
std::string VeDfaTools_TemporaryFolder();

// A fresh name for a staged file of the file `name`: "." + the first bytes of
// `name` + "." + six random letters or digits.
std::string VeDfaTools_TemporaryName(const std::string& name);

// Gives the file a name in the folder open at `parent` by `make`, which
// returns the run's descriptor of the file that then stands under `name` (a
// file it created there, or the file it linked there), or -1 (errno set);
// SIGHUP waits meanwhile, so that a hangup finds the name registered or not
// made. That descriptor is closed before the name is removed. A slot, or -1
// (errno set; EMFILE when too many are registered, ENAMETOOLONG when the name
// does not fit the registry). `parent` stays open while registered.
int VeDfaTools_RegisterStagedName(int parent, const std::string& name, const std::function<int()>& make);

// Notes the descriptor `fd` through which the netCDF library writes the slot's
// file, closed before the name is removed while it still holds that file; -1
// once the library closed it.
void VeDfaTools_SetLibraryDescriptor(int slot, int fd);

// Forgets a slot: its name stays (published, or kept on purpose).
void VeDfaTools_UnregisterStagedName(int slot);

// Closes the slot's descriptors, removes its name while it holds the file it
// was given to, and forgets the slot; errno is left as it was.
void VeDfaTools_RemoveStagedName(int slot);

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
