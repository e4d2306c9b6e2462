// @(#) VELMORAN VeAppBuildId.h 1.1 08/10/24
#ifndef VEAPPBUILDID_H
#define VEAPPBUILDID_H

// "Last build : <date time> on <host>", generated when the program is built.
extern const char* VeApp_k_buildId;

#endif
