// The window's ownership of its project file, beside console stations that
// run the same file: the lock a run or a save takes (the wait told in the log
// and given up at once with Cancel), the file read again when a station
// changed it, and the serial numbers a window run issued, recorded in the
// file under the run's lock before the run's result, as a console run records
// them. What else the window changed stays unsaved and marked.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace kv {
class CCommandOverlay;
class CExecuteParams;
class CProjectFileLock;
}  // namespace kv

namespace kv::ui {

class CDocKelvane;

class CProjectFileOwner {
  public:
    // `tell` shows a line in the log and the status bar; `waiting` is told
    // when a wait for the lock begins (true) and ends (false); the Cancel of
    // a wait is a child of `parent`.
    CProjectFileOwner(CDocKelvane* document, QWidget* parent,
                      std::function<void(const std::string&)> tell,
                      std::function<void(bool)> waiting);

    // Locks the file, waiting while another run holds it. False when the
    // lock cannot be taken (said in a box) or the user gave the wait up
    // (said in the log; GaveUp() tells which).
    bool Lock(CProjectFileLock& lock, const std::string& path);
    bool GaveUp() const { return gaveUp_; }

    // Locks the document's file for a run (true when it has none). A file
    // that changed on disk since the window read it is read again; while the
    // window holds changes of its own, they stay and take the serial numbers
    // the file holds where it is further on.
    bool HoldForRun(CProjectFileLock& lock);
    // After a run of the held file that changed the project: the values the
    // run advanced are written into the file under the lock (the whole
    // project when the window held no other change). False with the text.
    bool RecordRun(const CProjectFileLock& lock, const CExecuteParams& params, std::string& error);

    // Saves the document to path under its lock. When a station changed the
    // file since the window read it, a window without changes reads it
    // again; one with changes asks whether to keep them (saved with the
    // file's serial numbers where it is further on) or to read the file again.
    bool Save(const std::string& path);

  private:
    // What a run may advance in a command, as it was before the run.
    struct RunValue {
        CCommandOverlay* command;
        std::string nextValue;
        std::int32_t count;
    };

    // The file changed on disk: read again, or its serial numbers taken.
    bool CatchUp(const std::string& path, const std::string& told);
    bool TakeSerialNumbers(const std::string& path);
    std::vector<RunValue> ValuesNow() const;

    CDocKelvane* document_;
    QWidget* parent_;
    std::function<void(const std::string&)> tell_;
    std::function<void(bool)> waiting_;
    bool gaveUp_ = false;
    // The held run's values before it, and whether the window held changes.
    std::vector<RunValue> beforeRun_;
    bool changedBeforeRun_ = false;
};

}  // namespace kv::ui
