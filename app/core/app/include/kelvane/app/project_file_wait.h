// The wait for a project file that a step other than a run or a save takes
// (the files a version-1 conversion writes beside the one it converts). The
// window installs the wait of its Execute and Save, which it tells in its log
// and offers to give up with Cancel; without one (console mode, where no
// conversion runs) the wait is told to nobody and ends at the limit.
#pragma once

#include <functional>
#include <string>

namespace kv {

class CProjectFileLock;

// Locks the file at the path, waiting while another run holds it; true when
// locked (or there is no file). On false the lock tells why: its error text,
// or GivenUp() when the user gave the wait up.
using ProjectFileWait = std::function<bool(CProjectFileLock& lock, const std::string& path)>;
// Installs the wait; returns the previous one. An empty one restores the
// silent wait.
ProjectFileWait SetProjectFileWait(ProjectFileWait wait);
bool LockProjectFile(CProjectFileLock& lock, const std::string& path);

}  // namespace kv
