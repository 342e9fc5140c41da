#include "kelvane/platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kelvane/platform/terminal_text.h"

namespace kv {

namespace {

const char* KindOf(mode_t mode) {
    if (S_ISREG(mode)) return "";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string NotAFileText(const std::string& path, const char* kind) {
    if (std::strcmp(kind, "not a regular file") == 0) return path + " is not a regular file";
    return path + " is " + kind + ", not a file";
}

// Refuses what the path names, with errno set as the header says.
int RefuseKind(const std::string& path, const char* kind, bool folder, std::string* error) {
    *error = NotAFileText(path, kind);
    errno = folder ? EISDIR : EINVAL;
    return -1;
}

}  // namespace

int OpenInputFile(const std::string& path, std::string* error) {
    // Without O_NONBLOCK the open of a FIFO waits for a writer.
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    struct stat info {};
    if (fd < 0) {
        const int code = errno;
        // Links that lead round in a circle name no file at all.
        if (code == ELOOP) return RefuseKind(path, "a symbolic link loop", false, error);
        // A socket cannot be opened (ENXIO): what it is says more than the system's text.
        if (::stat(path.c_str(), &info) == 0 && *KindOf(info.st_mode) != '\0')
            return RefuseKind(path, KindOf(info.st_mode), S_ISDIR(info.st_mode), error);
        *error = std::strerror(code);
        errno = code;
        return -1;
    }
    if (::fstat(fd, &info) != 0) {
        *error = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    const char* kind = KindOf(info.st_mode);
    if (*kind != '\0') {
        ::close(fd);
        return RefuseKind(path, kind, S_ISDIR(info.st_mode), error);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool CheckOutputFile(const std::string& path, std::string* error) {
    // A FIFO without a reader would make even a non-blocking open fail with
    // a text that names no cause, so what is there decides first.
    struct stat there {};
    if (::stat(path.c_str(), &there) != 0) return true;
    const char* kind = KindOf(there.st_mode);
    if (*kind != '\0') {
        RefuseKind(path, kind, S_ISDIR(there.st_mode), error);
        return false;
    }
    // A file the user may not write stays as it is, although its folder
    // would let it be replaced.
    if (::access(path.c_str(), W_OK) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    return true;
}

std::FILE* OpenInputStream(const std::string& path, const char* mode, std::string* error) {
    const int fd = OpenInputFile(path, error);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, mode);
    if (file == nullptr) {
        *error = std::strerror(errno);
        ::close(fd);
    }
    return file;
}

std::string OpenFailureText(const std::string& path, const std::string& reason) {
    if (!path.empty() && reason.rfind(path, 0) == 0) return Quoted(path) + reason.substr(path.size());
    std::string text = "Cannot open " + Quoted(path);
    if (!reason.empty()) text += "\n" + reason;
    return text;
}

int GetTextChar(std::FILE* file) {
    constexpr int kDosEndOfFile = 0x1A;
    const int c = std::getc(file);
    if (c != kDosEndOfFile) return c;
    const int next = std::getc(file);
    if (next == EOF) return EOF;
    std::ungetc(next, file);
    return c;
}

}  // namespace kv
