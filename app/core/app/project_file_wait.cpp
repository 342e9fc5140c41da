/*
 * Routes project-file locking through one process-wide, replaceable function: SetProjectFileWait
 * swaps it in and returns the previous one, and without one LockProjectFile calls Acquire with the
 * environment's wait limit.
 */
#include "kelvane/app/project_file_wait.h"

#include <utility>

#include "kelvane/app/project_file_lock.h"

namespace kv {

namespace {

ProjectFileWait& Installed() {
    static ProjectFileWait wait;
    return wait;
}

}  // namespace

ProjectFileWait SetProjectFileWait(ProjectFileWait wait) {
    return std::exchange(Installed(), std::move(wait));
}

bool LockProjectFile(CProjectFileLock& lock, const std::string& path) {
    if (Installed()) return Installed()(lock, path);
    return lock.Acquire(path, CProjectFileLock::WaitLimitFromEnvironment({}), {});
}

}  // namespace kv
