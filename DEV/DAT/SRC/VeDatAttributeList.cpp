// @(#) VELMORAN VeDatAttributeList.cpp 1.2 08/10/24
#include "VeDatAttributeList.h"

[[maybe_unused]] static const char* const VeDatAttributeList_sccsId =
    "@(#) VELMORAN VeDatAttributeList.cpp 1.2 08/10/24";

// Unit through which this list traces its failures; Keys::Unit returns it, so errors raised
// through the keys carry this location.
static const VeStcUnit k_unit(3, "VeDatAttributeList 1.2");

const VeStcUnit& VeDatAttributeList::Keys::Unit() { return k_unit; }

VeDatAttributeList::VeDatAttributeList() {}
VeDatAttributeList::VeDatAttributeList(const VeDatAttributeList& other) : attributes(other.attributes) {}
VeDatAttributeList::~VeDatAttributeList() {}

VeDatAttributeList& VeDatAttributeList::operator=(const VeDatAttributeList& other)
{
    attributes = other.attributes;
    return *this;
}

int VeDatAttributeList::GetAttributeCount() const { return attributes.Count(); }

// HasAttribute treats a result of -1 from IndexOf as an absent name.
int VeDatAttributeList::GetAttributeIndex(const std::string& name) const { return attributes.IndexOf(name); }

int VeDatAttributeList::HasAttribute(const std::string& name) const { return GetAttributeIndex(name) != -1; }

VeDatAttribute VeDatAttributeList::GetAttribute(int index) const
{
    // The lookup runs under Trace with number 4702, shared by the index and the name overloads, so
    // a failing At or Find is traced against this unit and line.
    return k_unit.Trace(__LINE__, 4702, [&] { return attributes.At(index); });
}

VeDatAttribute VeDatAttributeList::GetAttribute(const std::string& name) const
{
    return k_unit.Trace(__LINE__, 4702, [&] { return attributes.Find(name); });
}

void VeDatAttributeList::AddAttribute(const VeDatAttribute& attribute)
{
    // Additions trace under 4705 and both removals under 4706, whichever key form is used.
    k_unit.Trace(__LINE__, 4705, [&] { attributes.Add(attribute); });
}

VeDatAttribute VeDatAttributeList::RemoveAttribute(int index)
{
    return k_unit.Trace(__LINE__, 4706, [&] { return attributes.RemoveAt(index); });
}

VeDatAttribute VeDatAttributeList::RemoveAttribute(const std::string& name)
{
    return k_unit.Trace(__LINE__, 4706, [&] { return attributes.Remove(name); });
}

void VeDatAttributeList::RemoveAllAttributes() { attributes.Clear(); }

// Equality is decided entirely by the keyed list of attributes.
bool VeDatAttributeList::operator==(const VeDatAttributeList& other) const { return attributes == other.attributes; }
