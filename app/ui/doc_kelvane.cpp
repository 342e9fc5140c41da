/*
 * Keeps the program's current project in step with one file on disk. New, open and save each
 * install or keep the project, set the full path and title, record the last opened file, take a
 * stamp of the file and snapshot the values it holds for the value commands. ChangedOnDisk
 * compares a fresh stamp with the kept one, and FileMoved also uses a descriptor kept open on the
 * file last read, so a rename is told from a replacement. CCurrentProject forwards each property
 * to the current project and answers empty, zero or nullptr when there is none.
 */
#include "doc_kelvane.h"

#include <fcntl.h>
#include <unistd.h>

#include "kelvane/commands/overlay.h"
#include "kelvane/core/array_project_tree_item.h"

#include "kelvane/app/app_message_box.h"
#include "kelvane/app/path_functions.h"
#include "kelvane/core/tree_ui.h"
#include "kelvane/platform/message_box.h"

namespace kv::ui {

namespace {

// One entry per value command, in list order: its next value and, for serialize commands only,
// their count; any other command gets count 0.
std::vector<FileValue> ValuesOf(CPrgProject* project) {
    std::vector<FileValue> values;
    for (CCommandOverlay* command : ValueCommands(project)) {
        const auto* serialize = dynamic_cast<const CCommandSerialize*>(command);
        values.push_back(
            {command, command->GetNextValue(), serialize != nullptr ? serialize->GetCount() : 0});
    }
    return values;
}

}  // namespace

// Empty for a null project. Items of the command list that are not CCommandOverlay are skipped,
// and the rest keep their list order.
std::vector<CCommandOverlay*> ValueCommands(CPrgProject* project) {
    std::vector<CCommandOverlay*> found;
    if (project == nullptr) return found;
    CArrayProjectTreeItem& commands = project->GetCommandList()->GetCommands();
    for (int i = 0; i < commands.GetSize(); ++i)
        if (auto* command = dynamic_cast<CCommandOverlay*>(commands.GetAt(i)))
            found.push_back(command);
    return found;
}

std::string CCurrentProject::GetName() const {
    CPrgProject* project = GetCurrentProject();
    return project != nullptr ? project->GetName() : std::string();
}

void CCurrentProject::SetName(const std::string& name) {
    if (CPrgProject* project = GetCurrentProject()) project->SetName(name);
}

std::string CCurrentProject::GetTargetProcessorName() const {
    CPrgProject* project = GetCurrentProject();
    return project != nullptr ? project->GetTargetProcessorName() : std::string();
}

void CCurrentProject::SetTargetProcessorName(const std::string& name) {
    if (CPrgProject* project = GetCurrentProject()) project->SetTargetProcessorName(name);
}

std::uint32_t CCurrentProject::GetVcc() const {
    CPrgProject* project = GetCurrentProject();
    return project != nullptr ? project->GetVcc() : 0;
}

void CCurrentProject::SetVcc(std::uint32_t vcc) {
    if (CPrgProject* project = GetCurrentProject()) project->SetVcc(vcc);
}

CPrgOperation* CCurrentProject::GetCommandList() {
    CPrgProject* project = GetCurrentProject();
    return project != nullptr ? project->GetCommandList() : nullptr;
}

// Returns 1 on success; on failure returns 0, with the text taken from the project or a fixed text
// when there is no current project.
int CCurrentProject::PopulateTree(TreeCtrl* tree, std::string& error) {
    CPrgProject* project = GetCurrentProject();
    if (project == nullptr) {
        error = "Unable to get NULL current project";
        return 0;
    }
    if (project->PopulateTree(tree)) return 1;
    error = project->TakeError();
    return 0;
}

CPrgProcessor* CCurrentProject::FindProcessor(std::string& error) {
    return GetCurrentProcessor(error);
}

CDocKelvane::CDocKelvane() {
    SetCurrentDocument(this);
}

// The current project is deleted while this is still the current document; the kept descriptor is
// closed last.
CDocKelvane::~CDocKelvane() {
    DeleteContents();
    SetCurrentDocument(nullptr);
    if (diskFile_ >= 0) ::close(diskFile_);
}

// A project set through SetProject wins. Otherwise current_ is handed out only while a current
// project exists, so a caller gets nullptr rather than a wrapper whose getters all answer empty.
DocumentProject* CDocKelvane::GetProject() {
    if (project_ != nullptr) return project_;
    return GetCurrentProject() != nullptr ? &current_ : nullptr;
}

// The pending project is cleared once it is taken, so a second call without a new pending project
// returns false. The old project is deleted before the new one is installed.
bool CDocKelvane::OnNewDocument() {
    CPrgProject* project = GetPendingNewProject();
    if (project == nullptr) return false;
    SetPendingNewProject(nullptr);
    DeleteContents();
    SetCurrentProject(project);
    SetModifiedFlag(0);
    GetLastDocSettings().lastOpenedFile = project->GetPath();
    SetPathName(project->GetPath());
    // SetPathName must come first: SetDiskStamp opens path_ to keep the file.
    SetDiskStamp(StampOfPath(project->GetPath()));
    fileValues_ = ValuesOf(project);
    return true;
}

bool CDocKelvane::OnOpenDocument(const std::string& name) {
    // Loading moves to the file's folder: a relative name is made whole
    // first, so that the project, the title, "LastOpenedFile" and the recent
    // list all name the file wherever the program starts next.
    std::string path;
    GetFullPath(path, name);
    // The previous project, the shown properties item and the folder are kept so that a failed
    // load can put them back.
    CPrgProject* previous = GetCurrentProject();
    // Loading empties the properties pane and moves to the file's folder; a
    // file that does not load leaves the window as it was, page and folder.
    CProjectTreeItem* shown = GetPropertiesItem();
    std::string folder;
    GetCurrentDirectoryString(folder);
    SetCurrentProject(nullptr);
    // Taken before the file is read: a change made while it is read is seen
    // as one later, rather than missed.
    const std::optional<FileStamp> stamp = StampOfPath(path);
    std::string error;
    CPrgProject* project = OpenProject(path, error);
    if (project == nullptr) {
        std::string ignored;
        if (!folder.empty()) SetCurrentDirectoryChecked(folder, ignored);
        SetCurrentProject(previous);
        if (previous != nullptr) SetPropertiesItem(shown);
        AppMessageBox(error, kMbOk | kMbIconError);
        return false;
    }
    SetModifiedFlag(0);
    // The previous project goes only once the new one has loaded, and the properties pane is
    // emptied before it is cleared and deleted.
    if (previous != nullptr) {
        SetPropertiesItem(nullptr);
        previous->Clear();
        delete previous;
    }
    SetCurrentProject(project);
    GetLastDocSettings().lastOpenedFile = path;
    GetLastDocSettings().lastTargetProcessor = project->GetTargetProcessorName();
    SetPathName(path);
    SetDiskStamp(stamp);
    fileValues_ = ValuesOf(project);
    return true;
}

// Without a current project the save fails silently. A failed save shows the project's error only
// when guard.asRead is set and the text is not empty.
bool CDocKelvane::OnSaveDocument(const std::string& name, const ReplaceGuard& guard) {
    std::string path;
    GetFullPath(path, name);
    CPrgProject* project = GetCurrentProject();
    if (project == nullptr) return false;
    if (!project->Save(path, guard)) {
        // A refused replacement says why; a file that could not be created
        // has said so already.
        const std::string error = project->TakeError();
        if (guard.asRead && !error.empty()) AppMessageBox(error, kMbOk | kMbIconError);
        return false;
    }
    GetLastDocSettings().lastOpenedFile = path;
    GetLastDocSettings().lastTargetProcessor = project->GetTargetProcessorName();
    SetModifiedFlag(0);
    SetPathName(path);
    // Stamped after writing and after SetPathName, so the kept descriptor is the file just
    // written.
    SetDiskStamp(StampOfPath(path));
    fileValues_ = ValuesOf(project);
    return true;
}

// False when there is no path or no file there. With no kept stamp, any file found counts as
// changed; otherwise the fresh stamp must match the kept one.
bool CDocKelvane::ChangedOnDisk() const {
    if (path_.empty()) return false;
    const std::optional<FileStamp> now = StampOfPath(path_);
    if (!now) return false;
    return !diskStamp_ || !now->Unchanged(*diskStamp_);
}

// A missing file counts as moved. Otherwise it is a move only when the kept descriptor's file
// still has a name (names > 0) and is not the file now at the path; without a kept descriptor the
// answer is false.
bool CDocKelvane::FileMoved() const {
    if (path_.empty()) return false;
    const std::optional<FileStamp> now = StampOfPath(path_);
    if (!now) return true;
    const std::optional<FileStamp> read =
        diskFile_ >= 0 ? StampOfDescriptor(diskFile_) : std::nullopt;
    return read && read->names > 0 && !read->SameFile(*now);
}

// Any earlier descriptor is always dropped. A new one is kept only when the file opened at path_
// is the file the stamp describes, so a file swapped in between stamping and opening is not kept.
// O_NONBLOCK keeps the open from waiting on a special file, and O_CLOEXEC keeps the descriptor out
// of child processes.
void CDocKelvane::SetDiskStamp(const std::optional<FileStamp>& stamp) {
    diskStamp_ = stamp;
    if (diskFile_ >= 0) ::close(diskFile_);
    diskFile_ = -1;
    if (!stamp || path_.empty()) return;
    // Kept open only while it is the file the stamp names.
    diskFile_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const std::optional<FileStamp> opened =
        diskFile_ >= 0 ? StampOfDescriptor(diskFile_) : std::nullopt;
    if (opened && opened->SameFile(*stamp)) return;
    if (diskFile_ >= 0) ::close(diskFile_);
    diskFile_ = -1;
}

void CDocKelvane::DeleteContents() {
    CPrgProject* project = GetCurrentProject();
    if (project == nullptr) return;
    SetCurrentProject(nullptr);
    SetPropertiesItem(nullptr);
    project->Clear();
    delete project;
}

// Any nonzero value is stored as 1, and onChanged runs only on a real change: SetModifiedFlag(5)
// while already 1 calls nothing.
void CDocKelvane::SetModifiedFlag(int modified) {
    int flag = modified ? 1 : 0;
    if (flag == modified_) return;
    modified_ = flag;
    if (onChanged) onChanged();
}

// Both separators count, and only the last extension goes: "dir/a.b.kvnset" gives "a.b". A name
// such as "dir/.kvnset" leaves nothing and becomes "Untitled".
void CDocKelvane::SetPathName(const std::string& path) {
    path_ = path;
    std::size_t slash = path.find_last_of("/\\");
    std::string title = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = title.rfind('.');
    if (dot != std::string::npos) title.erase(dot);
    SetTitle(title.empty() ? "Untitled" : title);
}

void CDocKelvane::SetTitle(const std::string& title) {
    title_ = title;
    if (onChanged) onChanged();
}

// Returns 1 when unmodified or on No. Cancel, or any other answer, gives 0. Yes saves through
// onFileSave when it is set, else to path_ with the default guard, and a failed save gives 0.
int CDocKelvane::SaveModified() {
    if (!modified_) return 1;
    int answer =
        messageBox("Save changes to " + title_ + "?", kAppTitle, kMbYesNoCancel | kMbIconWarning);
    if (answer == kIdNo) return 1;
    if (answer != kIdYes) return 0;
    if (onFileSave) return onFileSave() ? 1 : 0;
    return OnSaveDocument(path_) ? 1 : 0;
}

}  // namespace kv::ui
