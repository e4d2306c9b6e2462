// The MEDATLAS file as both MEDATLAS targets see it: the input written to a file,
// opened for reading as the converter opens it, given to one pass over its content.
#ifndef VEFUZZMEDATLAS_H
#define VEFUZZMEDATLAS_H

#include "VeDfaMedatlasTimeSeriesLevelFile.h"
#include "VeFuzzSupport.h"
#include "VeStcError.h"

// Runs pass(file) on the opened input; an error of the system is an expected outcome.
template <class Pass>
void VeFuzzMedatlasPass(const std::uint8_t* data, std::size_t size, Pass&& pass)
{
    VeDfaMedatlasTimeSeriesLevelFile file;
    file.SetFileName(VeFuzzWriteInput(data, size));
    try {
        file.Open(VeDfaAsciiLineFile_k_read);
        pass(file);
        file.Close();
    } catch (VeStc_e_Error&) {
    }
}

#endif
