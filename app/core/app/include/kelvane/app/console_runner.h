// Console mode: runs the project named on the command line once, prints the
// log and every message box with an automatic answer, saves the project when
// the run changed it and returns the result code. Runs that advance values
// (Serialize, Overlay) hold the project file against each other for the whole
// run; a run that advances none lets it go once it has read it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kelvane/platform/file_stamp.h"

namespace kv {

// Result codes of a console run (also the process exit code).
enum ConsoleResult : int {
    kResultSuccess = 0,
    kResultFailure = 1,
    kResultNoProject = 3,
    kResultSaveFailed = 26,
    // A signal stopped the run (its targets were switched off). Above every
    // error number of the JTAG library, and below the shell's 126 and up.
    kResultStopped = 100,
};

// Runs the project the command line names; stores the result in the result
// code global and returns it.
int RunCommandLine(const std::string& commandLine);
// The project file a run locked: the file a symbolic link led to when it was
// locked (a link re-pointed during the run leads the next run elsewhere, not
// this run's save), and its stamp then.
struct LockedProjectFile {
    std::string path;  // empty: the project's own path
    std::optional<FileStamp> asRead;
};

// Runs the current project once and, when the run changed it, saves it
// before reporting success; modified tells whether the run changed it. The
// save goes to the locked file, and is refused when that is no longer the
// one read.
int ExecuteProjectConsole(int& modified, const LockedProjectFile& locked = {});
// The text of a failed save after a run, and what the run issued that the
// file now lacks (the window's runs record their numbers as these runs do).
std::string SaveFailureText(const std::string& error, const std::vector<std::string>& issued);

}  // namespace kv
