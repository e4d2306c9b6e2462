// @(#) VELMORAN VeStcCatManager.h 1.4 08/10/24
// Message catalogues (placeholder until the catalogue manager lands: every text is empty).
#ifndef VESTCCATMANAGER_H
#define VESTCCATMANAGER_H

#include <string>

class VeStcCatManager
{
public:
    VeStcCatManager() {}
    virtual ~VeStcCatManager() {}
    void Initialize(const std::string&, const std::string&) {}
    std::string GetError(int, int) { return ""; }
    std::string GetInfo(int, int) { return ""; }
};

extern VeStcCatManager VeStc_g_catManager;

#endif
