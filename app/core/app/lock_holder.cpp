#include "kelvane/app/lock_holder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace kv {

namespace {

// The holder of a granted flock on the file in /proc/locks, whose lines read
// "1: FLOCK  ADVISORY  WRITE 1234 fe:00:10953436 0 EOF" ("->" marks a waiter),
// and where the lock stands there ("fe:00:10953436").
// An entry of the same inode on another device number is taken when none
// matches whole: an overlay reports the device of the file system above.
pid_t FlockHolder(const struct stat& file, std::string& place) {
    std::ifstream locks("/proc/locks");
    char device[32];
    std::snprintf(device, sizeof device, "%02x:%02x:", major(file.st_dev), minor(file.st_dev));
    const std::string exact = device + std::to_string(file.st_ino);
    const std::string inode = ":" + std::to_string(file.st_ino);
    pid_t sameInode = 0;
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, where;
        long pid = 0;
        if (!(fields >> number >> kind) || kind != "FLOCK") continue;
        if (!(fields >> mode >> access >> pid >> where) || pid <= 0) continue;
        if (where == exact) {
            place = where;
            return static_cast<pid_t>(pid);
        }
        if (sameInode == 0 && where.size() > inode.size() && where.ends_with(inode)) {
            sameInode = static_cast<pid_t>(pid);
            place = where;
        }
    }
    return sameInode;
}

std::string FirstLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// When the holder's run took the lock: a run sets the position of its lock's
// descriptor to that time (project_file_lock.cpp), which the process's
// descriptor list shows beside the lock ("pos:\t1765620000", "lock:\t1:
// FLOCK ... fe:00:10953436 0 EOF"). Empty when the list cannot be read (a
// process of another user) or no descriptor of it holds the lock.
std::string RunStartOf(pid_t pid, const std::string& place) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fdinfo";
    DIR* list = ::opendir(folder.c_str());
    if (list == nullptr) return {};
    long long seconds = -1;
    while (const dirent* entry = ::readdir(list)) {
        std::ifstream info(folder + "/" + entry->d_name);
        long long position = -1;
        bool holds = false;
        for (std::string line; std::getline(info, line);) {
            if (line.starts_with("pos:")) position = std::atoll(line.c_str() + 4);
            if (line.starts_with("lock:") && line.find(" " + place + " ") != std::string::npos)
                holds = true;
        }
        if (holds) {
            seconds = position;
            break;
        }
    }
    ::closedir(list);
    if (seconds <= 0) return {};
    const auto started = static_cast<std::time_t>(seconds);
    std::tm local {};
    char text[32];
    if (::localtime_r(&started, &local) == nullptr ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0)
        return {};
    return text;
}

}  // namespace

std::string DescribeLockHolder(int fd) {
    struct stat file {};
    std::string place;
    const pid_t pid = ::fstat(fd, &file) == 0 ? FlockHolder(file, place) : 0;
    if (pid <= 0) return "a process this system does not name";
    std::string text = "process " + std::to_string(pid);
    const std::string program = FirstLine("/proc/" + std::to_string(pid) + "/comm");
    if (!program.empty()) text += " (" + program + ")";
    const std::string since = RunStartOf(pid, place);
    if (!since.empty()) text += ", its run started " + since;
    return text;
}

}  // namespace kv
