// The window's ownership of its project file, beside console stations that
// run the same file: the lock a run or a save takes (the wait told in the log
// and given up at once with Cancel), the file read again when a station
// changed it, and the serial numbers a window run issued, recorded in the
// file under the run's lock before the run's result, as a console run records
// them. What else the window changed stays unsaved and marked.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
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
    // Whether the last command ended because the user gave it up (a wait
    // cancelled or a question answered Cancel): nothing was done.
    bool GaveUp() const { return gaveUp_; }
    // Gives a wait for the lock up, as its Cancel does; false when the
    // window is not waiting.
    bool GiveUpWait();

    // Makes the document's file ready for a run (true when it has none).
    // A file moved or deleted since the window opened it runs only a project
    // that advances no value (nothing could record them; said in a box). A
    // file a station changed since the window read it is read again, or,
    // while the window holds changes of its own, gives the window the
    // values the station advanced; a next value the user typed stays, and
    // where the station advanced it too the user is asked which to use,
    // before the lock. A project that advances values keeps the lock until
    // they are recorded; one that advances none lets it go at once.
    bool HoldForRun(CProjectFileLock& lock);
    // After a run of the held file that changed the project: the values the
    // run advanced are written into the file under the lock (the whole
    // project when the window held no other change). False with the text.
    bool RecordRun(const CProjectFileLock& lock, const CExecuteParams& params, std::string& error);

    // Saves the document to path under its lock. When a station changed the
    // file since the window read it, a window without changes reads it
    // again; one with changes asks, before the lock, whether to keep them
    // (saved with the values the station advanced, the typed ones asked
    // about) or to read the file again, and asks again when the file changed
    // once more before the lock was taken.
    bool Save(const std::string& path);

  private:
    // What a run may advance in a command, as it was before the run.
    struct RunValue {
        CCommandOverlay* command;
        std::string nextValue;
        std::int32_t count;
    };
    // The commands whose typed next value the user chose to keep (true) or
    // to give up for the file's (false).
    using Choices = std::map<const CCommandOverlay*, bool>;

    // HoldForRun without its boxes: they are shown once a failure let the
    // file go.
    bool PrepareRun(CProjectFileLock& lock);
    // The file changed on disk: read again, or the station's values taken.
    bool CatchUp(const std::string& path, const std::string& told, const Choices& choices);
    bool TakeSerialNumbers(const std::string& path, const Choices& choices);
    // Asks, for each next value both the user and a station changed, which
    // to use. False when the user cancelled.
    bool AskWhichValues(const std::string& path, Choices& choices);
    // The document's file left its path: true when the run may go on.
    bool RunMovedFile(const std::string& path);
    std::vector<RunValue> ValuesNow() const;

    CDocKelvane* document_;
    QWidget* parent_;
    std::function<void(const std::string&)> tell_;
    std::function<void(bool)> waiting_;
    bool gaveUp_ = false;
    bool inWait_ = false;
    bool giveUpWait_ = false;
    // The held run's values before it, and whether the window held changes.
    std::vector<RunValue> beforeRun_;
    bool changedBeforeRun_ = false;
};

}  // namespace kv::ui
