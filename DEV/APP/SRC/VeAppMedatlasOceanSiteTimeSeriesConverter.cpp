// @(#) VELMORAN VeAppMedatlasOceanSiteTimeSeriesConverter.cpp 1.3 08/10/24
#include "VeAppMedatlasOceanSiteTimeSeriesConverter.h"

#include "VeDatDefs.h"
#include "VeDatTechData.h"
#include "VeDfaMedatlasTimeSeriesLevelFile.h"
#include "VeDfaOceanSiteTimeSeriesFile.h"
#include "VeStcAccessFilePara.h"
#include "VeStcCatManager.h"
#include "VeStcDirectory.h"
#include "VeStcError.h"
#include "VeStcFile.h"
#include "VeStcReport.h"
#include "VeStcSignal.h"
#include "VeStcTools.h"
#include "VeTime.h"

#include <algorithm>

[[maybe_unused]] static const char* const VeAppMedatlasOceanSiteTimeSeriesConverter_sccsId =
    "@(#) VELMORAN VeAppMedatlasOceanSiteTimeSeriesConverter.cpp 1.3 08/10/24";

static const VeStcUnit k_unit(1, "VeAppMedatlasOceanSiteTimeSeriesConverter 1.3");

namespace
{
// Report labels of the information catalogue.
enum
{
    k_labelTitle = 15801,
    k_labelComment = 15802,
    k_labelPlatformCode = 15804,
    k_labelTimeCoverageStart = 15812,
    k_labelTimeCoverageEnd = 15813,
    k_labelInstitution = 15814,
    k_labelGf3Code = 15815,
    k_labelProfileCount = 15816,
    k_labelDeviation = 15817,
    k_labelDeviationsIgnored = 15818
};

std::string Label(int number) { return VeStc_g_catManager.GetInfo(1, number); }

// MEDATLAS header values and the OceanSITES global attributes they become.
const struct
{
    const char* header;
    const char* attribute;
} k_headerMappings[] = {
    {"SHIP_CODE", "wmo_platform_code"},
    {"INSTITUTION", "institution"},
    {"INVESTIGATOR", "pi_name"},
    {"COMMENT", "comment"},
};

// Profiles in ascending date-time, stable; profiles without a date-time after all
// others. The reader gives them in first-appearance order, which puts the time
// stamps that only a later sensor series has after all of the first series'.
void SortByDateTime(std::vector<VeDatProfile*>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const VeDatProfile* a, const VeDatProfile* b) {
        const VeTime ta = a->GetDateTime(), tb = b->GetDateTime();
        if (!ta.IsValid() || !tb.IsValid()) return ta.IsValid() && !tb.IsValid();
        return ta < tb;
    });
}
}

VeAppMedatlasOceanSiteTimeSeriesConverter::VeAppMedatlasOceanSiteTimeSeriesConverter() : noCheck(0) {}

VeAppMedatlasOceanSiteTimeSeriesConverter::~VeAppMedatlasOceanSiteTimeSeriesConverter() {}

void VeAppMedatlasOceanSiteTimeSeriesConverter::Run(int argc, char** argv)
{
    // The handler covers the whole run, the argument checks included: the report
    // gets status "ko" and its closing before the trace.
    try {
        VeStc_g_report.Begin(Label(k_labelTitle), Label(k_labelComment), VeTime(0u));
        if (argc < 4) k_unit.Raise(183, 15806);
        configFile = argv[1];
        medatlasFile = argv[2];
        netcdfFile = argv[3];
        AddRunFile(medatlasFile);
        for (int i = 4; i < argc; ++i) {
            if (!VeStcTools_Match(argv[i], "-no_check", 1)) k_unit.Raise(198, 15808, argv[i]);
            noCheck = 1;
        }
        VeAppProcess::Run();
    } catch (VeStc_e_Error&) {
        // A report that fails itself (full disk) sends its own records; the
        // run's trace and its error still follow.
        VeStc_g_report.EndAsFailed();
        k_unit.Send(218, 15808);
        throw;
    }
}

void VeAppMedatlasOceanSiteTimeSeriesConverter::AddRunFile(const std::string& path) { runFiles.push_back(path); }

void VeAppMedatlasOceanSiteTimeSeriesConverter::CheckOutputPath()
{
    // A link that the run may not follow (planted by another user) is refused
    // by the check (102), whatever the file it names; the run's files are
    // compared with the file held, not with another look at the path. A file
    // system that ignores case (exFAT, FAT, CIFS, a casefold folder) may give
    // each spelling of a file its own inode number, so a path that names one
    // of the run's files ignoring case is refused too, on every file system.
    if (!writer.CheckOutput(netcdfFile)) VeStcFile::RefuseNotReplaceable(netcdfFile);
    for (const std::string& path : runFiles)
        if (writer.IsCheckedOutput(path) || VeStcDirectory::IsSamePathIgnoringCase(netcdfFile, path))
            k_unit.Raise(__LINE__, 15820, netcdfFile);
}

void VeAppMedatlasOceanSiteTimeSeriesConverter::Initialize() {}

void VeAppMedatlasOceanSiteTimeSeriesConverter::Compute()
{
    k_unit.Trace(317, 15810, [&] {
        ReadConfigurationFile();
        CheckOutputPath();
        VeStcSignal::DeliverPending();
        CheckMedatlasFile();
        VeStcSignal::DeliverPending();
        ReadMedatlasFile();
        VeStcSignal::DeliverPending();
        WriteNetcdfFile();
    });
}

void VeAppMedatlasOceanSiteTimeSeriesConverter::Finish()
{
    k_unit.Trace(376, 15811, [&] {
        VeStc_g_report.AddStatus(1);
        VeStc_g_report.AddValue(Label(k_labelPlatformCode), GetConfigValue("wmo_platform_code"));
        VeStc_g_report.AddValue(Label(k_labelInstitution), GetConfigValue("institution"));
        VeStc_g_report.AddValue(Label(k_labelTimeCoverageStart), GetConfigValue("time_coverage_start"));
        VeStc_g_report.AddValue(Label(k_labelTimeCoverageEnd), GetConfigValue("time_coverage_end"));
        VeStc_g_report.AddValue(Label(k_labelProfileCount), static_cast<int>(profiles.size()));
        for (const std::string& code : gf3Codes) VeStc_g_report.AddValue(Label(k_labelGf3Code), code);
        VeStc_g_report.End();
    });
}

void VeAppMedatlasOceanSiteTimeSeriesConverter::SetConfigValue(const std::string& name, const std::string& value)
{
    config.AddTechData(VeDatTechData(name, value, VeDat_k_undefinedInt));
}

std::string VeAppMedatlasOceanSiteTimeSeriesConverter::GetConfigValue(const std::string& name) const
{
    return config.GetTechData(name, VeDat_k_undefinedInt).GetStringValue();
}

void VeAppMedatlasOceanSiteTimeSeriesConverter::AddParameterFile(const std::string& path)
{
    AddRunFile(path);
    VeStcAccessFilePara parameters;
    parameters.SetByFile(path);
    std::vector<std::string> keys, values;
    parameters.ReadAllIdentsValues(keys, values);
    for (std::size_t i = 0; i < keys.size(); ++i) SetConfigValue(keys.at(i), values.at(i));
}

void VeAppMedatlasOceanSiteTimeSeriesConverter::ReadConfigurationFile()
{
    k_unit.Trace(460, 15812, [&] {
        AddParameterFile(configFile);
        // One level of inclusion, always inside the first file's directory.
        if (config.HasTechData("include", VeDat_k_undefinedInt))
            AddParameterFile(VeStcDirectory::GetPath(configFile) + "/" + GetConfigValue("include"));
    });
}

void VeAppMedatlasOceanSiteTimeSeriesConverter::CheckMedatlasFile()
{
    k_unit.Trace(532, 15814, [&] {
        std::vector<std::string> deviations;
        VeDfaMedatlasTimeSeriesLevelFile reader("");
        reader.SetFileName(medatlasFile);
        reader.Open(VeDfaAsciiLineFile_k_read);
        reader.CheckContent(deviations);
        reader.Close();
        if (deviations.empty()) return;
        if (noCheck == 0)
            k_unit.Send(508, 15813);
        else
            VeStc_g_report.AddWarning(Label(k_labelDeviationsIgnored));
        const std::string label = Label(k_labelDeviation);
        for (const std::string& deviation : deviations) VeStc_g_report.AddValue(label, deviation);
        if (noCheck == 0) throw VeStc_e_Error(-1);
    });
}

void VeAppMedatlasOceanSiteTimeSeriesConverter::ReadMedatlasFile()
{
    k_unit.Trace(596, 15816, [&] {
        VeDfaMedatlasTimeSeriesLevelFile reader("");
        reader.SetFileName(medatlasFile);
        reader.Open(VeDfaAsciiLineFile_k_read);
        reader.ReadContent();
        reader.Close();
        reader.GetTechFileData(techFileData);
        reader.GetProfiles(profiles);
        if (profiles.empty()) k_unit.Raise(584, 15815);
        SortByDateTime(profiles);
    });
}

void VeAppMedatlasOceanSiteTimeSeriesConverter::WriteNetcdfFile()
{
    k_unit.Trace(705, 15817, [&] {
        for (const auto& mapping : k_headerMappings) {
            std::string value = " ";
            if (techFileData.HasTechData(mapping.header, VeDat_k_undefinedInt))
                value = techFileData.RemoveTechData(mapping.header, VeDat_k_undefinedInt).GetStringValue();
            SetConfigValue(mapping.attribute, value);
        }
        writer.Open(netcdfFile, VeDfa_k_replace);
        writer.SetConfig(config);
        writer.Init(profiles);
        for (std::size_t i = 0; i < profiles.size(); ++i) {
            VeStcSignal::DeliverPending();
            writer.SetProfile(*profiles.at(i), static_cast<int>(i));
        }
        writer.GetGf3Codes(gf3Codes);
        writer.GetConfig(config);
        writer.Close();
    });
}
