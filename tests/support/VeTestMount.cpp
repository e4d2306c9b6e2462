/*
 * Mounts a test file system at a folder of the user's work folder by running the system's mount
 * tools as child programs, and records in unavailable_ why it could not. The constructor checks
 * for root first and mounts a tmpfs directly. Every other type first needs /dev/fuse. bindfs shows
 * a separate source folder. The loop image types create an image file, size it, attach it with
 * losetup, format it and mount it. The destructor undoes this in reverse: it unmounts when
 * mounted_ is set, then detaches loop_ when it is not empty.
 */
#include "VeTestMount.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Runs a program quietly; false when it failed. Its first line of output in `out`.
bool Run(const std::string& program, const std::vector<std::string>& args, std::string* out = nullptr)
{
    const VeTestRun run = VeTestRunProgram(program, args);
    // Keeps the output up to the first newline, or all of it when there is none.
    if (out != nullptr) *out = run.out.substr(0, run.out.find('\n'));
    return run.status == 0;
}

std::string Joined(const std::vector<std::string>& options, std::string joined)
{
    // A comma is added only after a non-empty start: {"uid=1000"} after "mode=0755" gives
    // "mode=0755,uid=1000".
    for (const std::string& option : options) joined += (joined.empty() ? "" : ",") + option;
    return joined;
}
}

VeTestMount::VeTestMount(const VeTestUnprivilegedConverter& user, Type type, const std::vector<std::string>& options,
                         long imageBytes, const std::string& name)
    : path_(user.Folder(name, 0755))
{
    // path_ has already been created by the initializer, even when nothing is mounted.
    if (geteuid() != 0) {
        unavailable_ = "not root";
        return;
    }
    if (type == k_tmpfs) {
        Mount("/bin/mount", {"-t", "tmpfs", "-o", Joined(options, "mode=0755"), "tmpfs", path_});
        return;
    }
    // This check applies to every type but tmpfs, including ext4, which is mounted without FUSE.
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
        unavailable_ = "no FUSE device";
        return;
    }
    if (type == k_bindfs) {
        source_ = user.Folder(name + ".source", 0777);
        std::vector<std::string> args = {"-o", "allow_other"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {source_, path_});
        Mount("/usr/bin/bindfs", args);
        return;
    }
    // The image is created empty and then extended to imageBytes by truncate. "--show" makes
    // losetup print the device it chose, and that device is kept in loop_.
    const std::string image = user.Dir().Write(name + ".image", "");
    if (truncate(image.c_str(), imageBytes) != 0 || !Run("/usr/sbin/losetup", {"-f", "--show", image}, &loop_)) {
        unavailable_ = "no loop device";
        // Cleared so that the destructor does not try to detach a device that was never attached.
        loop_.clear();
        return;
    }
    const std::string mountOptions = Joined(options, "allow_other");
    if (type == k_ext4) {
        if (Run("/sbin/mkfs.ext4", {"-q", "-F", loop_})) Mount("/bin/mount", {"-t", "ext4", loop_, path_});
    } else if (type == k_ntfs) {
        if (Run("/usr/sbin/mkntfs", {"-Q", "-F", loop_})) Mount("/usr/bin/ntfs-3g", {"-o", mountOptions, loop_, path_});
    } else if (Run("/usr/sbin/mkfs.exfat", {loop_})) {
        Mount("/usr/sbin/mount.exfat-fuse", {"-o", mountOptions, loop_, path_});
    }
    // A failed Mount has already set its own reason, so this message covers only the case where
    // the formatting tool failed.
    if (!mounted_ && unavailable_.empty()) unavailable_ = "no mkfs.exfat, mkntfs or mkfs.ext4";
}

VeTestMount::~VeTestMount()
{
    // Unmounts before detaching, because the loop device stays busy while it is mounted.
    if (mounted_) Run("/bin/umount", {path_});
    if (!loop_.empty()) Run("/usr/sbin/losetup", {"-d", loop_});
}

void VeTestMount::Mount(const std::string& program, const std::vector<std::string>& args)
{
    // Checking that the program is executable first avoids running a missing tool; the reason is
    // the same whether the tool is missing or failed.
    mounted_ = access(program.c_str(), X_OK) == 0 && Run(program, args);
    if (!mounted_) unavailable_ = program + " cannot mount here";
}

const char* VeTestMountName(VeTestMount::Type type)
{
    switch (type) {
    case VeTestMount::k_exfat: return "exFAT";
    case VeTestMount::k_ntfs: return "NTFS";
    case VeTestMount::k_ext4: return "ext4";
    case VeTestMount::k_tmpfs: return "tmpfs";
    case VeTestMount::k_bindfs: return "bindfs";
    }
    // Reached only for a value outside the enum.
    return "";
}
