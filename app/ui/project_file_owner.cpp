/*
 * Keeps the window's project file in step with console stations that run the same file. A run goes
 * HoldForRun, then PrepareRun: questions are asked with the file unlocked, then Lock takes it, and
 * the file is checked again. If a station changed it, CatchUp either reloads it or, through
 * TakeSerialNumbers, merges the values the station advanced. RecordRun must come after HoldForRun,
 * because it compares the run's values with the beforeRun_ and changedBeforeRun_ snapshot taken
 * there. Save follows the same ask, lock, recheck loop. FileCopy reads the file as it stands
 * beside the window's own project and puts back the shown page and modified mark when it goes.
 */
#include "project_file_owner.h"

#include <QLabel>
#include <QProgressDialog>
#include <algorithm>
#include <memory>
#include <optional>

#include "boxes_after_lock.h"
#include "doc_kelvane.h"
#include "kelvane/app/console_runner.h"
#include "kelvane/app/project_file_lock.h"
#include "kelvane/commands/overlay.h"
#include "kelvane/core/execute_params.h"
#include "kelvane/core/project_tree_item.h"
#include "kelvane/platform/message_box.h"
#include "kelvane/project/prg_project.h"

namespace kv::ui {

namespace {

// Commands that are not serializers count as 0, so count comparisons treat every command alike.
std::int32_t CountOf(const CCommandOverlay* command) {
    const auto* serialize = dynamic_cast<const CCommandSerialize*>(command);
    return serialize != nullptr ? serialize->GetCount() : 0;
}

// Two commands that write a value of one algorithm to one place.
bool SameStep(const CCommandOverlay& a, const CCommandOverlay& b) {
    return a.GetElementName() == b.GetElementName() && a.GetModule() == b.GetModule() &&
           a.GetAlgorithm() == b.GetAlgorithm() && a.GetAddress() == b.GetAddress();
}

// The command of `others` that stands for `own[index]`: the n-th of its step
// there for the n-th here.
CCommandOverlay* Counterpart(const std::vector<CCommandOverlay*>& own, std::size_t index,
                             const std::vector<CCommandOverlay*>& others) {
    // Counts earlier commands of the same step, so repeated steps pair up in order. Example: own
    // is [Lot@0x200, X, Lot@0x200] and index is 2, so before is 1; the first matching command in
    // others is skipped and the second is returned. If others has fewer matches, the result is
    // nullptr.
    std::size_t before = 0;
    for (std::size_t i = 0; i < index; ++i)
        if (SameStep(*own[i], *own[index])) ++before;
    for (CCommandOverlay* other : others) {
        if (!SameStep(*other, *own[index])) continue;
        if (before == 0) return other;
        --before;
    }
    return nullptr;
}

// The count is copied only when the target is a serializer; a source that is not a serializer
// gives 0.
void CopyValues(const CCommandOverlay& from, CCommandOverlay& to) {
    to.SetNextValue(from.GetNextValue());
    if (auto* serialize = dynamic_cast<CCommandSerialize*>(&to))
        serialize->SetCount(CountOf(&from));
}

// Whether a run of the project advances a value the file keeps.
bool AdvancesValues(CPrgProject* project) {
    return project != nullptr && project->GetCommandList()->AdvancesValues();
}

// The values `there` holds for the commands of `own`.
std::vector<FileValue> FileValuesFor(const std::vector<CCommandOverlay*>& own,
                                     const std::vector<CCommandOverlay*>& there) {
    // Commands with no counterpart are left out. Passing one list as both arguments maps each
    // command to itself.
    std::vector<FileValue> values;
    for (std::size_t i = 0; i < own.size(); ++i)
        if (const CCommandOverlay* theirs = Counterpart(own, i, there))
            values.push_back({own[i], theirs->GetNextValue(), CountOf(theirs)});
    return values;
}

std::string Label(const CCommandOverlay& command) {
    return command.GetElementName() + " " + command.GetName();
}

// Two looks at a file that found it as it was.
bool SameState(const std::optional<FileStamp>& a, const std::optional<FileStamp>& b) {
    // Two missing files count as the same state; a file that appeared or vanished does not.
    return a.has_value() == b.has_value() && (!a || a->Unchanged(*b));
}

// How a value of the window's command stands against the file: typed by the
// user since the window read the file, advanced by a station since.
struct ValueState {
    bool typed = false;
    bool advanced = false;
};

ValueState StateOf(const CDocKelvane& document, const CCommandOverlay& own,
                   const CCommandOverlay& theirs) {
    for (const FileValue& read : document.GetFileValues()) {
        if (read.command != &own) continue;
        // For example, if the file was read as 100, the window shows 500 and the file now holds
        // 101, then both typed and advanced are true; that is the only case that gets asked about.
        return {own.GetNextValue() != read.nextValue,
                theirs.GetNextValue() != read.nextValue || CountOf(&theirs) != read.count};
    }
    // Added since: the user's own.
    return {true, false};
}

// The project as its file holds it now, read beside the window's own; the
// page shown and the window's modified mark stay as they were.
class FileCopy {
  public:
    // The shown item and the modified flag are captured before any read, because reading a project
    // beside the window's own could disturb them.
    explicit FileCopy(CDocKelvane* document)
        : document_(document), shown_(GetPropertiesItem()), modified_(document->IsModified()) {}
    ~FileCopy() {
        // The copy is destroyed before the shown page is restored, so the page set last is the
        // window's own.
        project_.reset();
        SetPropertiesItem(shown_);
        document_->SetModifiedFlag(modified_);
    }
    FileCopy(const FileCopy&) = delete;
    FileCopy& operator=(const FileCopy&) = delete;

    bool Read(const std::string& path, std::string& error) {
        project_ = std::make_unique<CPrgProject>();
        if (project_->Read(path)) return true;
        error = "Unable to open project " + path + "\n" + project_->TakeError();
        return false;
    }
    CPrgProject* Project() const { return project_.get(); }

  private:
    CDocKelvane* document_;
    CProjectTreeItem* shown_;
    int modified_;
    std::unique_ptr<CPrgProject> project_;
};

void Message(const std::string& text) {
    messageBox(text, CDocKelvane::kAppTitle, kMbOk);
}

}  // namespace

CProjectFileOwner::CProjectFileOwner(CDocKelvane* document, QWidget* parent,
                                     std::function<void(const std::string&)> tell,
                                     std::function<void(bool)> waiting)
    : document_(document), parent_(parent), tell_(std::move(tell)), waiting_(std::move(waiting)) {}

bool CProjectFileOwner::Lock(CProjectFileLock& lock, const std::string& path) {
    // The Cancel shows once there is something to wait for; its line wraps
    // within the window.
    std::unique_ptr<QProgressDialog> wait;
    // The dialog is built on the first notice only, so a lock taken at once shows no Cancel. The
    // label width is the window's width minus 60, but never below 200: a 500-pixel window gives
    // 440.
    auto notice = [&](const std::string& text) {
        tell_(text);
        if (wait == nullptr) {
            wait = std::make_unique<QProgressDialog>(parent_);
            wait->setObjectName(QStringLiteral("lockWait"));
            wait->setWindowTitle(QString::fromLatin1(CDocKelvane::kAppTitle));
            wait->setWindowModality(Qt::WindowModal);
            auto* label = new QLabel(wait.get());
            label->setWordWrap(true);
            if (parent_ != nullptr)
                label->setMaximumWidth(std::max(200, parent_->window()->width() - 60));
            wait->setLabel(label);
            // A range of 0 to 0 makes the dialog a busy indicator with no percentage.
            wait->setRange(0, 0);
            wait->show();
        }
        wait->setLabelText(QString::fromStdString(text));
    };
    waiting_(true);
    // inWait_ lets GiveUpWait act only during this wait. giveUpWait_ is cleared here so a give-up
    // left over from an earlier wait does not end this one.
    inWait_ = true;
    giveUpWait_ = false;
    const bool locked = lock.Acquire(
        path, CProjectFileLock::WaitLimitFromEnvironment(tell_), notice,
        [this, &wait] { return giveUpWait_ || (wait != nullptr && wait->wasCanceled()); });
    inWait_ = false;
    // The dialog goes before waiting_ is told false, and before any box below can show.
    wait.reset();
    waiting_(false);
    gaveUp_ = lock.GivenUp();
    if (locked) return true;
    if (gaveUp_) {
        tell_("Stopped waiting for " + path + "; nothing was done");
    } else {
        Message("Unable to lock project " + path + "\n" + lock.GetError());
    }
    return false;
}

// Only sets the flag; the running Acquire sees it through its predicate.
bool CProjectFileOwner::GiveUpWait() {
    if (!inWait_) return false;
    giveUpWait_ = true;
    return true;
}

std::vector<CProjectFileOwner::RunValue> CProjectFileOwner::ValuesNow() const {
    std::vector<RunValue> values;
    for (CCommandOverlay* command : ValueCommands(GetCurrentProject()))
        values.push_back({command, command->GetNextValue(), CountOf(command)});
    return values;
}

bool CProjectFileOwner::HoldForRun(CProjectFileLock& lock) {
    // Declared before the lock is released on failure, so its boxes appear once the file is free.
    CBoxesAfterLock boxes;
    const bool held = PrepareRun(lock);
    if (!held) lock.Release();
    return held;
}

bool CProjectFileOwner::PrepareRun(CProjectFileLock& lock) {
    gaveUp_ = false;
    const std::string path = document_ != nullptr ? document_->GetPathName() : std::string();
    // With no file there is nothing to lock or reconcile, and the run goes on as the window shows
    // it.
    if (path.empty()) return true;
    for (;;) {
        // Questions are asked with the file unlocked; under the lock it must
        // still be the file they were about.
        Choices choices;
        // The stamp taken before the questions lets the lock-time check tell whether the answers
        // still apply.
        const std::optional<FileStamp> asked = StampOfPath(path);
        const bool catchUp = !document_->FileMoved() && document_->ChangedOnDisk();
        if (catchUp && document_->IsModified() && !AskWhichValues(path, choices)) return false;
        if (!Lock(lock, path)) return false;
        if (document_->FileMoved()) {
            lock.Release();
            return RunMovedFile(path);
        }
        if (!document_->ChangedOnDisk()) break;
        // The file changed again between the question and the lock, so the lock is dropped and the
        // questions are asked afresh.
        if (document_->IsModified() && !SameState(asked, StampOfPath(path))) {
            lock.Release();
            continue;
        }
        if (!CatchUp(path, "the run uses it as it is now", choices)) return false;
        break;
    }
    // This snapshot is what RecordRun compares against to find which values the run advanced.
    beforeRun_ = ValuesNow();
    changedBeforeRun_ = document_->IsModified() != 0;
    // A run that advances no value records nothing: the file is read, and
    // other runs of it need not wait for this one.
    if (!AdvancesValues(GetCurrentProject())) lock.Release();
    return true;
}

bool CProjectFileOwner::RunMovedFile(const std::string& path) {
    if (!AdvancesValues(GetCurrentProject())) {
        tell_(path +
              " was moved or deleted since it was opened; this project advances no value and "
              "runs as the window shows it");
        return true;
    }
    // If anything is found at the path, that is a different file from the one the window opened.
    const std::string there = StampOfPath(path) ? " (another file is there now)" : "";
    const std::string text =
        path + " was moved or deleted since it was opened" + there +
        ": the values this project advances could not be recorded in it, so nothing was "
        "run.\nSave the project under a name first (File, Save As), then run it again.";
    tell_(text);
    Message(text);
    return false;
}

bool CProjectFileOwner::AskWhichValues(const std::string& path, Choices& choices) {
    FileCopy file(document_);
    std::string error;
    // A file that does not read is said when it is read under the lock.
    if (!file.Read(path, error)) return true;
    const std::vector<CCommandOverlay*> own = ValueCommands(GetCurrentProject());
    const std::vector<CCommandOverlay*> there = ValueCommands(file.Project());
    for (std::size_t i = 0; i < own.size(); ++i) {
        const CCommandOverlay* theirs = Counterpart(own, i, there);
        if (theirs == nullptr || theirs->GetNextValue() == own[i]->GetNextValue()) continue;
        const ValueState state = StateOf(*document_, *own[i], *theirs);
        if (!state.typed || !state.advanced) continue;
        const int answer = messageBox(
            Label(*own[i]) + ": the next value typed in the window is " + own[i]->GetNextValue() +
                ", and a station has since advanced it to " + theirs->GetNextValue() + " in " +
                path + ".\nYes uses " + own[i]->GetNextValue() + ", typed in the window; No uses " +
                theirs->GetNextValue() + ", the file's; Cancel does nothing.",
            CDocKelvane::kAppTitle, kMbYesNoCancel | kMbIconQuestion);
        // Any answer other than Yes or No counts as Cancel and ends the whole command.
        if (answer != kIdYes && answer != kIdNo) {
            gaveUp_ = true;
            tell_("Cancelled; nothing was done");
            return false;
        }
        // true keeps the value typed in the window; false takes the file's value.
        choices[own[i]] = answer == kIdYes;
    }
    return true;
}

bool CProjectFileOwner::CatchUp(const std::string& path, const std::string& told,
                                const Choices& choices) {
    // With no window changes the file is simply reloaded. Without an onReload handler, or if it
    // fails, the command fails.
    if (!document_->IsModified()) {
        if (!document_->onReload || !document_->onReload()) return false;
        tell_(path + " had changed on disk; " + told);
        return true;
    }
    return TakeSerialNumbers(path, choices);
}

bool CProjectFileOwner::TakeSerialNumbers(const std::string& path, const Choices& choices) {
    // The stamp is taken before the read, so the stamp recorded is that of the file as read.
    const std::optional<FileStamp> stamp = StampOfPath(path);
    FileCopy file(document_);
    std::string error;
    if (!file.Read(path, error)) {
        Message(error);
        return false;
    }
    const std::vector<CCommandOverlay*> own = ValueCommands(GetCurrentProject());
    const std::vector<CCommandOverlay*> there = ValueCommands(file.Project());
    std::string told = path + " had changed on disk; the window keeps its changes";
    for (std::size_t i = 0; i < own.size(); ++i) {
        CCommandOverlay* theirs = Counterpart(own, i, there);
        if (theirs == nullptr) continue;
        const ValueState state = StateOf(*document_, *own[i], *theirs);
        const std::string typed = own[i]->GetNextValue();
        const std::string filed = theirs->GetNextValue();
        const auto choice = choices.find(own[i]);
        const bool asked = choice != choices.end();
        // The typed value stays when the station did not advance it, or when the user answered
        // Yes. Example: typed 500, file advanced to 101, Yes: the window keeps 500 but takes the
        // file's count. A value that was typed and advanced but never asked about falls to the
        // next branch and takes the file's value.
        if (state.typed && (!state.advanced || (asked && choice->second))) {
            // The user's value stays; the count of numbers written is the file's.
            if (auto* serialize = dynamic_cast<CCommandSerialize*>(own[i]))
                serialize->SetCount(CountOf(theirs));
            told += "\n" + Label(*own[i]) + " keeps the next value " + typed +
                    " typed in the window" + (asked ? ", not " + filed + " from the file" : "");
        } else if (state.advanced) {
            CopyValues(*theirs, *own[i]);
            told += "\n" + Label(*own[i]) + " takes the next value " + filed + " from the file" +
                    (asked ? ", not " + typed + " typed in the window" : "");
        }
    }
    // The file's values become the new baseline, so later StateOf checks compare against this
    // read.
    document_->SetFileValues(FileValuesFor(own, there));
    document_->SetDiskStamp(stamp);
    tell_(told);
    return true;
}

bool CProjectFileOwner::RecordRun(const CProjectFileLock& lock, const CExecuteParams& params,
                                  std::string& error) {
    const std::string path = document_->GetPathName();
    CPrgProject* project = GetCurrentProject();
    // A project without a file keeps its numbers in the window, marked.
    if (path.empty() || project == nullptr) return true;
    if (!lock.IsHeld()) {
        error = SaveFailureText(
            "Unable to record the run in " + path + ": the window does not hold the file",
            params.GetIssued());
        return false;
    }
    // The save takes the stamp the lock saw as the file's expected state.
    const ReplaceGuard guard{.asRead = lock.GetStamp(), .oneNameOnly = true};
    bool saved = false;
    std::vector<FileValue> recorded;
    // The window held nothing beyond the run's changes, so saving the whole project writes exactly
    // the file plus the run's values, and the modified mark can be cleared.
    if (!changedBeforeRun_) {
        // The window held the file as it is: all it has now is the file and
        // what the run changed.
        saved = project->Save(path, guard);
        if (saved) document_->SetModifiedFlag(0);
        error = project->TakeError();
        const std::vector<CCommandOverlay*> own = ValueCommands(project);
        // Each command is paired with itself, so the window's values become the recorded baseline.
        recorded = FileValuesFor(own, own);
    } else {
        FileCopy file(document_);
        if (file.Read(path, error)) {
            const std::vector<CCommandOverlay*> own = ValueCommands(project);
            const std::vector<CCommandOverlay*> there = ValueCommands(file.Project());
            // The list cannot change during a run: its values stand in the
            // order they were taken.
            for (std::size_t i = 0; i < own.size() && i < beforeRun_.size(); ++i) {
                const RunValue& before = beforeRun_[i];
                // Only values the run moved are written. Example: Serialize 100/3 becoming 101/4
                // is copied into the file's project; an untouched Overlay keeps whatever the file
                // holds.
                if (own[i] != before.command ||
                    (own[i]->GetNextValue() == before.nextValue && CountOf(own[i]) == before.count))
                    continue;
                if (CCommandOverlay* theirs = Counterpart(own, i, there))
                    CopyValues(*own[i], *theirs);
            }
            saved = file.Project()->Save(path, guard);
            error = file.Project()->TakeError();
            // Taken after the copy, so the baseline is what was written.
            recorded = FileValuesFor(own, there);
        }
    }
    if (!saved) {
        error = SaveFailureText(error, params.GetIssued());
        return false;
    }
    document_->SetFileValues(std::move(recorded));
    // The stamp after the save, so the window's own write does not read as a station's change.
    document_->SetDiskStamp(StampOfPath(path));
    return true;
}

bool CProjectFileOwner::Save(const std::string& path) {
    gaveUp_ = false;
    // Every box is shown once the lock is released.
    CBoxesAfterLock boxes;
    for (;;) {
        // The question is asked with the file unlocked; under the lock the
        // file must still be the one the answer was about.
        const bool own = path == document_->GetPathName();
        const std::optional<FileStamp> asked = StampOfPath(path);
        int answer = 0;
        Choices choices;
        if (own && document_->IsModified() && document_->ChangedOnDisk()) {
            answer = messageBox(
                path +
                    " has changed on disk since it was opened, perhaps by a production run.\n"
                    "Yes saves the window's changes over it, keeping the serial numbers it holds "
                    "where they are further on; No reads it again and the window's changes are "
                    "lost.",
                CDocKelvane::kAppTitle, kMbYesNoCancel | kMbIconQuestion);
            if (answer != kIdYes && answer != kIdNo) return false;
            if (answer == kIdYes && !AskWhichValues(path, choices)) return false;
        }
        // The lock lives only for this pass and is released when Save returns or loops.
        CProjectFileLock lock;
        if (!Lock(lock, path)) return false;
        if (own && document_->ChangedOnDisk()) {
            // A window without changes reloads the file instead of saving it.
            if (!document_->IsModified())
                return CatchUp(path, "the window shows it as it is now", {});
            // If the file was not asked about, or has changed since it was, the loop goes round
            // and asks again with the lock released.
            if (answer == 0 || !SameState(asked, StampOfPath(path))) continue;
            if (answer == kIdNo) return document_->onReload && document_->onReload();
            if (!TakeSerialNumbers(path, choices)) return false;
        }
        return document_->OnSaveDocument(path, {.asRead = lock.GetStamp()});
    }
}

}  // namespace kv::ui
