/*
 * Keeps the settings in memory as sections of key/value pairs in file order, read from and written
 * to an INI file. Load reads the file through OpenInputFile under a size limit and hands the text
 * to Parse. The getters read from sections_, while the writers also record in changed_ and lists_
 * what this program altered. Save follows a symbolic link, locks the folder, loads the file anew
 * into a second object, lays this program's changed keys and lists over it, and renames a
 * temporary file over the target. Set stores a value without marking it changed, so Parse and the
 * merge never count as edits.
 */
#include "kelvane/app/profile_settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

#include "kelvane/app/path_functions.h"
#include "kelvane/platform/input_file.h"
#include "kelvane/platform/write_all.h"

namespace kv {

namespace {

// Blanks are space, tab, CR and LF. "  a b\r" gives "a b", and a line of blanks alone gives an
// empty string.
std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Builds each prefix in turn: "/home/u/.config/X" makes "/home", "/home/u" and so on. A folder
// that already exists is passed over, and the first other failure leaves its errno in code.
bool MakeFolders(const std::string& folder, int& code) {
    std::string path;
    std::vector<std::string> parts;
    SplitPath(parts, folder);
    for (const std::string& part : parts) {
        path += "/" + part;
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
            code = errno;
            return false;
        }
    }
    return true;
}

// The file a save replaces: the target of a symbolic link, so that the link
// stays and the file it leads to gets the new text.
std::string WriteTarget(const std::string& path) {
    struct stat info {};
    // Anything but a link, including a path that cannot be examined, is written in place.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char resolved[PATH_MAX];
    // realpath resolves the whole chain of links, but only when the final file exists.
    if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
    // A link to a file not yet made: its target, beside the link when relative.
    char target[PATH_MAX];
    // One byte is held back because readlink does not end the text. An empty or failed read falls
    // back to the link's own path.
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) return path;
    const std::string link(target, static_cast<std::size_t>(n));
    if (link.front() == '/') return link;
    const std::size_t slash = path.find_last_of('/');
    // A relative target is taken beside the link: path "/h/.config/O/Kelvane.ini" with target
    // "s/K.ini" gives "/h/.config/O/s/K.ini".
    return slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
}

// Holds an exclusive lock on a folder while it lives: programs sharing one
// settings file take turns at reading and replacing it.
class FolderLock {
  public:
    // flock waits until any other holder of the folder releases it, and an interrupted wait is
    // retried. A nonzero Code() means no lock is held. Closing the descriptor in the destructor
    // releases the lock.
    explicit FolderLock(const std::string& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0) {
            code_ = errno;
            return;
        }
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            code_ = errno;
            return;
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    int Code() const { return code_; }

  private:
    int fd_ = -1;
    int code_ = 0;
};

// A line break inside a value would split the entry in the file.
std::string Clean(const std::string& value) {
    std::string clean = value;
    for (char& c : clean)
        if (c == '\n' || c == '\r') c = ' ';
    return clean;
}

// Places count from 1: index 0 with prefix "Recent" gives "Recent1".
std::string ListKey(const std::string& prefix, std::size_t index) {
    return prefix + std::to_string(index + 1);
}

bool Contains(const std::vector<std::string>& values, const std::string& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

void CProfileSettings::SetRegistryKey(const std::string& maker) {
    maker_ = maker;
}

std::string CProfileSettings::GetFilePath() const {
    if (!pathOverride_.empty()) return pathOverride_;
    std::string base;
    // XDG_CONFIG_HOME counts only when it is an absolute path. Without it, a non-empty HOME is
    // used, else /tmp.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        base = std::string(home) + "/.config";
    } else {
        base = "/tmp";
    }
    AppendBackslash(base);
    return base + maker_ + "/Kelvane.ini";
}

bool CProfileSettings::Load(std::string* error) {
    // Clearing first also empties changed_ and lists_, so changes are counted from this Load on.
    Clear();
    const std::string path = GetFilePath();
    std::string refused;
    const int fd = OpenInputFile(path, &refused);
    if (fd < 0) {
        const int code = errno;
        // A missing file loads as no settings at all and succeeds.
        if (code == ENOENT) return true;
        // What the path names when it is no file, else the system's text.
        if (error != nullptr) {
            // For these codes OpenInputFile's refusal text says what the path names instead of a
            // file.
            if (code == EISDIR || code == EINVAL)
                *error = refused;
            else
                FormatSystemError(*error, code);
        }
        return false;
    }
    std::string text;
    char buffer[4096];
    int code = 0;
    bool tooLarge = false;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) code = errno;
        if (n <= 0) break;
        // A file that grows while it is read stops at the limit as well.
        tooLarge = text.size() + static_cast<std::size_t>(n) > kMaxFileBytes;
        if (tooLarge) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (tooLarge) {
        if (error != nullptr)
            *error = "it is larger than " + std::to_string(kMaxFileBytes >> 20) +
                     " MB, more than a settings file may be";
        return false;
    }
    if (code != 0) {
        if (error != nullptr) FormatSystemError(*error, code);
        return false;
    }
    Parse(text);
    return true;
}

bool CProfileSettings::IsReadOnly() const {
    const std::string path = GetFilePath();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    // A missing file is not read-only, because Save can create it.
    return (info.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

void CProfileSettings::Parse(const std::string& text) {
    sections_.clear();
    std::istringstream in(text);
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        // A key is trimmed but its value is not: "  Width = 80" stores key "Width" with value "
        // 80", which GetProfileInt still reads as 80. A key that repeats keeps its last value, and
        // lines before the first section header are dropped.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') continue;
        if (trimmed.front() == '[' && trimmed.back() == ']') {
            section = trimmed.substr(1, trimmed.size() - 2);
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos || section.empty()) continue;
        Set(section, Trim(line.substr(0, equals)), line.substr(equals + 1));
    }
}

std::string CProfileSettings::Format() const {
    std::string text;
    for (const auto& [section, keys] : sections_) {
        // Sections are separated by a blank line, and keys follow in stored order.
        if (!text.empty()) text += '\n';
        text += "[" + section + "]\n";
        for (const auto& [key, value] : keys)
            text += key + "=" + value + "\n";
    }
    return text;
}

bool CProfileSettings::Save(std::string& error) const {
    const std::string target = WriteTarget(GetFilePath());
    const std::size_t slash = target.find_last_of('/');
    // A target without a slash lives in the current folder, which is neither made nor named.
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
    int code = 0;
    if (slash != std::string::npos && !MakeFolders(folder, code)) {
        FormatSystemError(error, code);
        return false;
    }
    // Under the lock the file is read again and only what this program
    // changed is put over it: another program's changes since this one read
    // the file, and sections this one never heard of, stay.
    FolderLock lock(folder);
    if (lock.Code() != 0) {
        FormatSystemError(error, lock.Code());
        return false;
    }
    // The file is read as it stands under the lock. If it cannot be read, Save fails with Load's
    // error and writes nothing.
    CProfileSettings merged;
    merged.SetFilePath(target);
    if (!merged.Load(&error)) return false;
    // Only keys in changed_ overwrite, so the other program's values for every other key stay.
    for (const auto& [section, keys] : sections_)
        for (const auto& [key, value] : keys)
            if (changed_.count({section, key}) != 0) merged.Set(section, key, value);
    for (const auto& [section, list] : lists_) {
        // A list written back unchanged leaves the other programs' list as it is.
        if (list.values == list.loaded) continue;
        std::vector<std::string> values = list.values;
        // The merge works like this: loaded {A,B}, values {C,A}, theirs {D,B,A}, capacity 3. D is
        // appended, B stays dropped because this program removed it, A is already present, and the
        // result is {C,A,D}.
        for (const std::string& theirs :
             merged.GetProfileList(section, list.prefix, list.capacity)) {
            if (values.size() >= list.capacity) break;
            if (!Contains(values, theirs) && !Contains(list.loaded, theirs))
                values.push_back(theirs);
        }
        merged.SetList(section, list.prefix, values, list.capacity);
    }
    const std::string text = merged.Format();

    // The temporary file sits in the target's folder, so the rename replaces the target in one
    // step within a single file system. The pid in the name keeps programs apart.
    const std::string temp = target + ".~" + std::to_string(::getpid()) + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        FormatSystemError(error, errno);
        return false;
    }
    // fsync comes before the rename so the new name never leads to unwritten text. A failing close
    // also fails the save.
    bool ok = kv::WriteAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
    code = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        FormatSystemError(error, code);
    }
    return ok;
}

const std::string* CProfileSettings::Find(const std::string& section,
                                          const std::string& key) const {
    // Set adds a section only when none of that name exists, so each section appears once and the
    // first match is the only one.
    for (const auto& [name, keys] : sections_) {
        if (name != section) continue;
        for (const auto& [k, value] : keys)
            if (k == key) return &value;
    }
    return nullptr;
}

int CProfileSettings::GetProfileInt(const std::string& section, const std::string& key,
                                    int defaultValue) const {
    const std::string* value = Find(section, key);
    if (value == nullptr) return defaultValue;
    // A stored value is read like the leading number of a C long; text that
    // is no number reads as 0.
    return static_cast<int>(std::strtol(value->c_str(), nullptr, 10));
}

std::string CProfileSettings::GetProfileString(const std::string& section, const std::string& key,
                                               const std::string& defaultValue) const {
    const std::string* value = Find(section, key);
    return value != nullptr ? *value : defaultValue;
}

void CProfileSettings::WriteProfileInt(const std::string& section, const std::string& key,
                                       int value) {
    WriteProfileString(section, key, std::to_string(value));
}

void CProfileSettings::WriteProfileString(const std::string& section, const std::string& key,
                                          const std::string& value) {
    const std::string clean = Clean(value);
    const std::string* current = Find(section, key);
    // Writing a value equal to the stored one marks nothing, so another program's change to that
    // key survives Save.
    if (current == nullptr || *current != clean) changed_.insert({section, key});
    Set(section, key, clean);
}

std::vector<std::string> CProfileSettings::GetProfileList(const std::string& section,
                                                          const std::string& prefix,
                                                          std::size_t capacity) const {
    std::vector<std::string> values;
    // Reading "Recent1=a, Recent2=, Recent3=a, Recent4=b" with capacity 4 gives {a,b}.
    for (std::size_t i = 0; i < capacity; ++i) {
        const std::string* value = Find(section, ListKey(prefix, i));
        if (value != nullptr && !value->empty() && !Contains(values, *value))
            values.push_back(*value);
    }
    return values;
}

void CProfileSettings::WriteProfileList(const std::string& section, const std::string& prefix,
                                        const std::vector<std::string>& values,
                                        std::size_t capacity) {
    // The list as loaded is recorded by the first write for a section only. Later writes keep it,
    // so Save's "dropped since Load" compares against the file's list.
    auto [written, first] = lists_.try_emplace(section);
    if (first) written->second.loaded = GetProfileList(section, prefix, capacity);
    written->second.prefix = prefix;
    written->second.capacity = capacity;
    written->second.values.clear();
    for (const std::string& value : values) {
        // Values past the capacity are cut off, and values that are empty after Clean or repeated
        // are left out.
        if (written->second.values.size() >= capacity) break;
        const std::string clean = Clean(value);
        if (!clean.empty() && !Contains(written->second.values, clean))
            written->second.values.push_back(clean);
    }
    // Every place up to the capacity is written, so a shorter list blanks the places it no longer
    // fills.
    SetList(section, prefix, written->second.values, capacity);
}

void CProfileSettings::SetList(const std::string& section, const std::string& prefix,
                               const std::vector<std::string>& values, std::size_t capacity) {
    for (std::size_t i = 0; i < capacity; ++i)
        Set(section, ListKey(prefix, i), i < values.size() ? values[i] : std::string());
}

void CProfileSettings::Set(const std::string& section, const std::string& key,
                           const std::string& clean) {
    for (auto& [name, keys] : sections_) {
        if (name != section) continue;
        for (auto& [k, v] : keys) {
            if (k == key) {
                v = clean;
                return;
            }
        }
        keys.emplace_back(key, clean);
        return;
    }
    sections_.push_back({section, {{key, clean}}});
}

CProfileSettings& GetAppProfile() {
    // Created on the first call and shared by all later callers.
    static CProfileSettings profile;
    return profile;
}

}  // namespace kv
