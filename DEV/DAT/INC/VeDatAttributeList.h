// @(#) VELMORAN VeDatAttributeList.h 1.2 08/10/24
//
// Attributes held by value, keyed by name.
#ifndef VEDATATTRIBUTELIST_H
#define VEDATATTRIBUTELIST_H

#include "VeDatAttribute.h"
#include "VeDatKeyedList.h"

class VeDatAttributeList
{
public:
    VeDatAttributeList();
    VeDatAttributeList(const VeDatAttributeList& other);
    virtual ~VeDatAttributeList();
    VeDatAttributeList& operator=(const VeDatAttributeList& other);

    int GetAttributeCount() const;
    int GetAttributeIndex(const std::string& name) const;
    int HasAttribute(const std::string& name) const;
    VeDatAttribute GetAttribute(int index) const;
    VeDatAttribute GetAttribute(const std::string& name) const;
    // Replaces the first attribute of the same name, moving it to the end.
    void AddAttribute(const VeDatAttribute& attribute);
    VeDatAttribute RemoveAttribute(int index);
    VeDatAttribute RemoveAttribute(const std::string& name);
    void RemoveAllAttributes();

    bool operator==(const VeDatAttributeList& other) const;
    bool operator!=(const VeDatAttributeList& other) const { return !(*this == other); }

    // Traits of the keyed list: an attribute's key is its name, an empty name is refused, and the
    // three numbers are the errors sent for a bad index, a missing name and an empty name.
    struct Keys : VeDatTextKeys
    {
        // Returns a reference into the attribute, so looking a key up copies no name.
        static const Key& KeyOf(const VeDatAttribute& a) { return a.GetName(); }
        static bool Matches(const VeDatAttribute& a, const Key& key) { return a.GetName() == key; }
        static const VeStcUnit& Unit();
        static constexpr int k_badIndex = 4701;
        static constexpr int k_notFound = 4703;
        static constexpr int k_emptyKey = 4704;
    };

private:
    // The default plain store, so a lookup by name finds the first attribute with it, as a scan
    // from the front would.
    VeDatKeyedList<VeDatAttribute, Keys> attributes;
};

#endif
