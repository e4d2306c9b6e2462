/*
 * Reads and writes the four fs.protected_* values under /proc/sys/fs through one table that pairs
 * each path with a member pointer of VeTestProtections, so reading, comparing and writing all loop
 * over the same entries. Values turns a Set into concrete values, and Unavailable tells whether
 * the other set can be applied here. A VeTestKernelSettings object writes its values when
 * constructed and writes the earlier ones back in its destructor. In each direction only the
 * values that differ are written.
 */
#include "VeTestKernelSettings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
struct Setting
{
    const char* path;
    // read.*s.value selects the field this entry stands for.
    int VeTestProtections::*value;
};

const Setting k_settings[] = {
    {"/proc/sys/fs/protected_symlinks", &VeTestProtections::symlinks},
    {"/proc/sys/fs/protected_hardlinks", &VeTestProtections::hardlinks},
    {"/proc/sys/fs/protected_regular", &VeTestProtections::regular},
    {"/proc/sys/fs/protected_fifos", &VeTestProtections::fifos},
};

bool ReadValue(const char* path, int& value)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[32] = {};
    // The buffer is zeroed and at most 31 bytes are read, so the text stays terminated for strtol.
    const ssize_t length = read(fd, text, sizeof text - 1);
    close(fd);
    if (length <= 0) return false;
    char* end = nullptr;
    const long read = std::strtol(text, &end, 10);
    // A number followed by anything, such as the newline, is accepted; only text with no leading
    // number fails. The long is narrowed to int.
    if (end == text) return false;
    value = static_cast<int>(read);
    return true;
}

// Writes the value; "" when the kernel took it, else the path and the system's cause.
std::string WriteValue(const char* path, int value)
{
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    const std::string text = std::to_string(value) + "\n";
    const bool written = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // errno is saved before close can change it; when open failed, it holds open's cause.
    const int cause = errno;
    if (fd >= 0) close(fd);
    return written ? "" : std::string(path) + " cannot be written: " + std::strerror(cause);
}

// Writes every value that differs from the one in force; the first failure, or "".
std::string WriteAll(const VeTestProtections& from, const VeTestProtections& to)
{
    std::string failure;
    for (const Setting& s : k_settings)
        if (from.*s.value != to.*s.value) {
            const std::string result = WriteValue(s.path, to.*s.value);
            // Writing goes on after a failure so the remaining values still change; only the first
            // message is kept.
            if (failure.empty()) failure = result;
        }
    return failure;
}

bool EnvironmentIs(const char* name, const char* value)
{
    const char* set = std::getenv(name);
    return set != nullptr && std::strcmp(set, value) == 0;
}
}

bool VeTestProtections::operator==(const VeTestProtections& other) const
{
    return symlinks == other.symlinks && hardlinks == other.hardlinks && regular == other.regular &&
           fifos == other.fifos;
}

std::string VeTestProtections::Text() const
{
    return "symlinks=" + std::to_string(symlinks) + " hardlinks=" + std::to_string(hardlinks) +
           " regular=" + std::to_string(regular) + " fifos=" + std::to_string(fifos);
}

VeTestProtections VeTestKernelSettings::Debian()
{
    VeTestProtections values;
    values.symlinks = 1;
    values.hardlinks = 1;
    values.regular = 2;
    values.fifos = 1;
    return values;
}

VeTestProtections VeTestKernelSettings::AllOff() { return VeTestProtections(); }

std::vector<VeTestKernelSettings::Set> VeTestKernelSettings::Sets() { return {k_current, k_other}; }

std::string VeTestKernelSettings::Name(Set set) { return set == k_current ? "Current" : "Other"; }

bool VeTestKernelSettings::Read(VeTestProtections& values)
{
    VeTestProtections read;
    for (const Setting& s : k_settings)
        if (!ReadValue(s.path, read.*s.value)) return false;
    values = read;
    return true;
}

VeTestProtections VeTestKernelSettings::Values(Set set)
{
    VeTestProtections current;
    // The result of Read is ignored; on failure current stays all zeros, so k_other then yields
    // Debian's values.
    Read(current);
    if (set == k_current) return current;
    // A machine at 1,1,2,1 gets all zeros; one at 0,0,0,0 or 1,1,0,1 gets 1,1,2,1.
    return current == Debian() ? AllOff() : Debian();
}

VeTestProtections VeTestKernelSettings::WithoutHardLinkProtection(Set set)
{
    VeTestProtections values = Values(set);
    values.hardlinks = 0;
    return values;
}

bool VeTestKernelSettings::OtherRequested()
{
    // Only the exact texts "true" and "1" count.
    return EnvironmentIs("CI", "true") || EnvironmentIs("VE_TEST_KERNEL_SETTINGS", "1");
}

std::string VeTestKernelSettings::Unavailable(Set set)
{
    // The current set is never unavailable; if /proc/sys/fs cannot be read, the constructor
    // reports that instead.
    if (set == k_current) return "";
    if (!OtherRequested()) return "not asked for (CI=true or VE_TEST_KERNEL_SETTINGS=1 asks for them)";
    VeTestProtections current;
    if (!Read(current)) return "/proc/sys/fs cannot be read";
    // Writing back the value in force changes nothing, and shows whether the
    // kernel takes a write (root, /proc/sys mounted writable).
    for (const Setting& s : k_settings) {
        const std::string failure = WriteValue(s.path, current.*s.value);
        if (!failure.empty()) return failure;
    }
    return "";
}

VeTestKernelSettings::VeTestKernelSettings(Set set) : VeTestKernelSettings(Values(set)) {}

VeTestKernelSettings::VeTestKernelSettings(const VeTestProtections& values) : wanted_(values), changed_(false)
{
    // changed_ stays false here, so the destructor writes nothing.
    if (!Read(earlier_)) {
        failure_ = "/proc/sys/fs cannot be read";
        return;
    }
    // Values already in force are not written, and the destructor restores nothing.
    if (wanted_ == earlier_) return;
    // Set before writing, so a write that fails part-way is still undone at the end.
    changed_ = true;
    failure_ = WriteAll(earlier_, wanted_);
}

VeTestKernelSettings::~VeTestKernelSettings()
{
    if (!changed_) return;
    // Every value the set may have changed is written back, as it was read.
    const std::string failure = WriteAll(wanted_, earlier_);
    if (!failure.empty()) ADD_FAILURE() << "kernel settings not restored to " << earlier_.Text() << ": " << failure;
}
