// @(#) VELMORAN VeStcFileConf.h 1.9 08/10/24
//
// The system configuration file: the file named by VELMORAN_CONF, followed by
// the one file its INCLUDE block may name, loaded at construction and answering
// lookups of raw values by key.
#ifndef VESTCFILECONF_H
#define VESTCFILECONF_H

#include "VeStcAccessFilePara.h"

#include <string>
#include <vector>

class VeStcFileConf : public VeStcAccessFilePara
{
public:
    // Never throws: a failed load leaves the object bad (IsBad() answers 1).
    VeStcFileConf();
    ~VeStcFileConf() override;

    // The raw value of the first top-level block named key.
    std::string GetValue(const std::string& key);
    // The raw value of the first block named key inside the first top-level block named block.
    std::string GetBlockValue(const std::string& block, const std::string& key);
    // From a list-valued key "name<f>field1<f>field2...<e>name<f>...": field number
    // index (from 1) of the first entry with that name, or "" when there is none.
    std::string GetBlockTranscribing(const std::string& block, const std::string& key, const std::string& name,
                                     int index, char entrySeparator, char fieldSeparator);
    // Appends the fields at firstIndex and secondIndex (from 0) of every entry of a
    // list-valued key to the two lists.
    void GetBlockConversionLists(const std::string& block, const std::string& key,
                                 std::vector<std::string>& firstList, std::vector<std::string>& secondList,
                                 int firstIndex, int secondIndex, char entrySeparator, char fieldSeparator);

    // The configuration file's path and, when it names one, its INCLUDE file's.
    std::vector<std::string> GetFileNames() const;

private:
    void Load();

    std::string includeName;   // the INCLUDE file read, "" when none
};

#endif
