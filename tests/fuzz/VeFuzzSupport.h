// Set-up shared by the fuzz targets: the process as a run has it (UTC reference
// zone, catalogues loaded, records appended to a log file), a private folder for
// the files a target needs, and the input written where the readers can open it.
#ifndef VEFUZZSUPPORT_H
#define VEFUZZSUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

// Once per process, from LLVMFuzzerInitialize. Also turns an exception that
// escapes a target into an abort, which libFuzzer reports as a crash with its input.
void VeFuzzSetUp();

// Writes the input over the file "input" of the private folder and empties the
// log, so that neither grows from one input to the next. Returns the file's path.
std::string VeFuzzWriteInput(const std::uint8_t* data, std::size_t size);

// Makes the private folder the current directory for the life of the object,
// so that a relative name in an input can only name the files of that folder.
class VeFuzzInPrivateFolder
{
public:
    VeFuzzInPrivateFolder();
    ~VeFuzzInPrivateFolder();
    VeFuzzInPrivateFolder(const VeFuzzInPrivateFolder&) = delete;
    VeFuzzInPrivateFolder& operator=(const VeFuzzInPrivateFolder&) = delete;

private:
    int saved_;
};

#endif
