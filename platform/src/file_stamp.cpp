/*
 * Builds a FileStamp from one stat result, taken either by path through stat, which follows a
 * symbolic link, or from an open descriptor through fstat. A failing call gives nullopt, never a
 * partly filled stamp.
 */
#include "kelvane/platform/file_stamp.h"

#include <sys/stat.h>

namespace kv {

namespace {

FileStamp StampOf(const struct stat& info) {
    FileStamp stamp;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    // Seconds are widened to 64 bits before scaling, so 2 s and 5 ns become 2000000005.
    stamp.modifiedNs = std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changedNs = std::int64_t{info.st_ctim.tv_sec} * 1000000000 + info.st_ctim.tv_nsec;
    stamp.names = info.st_nlink;
    return stamp;
}

}  // namespace

std::optional<FileStamp> StampOfPath(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return StampOf(info);
}

std::optional<FileStamp> StampOfDescriptor(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    return StampOf(info);
}

}  // namespace kv
