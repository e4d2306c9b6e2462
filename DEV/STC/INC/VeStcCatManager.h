// @(#) VELMORAN VeStcCatManager.h 1.4 08/10/24
//
// Message catalogues: finds the error and information catalogues of each system
// through the index catalogue and fetches single texts from them. Each system's
// catalogue is opened when the paths are built, at start-up, and kept open for
// the process: the library maps it and keeps no descriptor, so that a later
// text needs neither a free descriptor nor the working folder that a relative
// directory was named from. A catalogue that could not be opened is tried
// again at each lookup; so is the index, for a catalogue that it could not
// name because it could not be opened at start-up.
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
    // The catalogues of one kind: the error ones, named by set 1 of the index,
    // or the information ones, named by set 2.
    struct Kind
    {
        explicit Kind(int s) : set(s) {}
        int set;
        std::vector<std::string> files;   // 7 paths (index = system id - 1); empty before Initialize
        std::vector<nl_catd> catalogues;  // the open catalogues of those paths, nl_catd(-1) where not open
        std::vector<int> unnamed;         // 1 where the index could not be opened to name the catalogue
    };

    // Fills the paths of systems 1..7 from the kind's set of the index; 1 for
    // each catalogue that it could not name because it could not be opened.
    std::vector<int> ReadPaths(Kind& kind);
    std::string IndexPath() const;
    // The path of the catalogue that the index names `name`, in the language given.
    std::string CataloguePath(const std::string& name) const;
    // The index's name for a catalogue that it could not name at start-up, read
    // again; the path stays as it is while the index still cannot be opened.
    void NameAgain(Kind& kind, int systemId);
    // One text of a system's catalogue, opened when it is not yet.
    std::string GetSystemText(Kind& kind, int systemId, int number);
    // GetMessage telling in `opened` whether the catalogue could be opened.
    std::string GetMessage(const std::string& path, int set, int number, int& opened);
    // One text of an open catalogue, "" when it has none.
    static std::string GetText(nl_catd catalogue, const std::string& path, int set, int number);
    // The catalogue at `path`, nl_catd(-1) when it cannot be opened.
    static nl_catd Open(const std::string& path);
    void CloseAll();
    void ReportUnopenable(const std::string& path);

    int bad;
    std::string directory;                 // the catalogue directory and language given to Initialize
    std::string language;
    Kind errors;
    Kind infos;
    int diagnosing;                        // 1 while an unopenable catalogue is being reported
};

extern VeStcCatManager VeStc_g_catManager;

#endif
