// Makes a folder the current directory for the life of the object.
#ifndef VETESTWORKDIR_H
#define VETESTWORKDIR_H

#include <climits>
#include <string>
#include <unistd.h>

class VeTestWorkDir
{
public:
    explicit VeTestWorkDir(const std::string& path)
    {
        char saved[PATH_MAX];
        saved_ = getcwd(saved, sizeof saved) != nullptr ? saved : "/";
        changed_ = chdir(path.c_str()) == 0;
    }
    ~VeTestWorkDir()
    {
        if (chdir(saved_.c_str()) != 0) changed_ = false;
    }
    bool Changed() const { return changed_; }

private:
    std::string saved_;
    bool changed_;
};

#endif
