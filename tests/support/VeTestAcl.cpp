/*
 * Converts between libacl's text form and the ACLs stored on test files: one function sets an
 * access or default ACL from text, the other reads a file's access ACL back as text.
 */
#include "VeTestAcl.h"

#include <acl/libacl.h>
#include <sys/acl.h>

bool VeTestSetAcl(const std::string& path, const std::string& text, bool defaults)
{
    const acl_t acl = acl_from_text(text.c_str());
    if (acl == nullptr) return false;
    const bool set = acl_set_file(path.c_str(), defaults ? ACL_TYPE_DEFAULT : ACL_TYPE_ACCESS, acl) == 0;
    acl_free(acl);
    return set;
}

std::string VeTestAcl(const std::string& path)
{
    const acl_t acl = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    if (acl == nullptr) return "";
    // A null prefix, ',' as separator and no options give one line with unabbreviated entries.
    char* text = acl_to_any_text(acl, nullptr, ',', 0);
    const std::string result = text != nullptr ? text : "";
    // acl_free releases both the text and the ACL object that libacl allocated.
    acl_free(text);
    acl_free(acl);
    return result;
}
