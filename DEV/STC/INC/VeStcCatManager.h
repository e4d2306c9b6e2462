// @(#) VELMORAN VeStcCatManager.h 1.4 08/10/24
//
// Message catalogues: finds the error and information catalogues of each system
// through the index catalogue and fetches single texts from them. Each system's
// catalogue is opened when the paths are built, at start-up, and kept open for
// the process: the library maps it and keeps no descriptor, so that a later
// text needs neither a free descriptor nor the working folder that a relative
// directory was named from. A catalogue that could not be opened is tried
// again at each lookup.
#ifndef VESTCCATMANAGER_H
#define VESTCCATMANAGER_H

#include <nl_types.h>
#include <string>
#include <vector>

// Name of the index catalogue in the catalogue directory.
extern const char* const VeStc_k_indexFileName;
// Extension of every catalogue file.
extern const char* const VeStc_k_filesExtension;

class VeStcCatManager
{
public:
    VeStcCatManager();
    virtual ~VeStcCatManager();

    // Builds the 14 catalogue paths from the index in the directory and opens
    // the catalogues they name; never raises.
    void Initialize(const std::string& directory, const std::string& language);
    // Error text of a system, "" on any failure; never raises.
    std::string GetError(int systemId, int number);
    // Information text of a system, "" when the catalogue or the text is missing;
    // raises for a bad system id and before Initialize.
    std::string GetInfo(int systemId, int number);
    // One text of one catalogue, opened for this lookup only; "" on failure; never raises.
    std::string GetMessage(const std::string& path, int set, int number);

    int IsBad() const { return bad; }
    // Path of a system's error or information catalogue ("" before Initialize).
    std::string GetErrorFile(int systemId) const;
    std::string GetInfoFile(int systemId) const;

private:
    // Fills the paths of systems 1..7 from one set of the index.
    void ReadPaths(const std::string& indexPath, int set, const std::string& directory, const std::string& language,
                   std::vector<std::string>& paths);
    // One text of a system's catalogue, opened when it is not yet.
    std::string GetSystemText(const std::vector<std::string>& paths, std::vector<nl_catd>& catalogues, int systemId,
                              int number);
    // One text of an open catalogue, "" when it has none.
    static std::string GetText(nl_catd catalogue, const std::string& path, int set, int number);
    // The catalogue at `path`, nl_catd(-1) when it cannot be opened.
    static nl_catd Open(const std::string& path);
    void CloseAll();
    void ReportUnopenable(const std::string& path);

    int bad;
    std::vector<std::string> errorFiles;   // 7 paths (index = system id - 1); empty before Initialize
    std::vector<std::string> infoFiles;
    std::vector<nl_catd> errorCatalogues;  // the open catalogues of those paths, nl_catd(-1) where not open
    std::vector<nl_catd> infoCatalogues;
    int diagnosing;                        // 1 while an unopenable catalogue is being reported
};

extern VeStcCatManager VeStc_g_catManager;

#endif
