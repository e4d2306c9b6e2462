// File systems mounted for a test: exFAT and NTFS media (real file systems on
// a loop device, through their FUSE drivers), ext4 on a loop device, a tmpfs, and bindfs models of
// shares over a folder of the work folder. Each is mounted at a folder of the
// work folder for the object's life, then unmounted and its loop device
// detached. Where loop devices, FUSE, the tools or the right to mount are
// missing (a chroot, a container), Unavailable() says why.
#ifndef VETESTMOUNT_H
#define VETESTMOUNT_H

#include "VeTestUnprivilegedConverter.h"

#include <string>
#include <vector>

class VeTestMount
{
public:
    enum Type { k_exfat, k_ntfs, k_ext4, k_tmpfs, k_bindfs };

    // Mounts a file system of that type at the folder `name` of the user's work
    // folder. `options` are added to "allow_other" (or, for a tmpfs, given
    // alone, or, for ext4, not at all) as mount options, and for bindfs given as its arguments before the
    // folder "<name>.source" (mode 0777) that it shows. Images are `imageBytes`
    // long.
    VeTestMount(const VeTestUnprivilegedConverter& user, Type type, const std::vector<std::string>& options = {},
                long imageBytes = 8L << 20, const std::string& name = "mnt");
    ~VeTestMount();
    VeTestMount(const VeTestMount&) = delete;
    VeTestMount& operator=(const VeTestMount&) = delete;

    // Why it could not be mounted; "" when it is.
    const std::string& Unavailable() const { return unavailable_; }
    const std::string& Path() const { return path_; }
    // The folder that a bindfs mount shows.
    const std::string& Source() const { return source_; }

private:
    void Mount(const std::string& program, const std::vector<std::string>& args);

    std::string path_;
    std::string source_;
    std::string loop_;
    std::string unavailable_;
    bool mounted_ = false;
};

// A name of the mount's type, for the traces of the tests.
const char* VeTestMountName(VeTestMount::Type type);

#endif
