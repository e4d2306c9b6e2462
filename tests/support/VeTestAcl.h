// POSIX ACLs of test files, through libacl, in the short text form of getfacl
// without comments ("user::rw-,user:1234:rw-,group::r--,mask::rw-,other::---").
#ifndef VETESTACL_H
#define VETESTACL_H

#include <string>

// Sets the access ACL (or, with `defaults`, the default ACL of a folder) from
// its text; false when the file system takes no ACL.
bool VeTestSetAcl(const std::string& path, const std::string& text, bool defaults = false);
// The access ACL of a file, its minimal form included; "" when it cannot be read.
std::string VeTestAcl(const std::string& path);

#endif
