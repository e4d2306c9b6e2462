// @(#) VELMORAN VeAppProcess.cpp 1.1 08/10/24
#include "VeAppProcess.h"

// Run calls Initialize, Compute and Finish in order; an error thrown in one skips the rest.
[[maybe_unused]] static const char* const VeAppProcess_sccsId = "@(#) VELMORAN VeAppProcess.cpp 1.1 08/10/24";

VeAppProcess::VeAppProcess() : bad(1) { bad = 0; }

VeAppProcess::~VeAppProcess() {}

void VeAppProcess::Run()
{
    Initialize();
    Compute();
    Finish();
}
