#include "project_file_owner.h"

#include <QProgressDialog>
#include <memory>
#include <optional>

#include "doc_kelvane.h"
#include "kelvane/app/console_runner.h"
#include "kelvane/app/project_file_lock.h"
#include "kelvane/commands/overlay.h"
#include "kelvane/core/array_project_tree_item.h"
#include "kelvane/core/execute_params.h"
#include "kelvane/core/project_tree_item.h"
#include "kelvane/platform/message_box.h"
#include "kelvane/project/prg_project.h"

namespace kv::ui {

namespace {

// The commands whose values a run advances, in list order.
std::vector<CCommandOverlay*> ValueCommands(CPrgProject* project) {
    std::vector<CCommandOverlay*> found;
    if (project == nullptr) return found;
    CArrayProjectTreeItem& commands = project->GetCommandList()->GetCommands();
    for (int i = 0; i < commands.GetSize(); ++i)
        if (auto* command = dynamic_cast<CCommandOverlay*>(commands.GetAt(i)))
            found.push_back(command);
    return found;
}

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

void CopyValues(const CCommandOverlay& from, CCommandOverlay& to) {
    to.SetNextValue(from.GetNextValue());
    if (auto* serialize = dynamic_cast<CCommandSerialize*>(&to))
        serialize->SetCount(CountOf(&from));
}

// The project as its file holds it now, read beside the window's own; the
// page shown and the window's modified mark stay as they were.
class FileCopy {
  public:
    explicit FileCopy(CDocKelvane* document)
        : document_(document), shown_(GetPropertiesItem()), modified_(document->IsModified()) {}
    ~FileCopy() {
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
    // The Cancel shows once there is something to wait for.
    std::unique_ptr<QProgressDialog> wait;
    auto notice = [&](const std::string& text) {
        tell_(text);
        if (wait == nullptr) {
            wait = std::make_unique<QProgressDialog>(parent_);
            wait->setObjectName(QStringLiteral("lockWait"));
            wait->setWindowTitle(QString::fromLatin1(CDocKelvane::kAppTitle));
            wait->setWindowModality(Qt::WindowModal);
            wait->setRange(0, 0);
            wait->show();
        }
        wait->setLabelText(QString::fromStdString(text));
    };
    waiting_(true);
    const bool locked =
        lock.Acquire(path, CProjectFileLock::WaitLimitFromEnvironment(tell_), notice,
                     [&wait] { return wait != nullptr && wait->wasCanceled(); });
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

std::vector<CProjectFileOwner::RunValue> CProjectFileOwner::ValuesNow() const {
    std::vector<RunValue> values;
    for (CCommandOverlay* command : ValueCommands(GetCurrentProject()))
        values.push_back({command, command->GetNextValue(), CountOf(command)});
    return values;
}

bool CProjectFileOwner::HoldForRun(CProjectFileLock& lock) {
    const std::string path = document_ != nullptr ? document_->GetPathName() : std::string();
    if (path.empty()) return true;
    if (!Lock(lock, path)) return false;
    if (document_->ChangedOnDisk() && !CatchUp(path, "the run uses it as it is now")) return false;
    beforeRun_ = ValuesNow();
    changedBeforeRun_ = document_->IsModified() != 0;
    return true;
}

bool CProjectFileOwner::CatchUp(const std::string& path, const std::string& told) {
    if (!document_->IsModified()) {
        if (!document_->onReload || !document_->onReload()) return false;
        tell_(path + " had changed on disk; " + told);
        return true;
    }
    if (!TakeSerialNumbers(path)) return false;
    tell_(path +
          " had changed on disk; the window keeps its changes with the serial numbers "
          "the file holds now");
    return true;
}

bool CProjectFileOwner::TakeSerialNumbers(const std::string& path) {
    const std::optional<FileStamp> stamp = StampOfPath(path);
    FileCopy file(document_);
    std::string error;
    if (!file.Read(path, error)) {
        Message(error);
        return false;
    }
    const std::vector<CCommandOverlay*> own = ValueCommands(GetCurrentProject());
    const std::vector<CCommandOverlay*> there = ValueCommands(file.Project());
    for (std::size_t i = 0; i < own.size(); ++i) {
        auto* mine = dynamic_cast<CCommandSerialize*>(own[i]);
        auto* theirs = dynamic_cast<CCommandSerialize*>(Counterpart(own, i, there));
        if (mine == nullptr || theirs == nullptr) continue;
        const bool ahead = theirs->GetCountUp() ? theirs->GetCount() > mine->GetCount()
                                                : theirs->GetCount() < mine->GetCount();
        if (ahead) CopyValues(*theirs, *mine);
    }
    document_->SetDiskStamp(stamp);
    return true;
}

bool CProjectFileOwner::RecordRun(const CProjectFileLock& lock, const CExecuteParams& params,
                                  std::string& error) {
    // Held only for a document with a file.
    if (!lock.IsHeld()) return true;
    const std::string path = document_->GetPathName();
    CPrgProject* project = GetCurrentProject();
    if (path.empty() || project == nullptr) return true;
    const ReplaceGuard guard{.asRead = lock.GetStamp(), .oneNameOnly = true};
    bool saved = false;
    if (!changedBeforeRun_) {
        // The window held the file as it is: all it has now is the file and
        // what the run changed.
        saved = project->Save(path, guard);
        if (saved) document_->SetModifiedFlag(0);
        error = project->TakeError();
    } else {
        FileCopy file(document_);
        if (file.Read(path, error)) {
            const std::vector<CCommandOverlay*> own = ValueCommands(project);
            const std::vector<CCommandOverlay*> there = ValueCommands(file.Project());
            // The list cannot change during a run: its values stand in the
            // order they were taken.
            for (std::size_t i = 0; i < own.size() && i < beforeRun_.size(); ++i) {
                const RunValue& before = beforeRun_[i];
                if (own[i] != before.command ||
                    (own[i]->GetNextValue() == before.nextValue && CountOf(own[i]) == before.count))
                    continue;
                if (CCommandOverlay* theirs = Counterpart(own, i, there))
                    CopyValues(*own[i], *theirs);
            }
            saved = file.Project()->Save(path, guard);
            error = file.Project()->TakeError();
        }
    }
    if (!saved) {
        error = SaveFailureText(error, params.GetIssued());
        return false;
    }
    document_->SetDiskStamp(StampOfPath(path));
    return true;
}

bool CProjectFileOwner::Save(const std::string& path) {
    CProjectFileLock lock;
    if (!Lock(lock, path)) return false;
    if (path == document_->GetPathName() && document_->ChangedOnDisk()) {
        if (!document_->IsModified()) return CatchUp(path, "the window shows it as it is now");
        const int answer = messageBox(
            path +
                " has changed on disk since it was opened, perhaps by a production run.\n"
                "Yes saves the window's changes over it, keeping the serial numbers it holds "
                "where they are further on; No reads it again and the window's changes are "
                "lost.",
            CDocKelvane::kAppTitle, kMbYesNoCancel | kMbIconQuestion);
        if (answer == kIdNo) return document_->onReload && document_->onReload();
        if (answer != kIdYes || !TakeSerialNumbers(path)) return false;
    }
    return document_->OnSaveDocument(path, {.asRead = lock.GetStamp()});
}

}  // namespace kv::ui
