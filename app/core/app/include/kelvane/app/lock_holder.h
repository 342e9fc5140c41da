// Who holds a file's lock: the kernel lists every flock with the process that
// took it, the process table its program, and the lock's descriptor when
// the holder's run took it.
#pragma once

#include <string>

namespace kv {

// "process 1234 (CmdLineKelvane), its run started 2026-12-09 16:50:12" for the
// process holding a flock on the file open as `fd`; "a process this system
// does not name" when the lock list shows none (another machine over a
// network file system, another process namespace).
std::string DescribeLockHolder(int fd);

}  // namespace kv
