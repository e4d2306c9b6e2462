// A file that fails part-way: every read of a file that the process holds open
// fails from now on, while what was already read stays read.
#ifndef VETESTFAILINGREAD_H
#define VETESTFAILINGREAD_H

#include <string>

// Puts a descriptor whose reads fail (EISDIR, "Is a directory") in place of every
// descriptor of this process that has the file open. Returns the number replaced.
int VeTestFailReadsOf(const std::string& path);

#endif
