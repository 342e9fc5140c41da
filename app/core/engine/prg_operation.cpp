/*
 * Keeps a named, ordered list of command items under one tree node and runs them in order,
 * stopping at the first that fails or when a stop is asked for. The list can be built from
 * new-project options, loaded from or saved to XML, and edited through the tree, and each edit
 * changes the tree control and commands_ together so their orders stay the same. Progress,
 * interface, VCC and file-path queries are passed on to every command. While OnExecute runs,
 * executeParams_ points at its parameters so that OnLibraryMessage can report progress; it is null
 * at all other times.
 */
#include "kelvane/core/prg_operation.h"

#include <caprel/caprel.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "kelvane/core/command_factory.h"
#include "kelvane/core/command_roles.h"
#include "kelvane/core/execute_params.h"
#include "kelvane/core/run_stop.h"
#include "kelvane/core/stdio_xml_file.h"
#include "kelvane/platform/message_box.h"

namespace kv {

namespace {

void ShowMessage(const std::string& text) {
    messageBox(text, "Kelvane", kMbOk);
}

// Writes only when out is non-null, so callers may pass null for any result they do not need.
template <class T>
void Put(T** out, T* value) {
    if (out != nullptr) *out = value;
}

}  // namespace

CPrgOperation::CPrgOperation(ProjectAccess* project, const std::string& name)
    : CRootTreeItem(project), name_(name) {
    treeLabel_ = name;
    printResult_ = 0;
}

// Clears the properties pane first if it shows this item, so it is not left pointing at a
// destroyed item.
CPrgOperation::~CPrgOperation() {
    if (GetPropertiesItem() == this) SetPropertiesItem(nullptr);
    ClearCommands();
}

void CPrgOperation::SetName(const std::string& name) {
    // An unchanged name returns early, so the document is not marked modified.
    if (name == name_) return;
    name_ = name;
    SetDocumentModified(1);
}

// Adds this operation's own units to each command's total; for example, own units 2 and commands
// reporting 3 and 5 give 10. OnExecute advances the own units itself before running the commands.
int CPrgOperation::GetProgressAggregate() {
    int total = progressUnits_;
    for (int i = 0; i < commands_.GetSize(); ++i)
        total += commands_.GetAt(i)->GetProgressAggregate();
    return total;
}

int CPrgOperation::GetRequiredInterfaces(int* podNeeded, int* adapterNeeded) {
    // Both outputs start at zero, and the commands may then set them; the first command that fails
    // ends the loop and its error becomes this item's error.
    if (podNeeded != nullptr) *podNeeded = 0;
    if (adapterNeeded != nullptr) *adapterNeeded = 0;
    for (int i = 0; i < commands_.GetSize(); ++i) {
        CProjectTreeItem* command = commands_.GetAt(i);
        if (!command->GetRequiredInterfaces(podNeeded, adapterNeeded))
            return Fail(command->TakeError());
    }
    return 1;
}

bool CPrgOperation::AdvancesValues() const {
    for (int i = 0; i < commands_.GetSize(); ++i)
        if (commands_.GetAt(i)->AdvancesValues()) return true;
    return false;
}

int CPrgOperation::PropagateVCC(std::uint32_t vcc) {
    if (!commands_.PropagateVCC(vcc)) return Fail(commands_.TakeError());
    return 1;
}

int CPrgOperation::ResolveFilePath() {
    if (!commands_.ResolveFilePaths()) return Fail(commands_.TakeError());
    return 1;
}

// Builds open, identify, an optional LOCKA unlock, erase, program file and blow fuse, then reset
// and close. Each step runs only if every earlier one succeeded, and the failing append leaves its
// text in error. For example, EraseTarget and WriteFile with power kept on give open, identify,
// erase, program, reset and close. The reset is left out when VCC is off or the fuse is blown.
int CPrgOperation::BuildDefaultCommands(const NewProjectOptions& options) {
    if (project_ == nullptr) return Fail("Cannot initialize operation for NULL project");
    ClearCommands();
    std::string error;
    CArrayProjectTreeItem* list = &commands_;
    bool ok = AppendOpenCommand(error, list, options.VccOff ? 0 : project_->GetVcc()) &&
              AppendIdentifyCommand(error, list, 1);
    if (ok && options.ProcessorHasLOCKA && options.UnLockFlashA)
        ok = AppendLockACommand(error, list, 0);
    if (ok && options.EraseTarget) ok = AppendEraseCommand(error, list, "ERASE_ALL", 0x1000, 1);
    if (ok && options.WriteFile) {
        ok = AppendProgramFileCommand(error, list, options.WriteFilePath, "FILETYPE_TI_TXT",
                                      options.WithVerify);
        // The last element is the program command just appended; the full path is kept only if it
        // really is a FileCommand.
        auto* file = ok ? dynamic_cast<FileCommand*>(list->GetAt(list->GetSize() - 1)) : nullptr;
        if (file != nullptr) file->SetKeepFullPath();
    }
    if (ok && options.BlowFuse) ok = AppendBlowFuseCommand(error, list);
    if (ok && !options.VccOff && !options.BlowFuse)
        ok = AppendResetCommand(error, list, "PUC_RESET", options.ReleaseJTAG, options.ReleaseJTAG);
    if (ok) ok = AppendCloseCommand(error, list, options.VccOff);
    if (!ok) return Fail(error);
    return 1;
}

// The old list is cleared first. A child that fails to load ends the load, and the commands loaded
// before it stay in the list.
int CPrgOperation::LoadCommandList(std::int32_t element) {
    ClearCommands();
    for (std::int32_t child = GetFirstChildElement_Caprel(element); child != -1;
         child = GetNextChildElement_Caprel(element, child)) {
        std::string error;
        if (!LoadCommandFromXML(error, &commands_, child)) return Fail(error);
    }
    return 1;
}

int CPrgOperation::SaveCommandList(CStdioXMLFile& file) {
    file.OpenElement("CommandList", true);
    file.EndStartTag(true);
    if (!commands_.SaveToXML(file)) return Fail(commands_.TakeError());
    file.CloseElement("CommandList", true);
    return 1;
}

// executeParams_ is set before any command runs and is cleared on the one exit path after that
// point, so library messages are handled only during a run. A stop is checked before each command,
// so a stop that comes after the last command does not fail the run.
int CPrgOperation::OnExecute(CExecuteParams* params) {
    if (params == nullptr) return Fail("Unable to execute NULL parameters");
    executeParams_ = params;
    params->LogNewLine();
    params->AdvanceProgress(progressUnits_);
    int result = 1;
    CProjectTreeItem* failed = nullptr;
    for (int i = 0; i < commands_.GetSize(); ++i) {
        if (params->IsStopRequested()) {
            error_ = RunStopText();
            result = 0;
            break;
        }
        CProjectTreeItem* command = commands_.GetAt(i);
        if (!command->Execute(params)) {
            error_ = command->TakeError();
            failed = command;
            result = 0;
            break;
        }
    }
    if (!result) {
        // A power-off that fails is one of those the failed run goes on with:
        // it starts none of them again. A stop asked for meanwhile does not
        // keep the targets powered.
        const std::vector<CPrgOperation*> powerOffs = GetPowerOffAfterFailureOperations(*params);
        // Skipped when this operation is itself one of the power-off operations.
        if (std::find(powerOffs.begin(), powerOffs.end(), this) == powerOffs.end()) {
            // The value SetPoweringOff returns is put back when the power-offs are done. The
            // result of each power-off is ignored, so this run still returns 0 and keeps its own
            // error_.
            const bool outer = params->SetPoweringOff(true);
            for (CPrgOperation* powerOff : powerOffs)
                if (powerOff != nullptr && !RepeatsPowerOffOfGoneAdapter(powerOff, failed, error_))
                    powerOff->OnExecute(params);
            params->SetPoweringOff(outer);
        }
    }
    executeParams_ = nullptr;
    return result;
}

// Anchors on the last command, so an added item goes to the end of the list, or first when the
// list is empty.
int CPrgOperation::GetAddTarget(bool /*report*/, CProjectTreeItem** parent,
                                CProjectTreeItem** anchor) {
    Put(parent, static_cast<CProjectTreeItem*>(this));
    int size = commands_.GetSize();
    Put(anchor, size > 0 ? commands_.GetAt(size - 1) : nullptr);
    return 1;
}

// A null anchor makes InsertChild put the item first.
int CPrgOperation::GetInsertTarget(bool /*report*/, CProjectTreeItem** parent,
                                   CProjectTreeItem** anchor) {
    Put(parent, static_cast<CProjectTreeItem*>(this));
    Put(anchor, static_cast<CProjectTreeItem*>(nullptr));
    return 1;
}

int CPrgOperation::AddChild(CProjectTreeItem* item, CProjectTreeItem* anchor,
                            CProjectTreeItem** select) {
    return InsertChild(item, anchor, select);
}

// The selection is set to this operation first, so any failure leaves it selected. With no anchor,
// the item goes first in both the tree and the array. Otherwise it goes after the anchor's handle
// and at the anchor's index plus one, which keeps both orders the same. The tree insert comes
// first, so if it fails the array is unchanged.
int CPrgOperation::InsertChild(CProjectTreeItem* item, CProjectTreeItem* anchor,
                               CProjectTreeItem** select) {
    Put(select, static_cast<CProjectTreeItem*>(this));
    if (tree_ == nullptr) return Fail("Cannot insert child item in NULL tree");
    if (item == nullptr) return Fail("Cannot insert NULL child item");
    if (treeHandle_ == kTreeNone) return Fail("Cannot insert child item within NULL parent item");
    TreeItemHandle after = kTreeFirst;
    int index = 0;
    if (anchor != nullptr) {
        if (anchor->GetTreeHandle() == kTreeNone || anchor->GetTreeCtrl() != tree_)
            return Fail("Could not find previous item handle");
        int anchorIndex = commands_.Find(anchor);
        if (anchorIndex < 0) return Fail("Could not find previous item in command array");
        after = anchor->GetTreeHandle();
        index = anchorIndex + 1;
    }
    if (item->InsertIntoTree(tree_, treeHandle_, after) == kTreeNone) {
        ShowMessage("Could not insert new item");
        return Fail("Could not insert new item");
    }
    commands_.InsertAt(index, item);
    SetDocumentModified(1);
    Put(select, item);
    return 1;
}

// Fails with the text for the first check that does not hold.
int CPrgOperation::CheckChild(CProjectTreeItem* child, const char* nullTree, const char* nullChild,
                              const char* foreign, const char* nullParent) {
    if (tree_ == nullptr) return Fail(nullTree);
    if (child == nullptr) return Fail(nullChild);
    if (child->GetParentItem() != this || commands_.Find(child) < 0) return Fail(foreign);
    if (treeHandle_ == kTreeNone) return Fail(nullParent);
    return 1;
}

// Moves the item above down past child, rather than moving child, so child keeps its tree handle
// and can stay selected. If the item cannot be put back into the tree, it is taken out of the list
// and destroyed, and the document is still marked modified.
int CPrgOperation::MoveChildUp(CProjectTreeItem* child, CProjectTreeItem* previous,
                               CProjectTreeItem** select) {
    Put(select, child);
    if (tree_ == nullptr) return Fail("Cannot move child item in NULL tree");
    if (child == nullptr) return Fail("Cannot move NULL child item");
    if (previous == nullptr) return Fail("Cannot move child item before NULL item");
    if (!CheckChild(child, "Cannot move child item in NULL tree", "Cannot move NULL child item",
                    "Cannot move foreign child item",
                    "Cannot move child item within NULL parent item"))
        return 0;
    int index = commands_.Find(child);
    // An index below 1 means child is already first; previous must be the entry just before it and
    // must still be in the tree.
    if (index < 1 || commands_.GetAt(index - 1) != previous ||
        previous->GetTreeHandle() == kTreeNone)
        return Fail("Cannot move NULL item");
    tree_->DeleteItem(previous->GetTreeHandle());
    previous->DetachFromTree();
    commands_.MoveUp(index);
    if (previous->InsertIntoTree(tree_, treeHandle_, child->GetTreeHandle()) == kTreeNone) {
        ShowMessage("Could not reinsert previous item");
        commands_.Remove(previous);
        previous->Reset();
        delete previous;
        SetDocumentModified(1);
        return Fail("Could not reinsert previous item");
    }
    SetDocumentModified(1);
    return 1;
}

// Here child itself is deleted from the tree and put back after next. wasShown records whether the
// properties pane showed it, so that its bold text can be restored, or the pane cleared if child
// is destroyed.
int CPrgOperation::MoveChildDown(CProjectTreeItem* child, CProjectTreeItem* next,
                                 CProjectTreeItem** select) {
    Put(select, child);
    if (tree_ == nullptr) return Fail("Cannot move child item in NULL tree");
    if (child == nullptr) return Fail("Cannot move NULL child item");
    if (next == nullptr) return Fail("Cannot move child item after NULL item");
    if (!CheckChild(child, "Cannot move child item in NULL tree", "Cannot move NULL child item",
                    "Cannot move foreign child item",
                    "Cannot move child item within NULL parent item"))
        return 0;
    int index = commands_.Find(child);
    if (index < 0 || index + 1 >= commands_.GetSize() || commands_.GetAt(index + 1) != next ||
        next->GetTreeHandle() == kTreeNone)
        return Fail("Cannot move NULL item");
    bool wasShown = GetPropertiesItem() == child;
    tree_->DeleteItem(child->GetTreeHandle());
    child->DetachFromTree();
    commands_.MoveDown(index);
    if (child->InsertIntoTree(tree_, treeHandle_, next->GetTreeHandle()) == kTreeNone) {
        ShowMessage("Could not reinsert moving item");
        if (wasShown) SetPropertiesItem(nullptr);
        commands_.Remove(child);
        child->Reset();
        delete child;
        Put(select, static_cast<CProjectTreeItem*>(this));
        SetDocumentModified(1);
        return Fail("Could not reinsert moving item");
    }
    if (wasShown) child->SetBoldText();
    SetDocumentModified(1);
    return 1;
}

// The new selection is worked out before removal: the next sibling, else the previous one, else
// this operation. The properties pane is cleared before child is destroyed.
int CPrgOperation::DeleteChild(CProjectTreeItem* child, CProjectTreeItem** select) {
    Put(select, static_cast<CProjectTreeItem*>(this));
    if (tree_ == nullptr) return Fail("Cannot delete child item from NULL tree");
    if (child == nullptr) return Fail("Cannot delete NULL child item");
    if (child->GetParentItem() != this || commands_.Find(child) < 0)
        return Fail("Cannot delete foreign child item");
    if (treeHandle_ == kTreeNone) return Fail("Cannot delete child item from NULL parent item");
    if (child->GetTreeHandle() == kTreeNone) return Fail("Cannot delete NULL item");
    CProjectTreeItem* next = child->GetNextSiblingItem();
    if (next == nullptr) next = child->GetPrevSiblingItem();
    if (next == nullptr) next = this;
    if (GetPropertiesItem() == child) SetPropertiesItem(nullptr);
    tree_->DeleteItem(child->GetTreeHandle());
    child->DetachFromTree();
    commands_.Remove(child);
    child->Reset();
    delete child;
    SetDocumentModified(1);
    Put(select, next);
    return 1;
}

CProjectTreeItem* CPrgOperation::CreateNew() {
    Fail("Spawning of command lists is not allowed");
    return nullptr;
}

int CPrgOperation::CopyTo(CProjectTreeItem* /*item*/) {
    return Fail("Spawning of command lists is not allowed");
}

// Inserts this node, then all commands beneath it; if a command fails, its error is moved into
// error_ and kTreeNone is returned.
TreeItemHandle CPrgOperation::InsertIntoTree(TreeCtrl* tree, TreeItemHandle parent,
                                             TreeItemHandle after) {
    TreeItemHandle handle = CProjectTreeItem::InsertIntoTree(tree, parent, after);
    if (handle == kTreeNone) return kTreeNone;
    if (!commands_.InsertIntoTree(tree, handle, kTreeFirst)) {
        error_ = commands_.TakeError();
        return kTreeNone;
    }
    return handle;
}

// A command list has no properties to edit, so the pane only gets a title and is hidden.
void CPrgOperation::UpdatePropertiesTitle() {
    PropertiesPane* pane = GetPropertiesWindow();
    if (pane == nullptr) return;
    pane->SetTitle("No Command List Properties");
    pane->Show(false);
}

CArrayProjectTreeItem* CPrgOperation::GetChildPrototypes() {
    return GetCommandPrototypes();
}

// Does nothing unless a run is in progress. Kind 1 sets the step progress to value. Kind 2 starts
// the next step, and codes 202 and 203 set the status text first. Every path returns 0.
int CPrgOperation::OnLibraryMessage(int kind, int code, int value) {
    if (executeParams_ == nullptr) return 0;
    if (kind == 1) {
        executeParams_->SetStepProgress(value);
    } else if (kind == 2) {
        if (code == 202) executeParams_->SetStatusText("Writing file (with verify)");
        if (code == 203) executeParams_->SetStatusText("Verifying file");
        executeParams_->NextStep(value);
    }
    return 0;
}

}  // namespace kv
