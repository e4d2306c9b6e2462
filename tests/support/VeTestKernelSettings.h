// The kernel's protections of shared sticky folders (fs.protected_symlinks,
// fs.protected_hardlinks, fs.protected_regular, fs.protected_fifos) for tests
// whose behaviour depends on them. Such tests run at the machine's own settings
// always, and also at the other usual set (a Debian host's, or all off) when
// CI=true or VE_TEST_KERNEL_SETTINGS=1. The settings are the whole machine's:
// the tests that change them belong to a program that CTest runs alone
// (RUN_SERIAL).
//
//   INSTANTIATE_TEST_SUITE_P(Settings, MyTest, testing::ValuesIn(VeTestKernelSettings::Sets()),
//                            VeTestKernelSettings::ParamName);
//   TEST_P(MyTest, Case) {
//       VE_SKIP_UNLESS_KERNEL_SETTINGS(GetParam());
//       const VeTestKernelSettings settings(GetParam());   // applied until the end of the scope
//       ASSERT_TRUE(settings.Applied()) << settings.Failure();
//       ...
//   }
#ifndef VETESTKERNELSETTINGS_H
#define VETESTKERNELSETTINGS_H

#include <string>
#include <vector>

// One value for each protection, as /proc/sys/fs holds them.
struct VeTestProtections
{
    int symlinks = 0;
    int hardlinks = 0;
    int regular = 0;
    int fifos = 0;

    bool operator==(const VeTestProtections& other) const;
    bool operator!=(const VeTestProtections& other) const { return !(*this == other); }
    // "symlinks=1 hardlinks=1 regular=2 fifos=1".
    std::string Text() const;
};

class VeTestKernelSettings
{
public:
    // Which settings a test runs under: the machine's own, or the other usual set.
    enum Set { k_current, k_other };

    // A Debian host's (its procps package sets them) and all protections off.
    static VeTestProtections Debian();
    static VeTestProtections AllOff();

    // Both sets, for a value-parameterized test; the other one skips unless requested.
    static std::vector<Set> Sets();
    // "Current" or "Other", for the names of the instantiated tests.
    static std::string Name(Set set);
    template <class ParamInfo>
    static std::string ParamName(const ParamInfo& info)
    {
        return Name(info.param);
    }

    // The machine's settings now; false (and the values left as they are) when
    // /proc/sys/fs cannot be read.
    static bool Read(VeTestProtections& values);
    // The values the set stands for: the current ones, or for k_other all off
    // when the machine has Debian's and Debian's otherwise.
    static VeTestProtections Values(Set set);
    // The same with the protection of hard links off (fs.protected_hardlinks=0,
    // the kernel's own default), where any user may link any file.
    static VeTestProtections WithoutHardLinkProtection(Set set);
    // True when the run asks for the other set as well (CI=true or VE_TEST_KERNEL_SETTINGS=1).
    static bool OtherRequested();
    // Why the set cannot be applied here ("" when it can): the other set was not
    // asked for, or /proc/sys/fs cannot be read or written.
    static std::string Unavailable(Set set);

    // Applies the set's values; the destructor writes back the values read
    // before (also when the test fails or throws).
    explicit VeTestKernelSettings(Set set);
    // Applies the values given: a set beyond the usual two (one protection of
    // a set turned off), which a test applies only where the other set may be.
    explicit VeTestKernelSettings(const VeTestProtections& values);
    ~VeTestKernelSettings();
    VeTestKernelSettings(const VeTestKernelSettings&) = delete;
    VeTestKernelSettings& operator=(const VeTestKernelSettings&) = delete;

    // True when every value of the set is in force.
    bool Applied() const { return failure_.empty(); }
    // What went wrong applying them ("" when nothing did).
    const std::string& Failure() const { return failure_; }
    // The values in force for the scope.
    const VeTestProtections& InForce() const { return wanted_; }

private:
    VeTestProtections earlier_;
    VeTestProtections wanted_;
    bool changed_;
    std::string failure_;
};

// Skips the test, with the reason, when the set cannot be applied here.
#define VE_SKIP_UNLESS_KERNEL_SETTINGS(set)                                                                            \
    if (!VeTestKernelSettings::Unavailable(set).empty())                                                              \
    GTEST_SKIP() << VeTestKernelSettings::Name(set) << " kernel settings: " << VeTestKernelSettings::Unavailable(set)

// Skips the test when the set cannot be applied here, and otherwise applies it
// until the end of the scope (as `settings`), the values in force in the trace.
#define VE_KERNEL_SETTINGS_FOR_THE_SCOPE(set)                                                                          \
    VE_SKIP_UNLESS_KERNEL_SETTINGS(set);                                                                               \
    const VeTestKernelSettings settings(set);                                                                          \
    ASSERT_TRUE(settings.Applied()) << settings.Failure();                                                             \
    SCOPED_TRACE("kernel settings " + settings.InForce().Text())

// The same with the set's protection of hard links off, applied only where the
// other set may be (it changes the machine's settings beyond the usual two).
#define VE_KERNEL_SETTINGS_WITHOUT_HARD_LINK_PROTECTION_FOR_THE_SCOPE(set)                                            \
    VE_SKIP_UNLESS_KERNEL_SETTINGS(VeTestKernelSettings::k_other);                                                     \
    const VeTestKernelSettings settings(VeTestKernelSettings::WithoutHardLinkProtection(set));                        \
    ASSERT_TRUE(settings.Applied()) << settings.Failure();                                                             \
    SCOPED_TRACE("kernel settings " + settings.InForce().Text())

#endif
