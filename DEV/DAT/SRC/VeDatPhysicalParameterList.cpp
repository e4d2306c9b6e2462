// @(#) VELMORAN VeDatPhysicalParameterList.cpp 1.2 08/10/24
#include "VeDatPhysicalParameterList.h"

[[maybe_unused]] static const char* const VeDatPhysicalParameterList_sccsId =
    "@(#) VELMORAN VeDatPhysicalParameterList.cpp 1.2 08/10/24";

// Unit for this list's traces; Keys::Unit returns it, so errors raised through the keys carry this
// location.
static const VeStcUnit k_unit(3, "VeDatPhysicalParameterList 1.2");

const VeStcUnit& VeDatPhysicalParameterList::Keys::Unit() { return k_unit; }

// Match of an entry by GF3 code, the list's second lookup.
static auto HasGf3Code(const std::string& gf3Code)
{
    // The matcher holds a reference to gf3Code, so it may be used only while the caller's string
    // lives; both uses here consume it within the same call.
    return [&gf3Code](const VeDatPhysicalParameter& p) { return p.GetGf3Code() == gf3Code; };
}

VeDatPhysicalParameterList::VeDatPhysicalParameterList() {}

VeDatPhysicalParameterList::VeDatPhysicalParameterList(const VeDatPhysicalParameterList& other)
    : parameters(other.parameters)
{
}

VeDatPhysicalParameterList::~VeDatPhysicalParameterList() {}

VeDatPhysicalParameterList& VeDatPhysicalParameterList::operator=(const VeDatPhysicalParameterList& other)
{
    parameters = other.parameters;
    return *this;
}

int VeDatPhysicalParameterList::GetPhysicalParameterIndexByCode(const std::string& code) const
{
    // Lookup by code goes through the keyed list; the Has method treats a result of -1 as absent.
    return parameters.IndexOf(code);
}

int VeDatPhysicalParameterList::HasPhysicalParameterByCode(const std::string& code) const
{
    return GetPhysicalParameterIndexByCode(code) != -1;
}

VeDatPhysicalParameter VeDatPhysicalParameterList::GetPhysicalParameterByCode(const std::string& code) const
{
    return k_unit.Trace(__LINE__, 1101, [&] { return parameters.Find(code); });
}

int VeDatPhysicalParameterList::GetPhysicalParameterIndexByGf3Code(const std::string& gf3Code) const
{
    // Lookup by GF3 code goes through the matcher rather than the key the list is indexed by.
    return parameters.IndexWhere(HasGf3Code(gf3Code));
}

int VeDatPhysicalParameterList::HasPhysicalParameterByGf3Code(const std::string& gf3Code) const
{
    return GetPhysicalParameterIndexByGf3Code(gf3Code) != -1;
}

VeDatPhysicalParameter VeDatPhysicalParameterList::GetPhysicalParameterByGf3Code(const std::string& gf3Code) const
{
    // The GF3 code is handed to FindWhere beside the matcher; a failure is traced under 1102,
    // apart from the 1101 of the code lookup.
    return k_unit.Trace(__LINE__, 1102, [&] { return parameters.FindWhere(HasGf3Code(gf3Code), gf3Code); });
}

void VeDatPhysicalParameterList::AddPhysicalParameter(const VeDatPhysicalParameter& parameter)
{
    k_unit.Trace(__LINE__, 1104, [&] { parameters.Add(parameter); });
}

void VeDatPhysicalParameterList::AddNoUniquePhysicalParameter(const VeDatPhysicalParameter& parameter)
{
    // Append is the keyed list's other insertion, traced under 1105 where Add uses 1104.
    k_unit.Trace(__LINE__, 1105, [&] { parameters.Append(parameter); });
}

void VeDatPhysicalParameterList::RemoveAllPhysicalParameters() { parameters.Clear(); }

bool VeDatPhysicalParameterList::operator==(const VeDatPhysicalParameterList& other) const
{
    return parameters == other.parameters;
}
