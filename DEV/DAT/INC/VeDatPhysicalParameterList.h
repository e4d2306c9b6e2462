// @(#) VELMORAN VeDatPhysicalParameterList.h 1.2 08/10/24
//
// Physical-parameter descriptions held by value, keyed by code, with a second
// lookup by GF3 code. Entries are reached only through their codes.
#ifndef VEDATPHYSICALPARAMETERLIST_H
#define VEDATPHYSICALPARAMETERLIST_H

#include "VeDatKeyedList.h"
#include "VeDatPhysicalParameter.h"

class VeDatPhysicalParameterList
{
public:
    VeDatPhysicalParameterList();
    VeDatPhysicalParameterList(const VeDatPhysicalParameterList& other);
    virtual ~VeDatPhysicalParameterList();
    VeDatPhysicalParameterList& operator=(const VeDatPhysicalParameterList& other);

    int GetPhysicalParameterIndexByCode(const std::string& code) const;
    int HasPhysicalParameterByCode(const std::string& code) const;
    VeDatPhysicalParameter GetPhysicalParameterByCode(const std::string& code) const;
    int GetPhysicalParameterIndexByGf3Code(const std::string& gf3Code) const;
    int HasPhysicalParameterByGf3Code(const std::string& gf3Code) const;
    VeDatPhysicalParameter GetPhysicalParameterByGf3Code(const std::string& gf3Code) const;

    void AddPhysicalParameter(const VeDatPhysicalParameter& parameter);
    // Appends even when the code is present; lookups then find the earliest entry.
    void AddNoUniquePhysicalParameter(const VeDatPhysicalParameter& parameter);
    void RemoveAllPhysicalParameters();

    bool operator==(const VeDatPhysicalParameterList& other) const;
    bool operator!=(const VeDatPhysicalParameterList& other) const { return !(*this == other); }

    struct Keys : VeDatTextKeys
    {
        static const Key& KeyOf(const VeDatPhysicalParameter& p) { return p.GetCode(); }
        static bool Matches(const VeDatPhysicalParameter& p, const Key& key) { return p.GetCode() == key; }
        static const VeStcUnit& Unit();
        static constexpr int k_notFound = 1100;
        static constexpr int k_emptyKey = 1103;
    };

private:
    VeDatKeyedList<VeDatPhysicalParameter, Keys> parameters;
};

#endif
