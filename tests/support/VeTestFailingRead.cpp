/*
 * Lists /proc/self/fd and, for each descriptor on the same device and inode as the path, uses dup2
 * to put a descriptor of "/" over that number, so later reads through it fail while the number
 * stays open.
 */
#include "VeTestFailingRead.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int VeTestFailReadsOf(const std::string& path)
{
    struct stat target;
    if (stat(path.c_str(), &target) != 0) return 0;
    const int failing = open("/", O_RDONLY | O_DIRECTORY);
    if (failing < 0) return 0;
    int replaced = 0;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(fds)) {
            const int fd = std::atoi(entry->d_name);
            struct stat status;
            if (entry->d_name[0] == '.' || fd == failing || fstat(fd, &status) != 0) continue;
            if (status.st_dev == target.st_dev && status.st_ino == target.st_ino && dup2(failing, fd) == fd) ++replaced;
        }
        closedir(fds);
    }
    close(failing);
    return replaced;
}
