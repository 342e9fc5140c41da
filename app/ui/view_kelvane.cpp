/*
 * A Qt widget that is the main view of a programmer project: a command tree, a properties pane, a
 * column of action buttons with a status picture, and a log. Button slots and menu handlers lead
 * to RunOperation or RunRead, which open a CExecuteParams on the project's processor and VCC,
 * execute, then close it. A shared busy flag, set through SetBusy and BusyScope, locks the
 * properties pane and disables commands while a run owns the devices. OnInitialUpdate must run
 * before the view is used, and OnDestroy undoes its one-time setup. A signal that arrives during a
 * run lets the run stop, and the program then exits through EndAfterSignal.
 */
#include "view_kelvane.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

#include "app_state.h"
#include "command_ids.h"
#include "dlg_new_command.h"
#include "dlg_read_to_file.h"
#include "doc_kelvane.h"
#include "kelvane/app/console_runner.h"
#include "kelvane/app/kelvane_app.h"
#include "kelvane/app/project_file_lock.h"
#include "kelvane/app/run_signals.h"
#include "kelvane/commands/file_paths.h"
#include "kelvane/commands/tovrin_simple_commands.h"
#include "kelvane/core/array_prg_processor.h"
#include "kelvane/core/command_factory.h"
#include "kelvane/core/execute_params.h"
#include "kelvane/core/prg_operation.h"
#include "kelvane/core/prg_processor.h"
#include "kelvane/core/project_tree_item.h"
#include "kelvane/core/root_tree_item.h"
#include "kelvane/core/run_stop.h"
#include "kelvane/core/tovrin.h"
#include "kelvane/platform/message_box.h"
#include "kelvane/project/prg_project.h"
#include "kelvane/ui/page_environment.h"
#include "kelvane/ui/property_page_factory.h"
#include "kelvane/ui/tree_item_pages.h"
#include "log_edit.h"
#include "project_file_owner.h"
#include "project_tree_ctrl.h"
#include "properties_pane.h"
#include "status_progress_bar.h"

namespace kv::ui {

namespace {

// Caption of every message box this view shows.
constexpr const char* kCaption = "Kelvane";

// Keeps the document's modified flag across a run that must not change it.
class KeepModified {
  public:
    // The flag is captured at construction; a null document records 0, and the destructor then
    // restores nothing.
    explicit KeepModified(CDocKelvane* document)
        : document_(document), modified_(document != nullptr ? document->IsModified() : 0) {}
    // Runs on every exit path of the enclosing scope, early returns included, so a guarded step
    // can never leave the document marked changed or unchanged by itself.
    ~KeepModified() {
        if (document_ != nullptr) document_->SetModifiedFlag(modified_);
    }
    // Copying is deleted so that the saved flag is written back exactly once.
    KeepModified(const KeepModified&) = delete;
    KeepModified& operator=(const KeepModified&) = delete;

  private:
    CDocKelvane* document_;
    int modified_;
};

}  // namespace

// The project file owner gets two callbacks: one prints its text to the log and the status bar,
// and the other turns the view's waiting state on or off through WaitForProjectFile.
CViewKelvane::CViewKelvane(CDocKelvane* document, QWidget* parent)
    : QWidget(parent),
      document_(document),
      tree_(new CProjectTreeCtrl(this)),
      pane_(new CPropertiesPane(QString(), this)),
      log_(new CLogEdit(this)),
      statusPicture_(new QLabel(this)),
      file_(std::make_unique<CProjectFileOwner>(
          document, this,
          [this](const std::string& text) {
              log_->Print(text, 1);
              // statusBar_ is checked here, as everywhere in this view, because it can be null.
              if (statusBar_ != nullptr) statusBar_->SetText(text);
          },
          [this](bool waiting) { WaitForProjectFile(waiting); })) {
    // One row per action button: the control id, the label and the slot. The order of the table is
    // the order of the buttons in the column.
    struct Button {
        int id;
        const char* text;
        void (CViewKelvane::*handler)();
    };
    const Button buttons[] = {
        {IDC_EXECUTE, "Execute", &CViewKelvane::OnExecute},
        {IDC_MASS_ERASE, "Mass Erase", &CViewKelvane::OnMassEraseNow},
        {IDC_RESET, "Reset", &CViewKelvane::OnResetNow},
        {IDC_POWER_OFF, "Power Off", &CViewKelvane::OnPowerOffNow},
        {IDC_READ_DEVICE, "Read Device ...", &CViewKelvane::OnReadDevice},
        {IDC_READ_RANGE, "Read Range ...", &CViewKelvane::OnReadRange},
    };
    auto* column = new QVBoxLayout;
    for (const Button& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), this);
        button->setMinimumWidth(110);
        connect(button, &QPushButton::clicked, this, b.handler);
        // The buttons are kept by control id so that GetButton and UpdateCommandUi can find them
        // later.
        buttons_[b.id] = button;
        column->addWidget(button);
        // The status picture sits just under the Execute button, followed by a small gap before
        // the other buttons.
        if (b.id == IDC_EXECUTE) {
            statusPicture_->setFixedSize(48, 48);
            column->addWidget(statusPicture_, 0, Qt::AlignHCenter);
            column->addSpacing(8);
        }
    }
    column->addStretch(1);

    tree_->setMinimumSize(260, 300);
    log_->setMinimumHeight(160);
    // The tree, the pane and the button column fill row 0, and the log spans all three columns of
    // row 1.
    auto* grid = new QGridLayout(this);
    grid->addWidget(tree_, 0, 0);
    grid->addWidget(pane_, 0, 1);
    grid->addLayout(column, 0, 2);
    grid->addWidget(log_, 1, 0, 1, 3);
    // The enabled state of the edit commands depends on the current item, so it is computed again
    // each time the tree shows a new item.
    connect(tree_, &CProjectTreeCtrl::currentItemShown, this, &CViewKelvane::UpdateCommandUi);
}

CViewKelvane::~CViewKelvane() {
    // Disconnecting first keeps the tree's signals from calling UpdateCommandUi while OnDestroy is
    // clearing the tree during destruction.
    disconnect(tree_, nullptr, this, nullptr);
    OnDestroy();
}

QPushButton* CViewKelvane::GetButton(int controlId) const {
    auto found = buttons_.find(controlId);
    // Returns nullptr for an id that is not in the constructor's button table.
    return found != buttons_.end() ? found->second : nullptr;
}

DocumentProject* CViewKelvane::Project() const {
    return document_ != nullptr ? document_->GetProject() : nullptr;
}

void CViewKelvane::Message(const std::string& text) {
    messageBox(text, kCaption, kMbOk);
}

// The block guarded by firstUpdateDone_ runs once, until OnDestroy clears the flag. The pane is
// registered as the properties window and the page host before any page is created, because the
// pages attach to its page window and rectangle.
void CViewKelvane::OnInitialUpdate() {
    if (!firstUpdateDone_) {
        firstUpdateDone_ = true;
        tree_->CreateImageList();
        PrintBanner();
        log_->CreateLogFont();
        bitmaps_[StatusPicture::Busy] = LoadStatusBitmap(StatusPicture::Busy);
        bitmaps_[StatusPicture::Success] = LoadStatusBitmap(StatusPicture::Success);
        bitmaps_[StatusPicture::Failure] = LoadStatusBitmap(StatusPicture::Failure);
        // Only the Busy bitmap is checked. A missing Success or Failure bitmap shows up later as a
        // blank picture.
        if (bitmaps_[StatusPicture::Busy].isNull()) Message("Could not load bitmaps");
        SetPropertiesWindow(pane_);
        CDlgNewCommand::SetPageHost(pane_->GetPageWindow(), pane_->GetPageRect());
        InstallPropertyPageFactory();
        CreateRootItemPages();
        std::string error;
        if (CreateItemDialogs(pane_->GetPageWindow(), pane_->GetPageRect(), error)) {
            // pagesCreated_ tells OnDestroy whether DestroyItemDialogs has anything to undo.
            pagesCreated_ = true;
        } else {
            Message(error);
        }
    }
    // This runs on every call. SetBusy(false) leaves the picture as it is, so an idle view keeps
    // showing Busy until a run sets Success or Failure.
    RefillTree();
    SetStatusPicture(StatusPicture::Busy);
    SetBusy(false);
}

void CViewKelvane::PrintBanner() {
    const AppGlobals& found = GetAppGlobals();
    // Presence of the pod is read once and used both for its own block and for the final check
    // when no device is found.
    const int podPresent = IsPodPresent();
    log_->Print("Kelvane.exe " + found.programVersion, 1);
    log_->Print("MSP430 programmer and debugger for the Dravik pod and the Tovrin adapter", 1);
    log_->Print("Orvanti", 1);
    if (podPresent) {
        log_->Print("\nDravik firmware version " + found.podFirmwareVersion, 1);
        log_->Print("Dravik serial " + found.podSerialNumber, 1);
        log_->Print("Nandrel.DLL version " + found.podLibraryVersion, 1);
    }
    if (found.adapterPresent) {
        log_->Print("\nTovrin firmware version " + found.adapterFirmwareVersion, 1);
        log_->Print("Tovrin serial " + found.adapterSerialNumber, 1);
        log_->Print("Jorrick.DLL version " + found.adapterLibraryVersion, 1);
    }
    // With neither interface found, the banner says the project can only be edited.
    if (!podPresent && !found.adapterPresent) {
        log_->Print("\nFound no JTAG or BSL adapter, opened for edit mode only", 1);
    }
    // Why a device was not found, and what to do about it.
    if (!found.notFoundWhy.empty()) log_->Print(found.notFoundWhy, 1);
}

// With no project, the tree is emptied and nothing is selected.
void CViewKelvane::RefillTree() {
    DocumentProject* project = Project();
    if (project == nullptr) {
        tree_->ClearTree();
        return;
    }
    // Clearing and populating the tree may touch the document's modified flag; the guard puts it
    // back, so a refill alone does not count as an edit.
    KeepModified keep(document_);
    tree_->ClearTree();
    std::string error;
    if (!project->PopulateTree(tree_, error)) Message(error);
    QTreeWidgetItem* first = tree_->topLevelItem(0);
    // Selects the first top-level item, or nothing when the tree is empty.
    tree_->SelectTreeItem(first != nullptr ? tree_->GetTreeItem(tree_->HandleOf(first)) : nullptr);
}

void CViewKelvane::SetStatusPicture(StatusPicture picture) {
    // picture_ is kept even when no bitmap exists for it, as for None after OnDestroy empties
    // bitmaps_. In that case the label is simply cleared.
    picture_ = picture;
    auto found = bitmaps_.find(picture);
    if (found != bitmaps_.end()) {
        statusPicture_->setPixmap(found->second);
    } else {
        statusPicture_->clear();
    }
    // Repainting at once makes the picture show before a long run blocks the event loop.
    statusPicture_->repaint();
}

void CViewKelvane::SetBusy(bool busy) {
    // While a run owns the project the tree's editing commands refuse (the
    // busy flag) and the pages show their values without taking input.
    SetBusyFlag(busy ? 1 : 0);
    // Disabling the whole pane turns off every page control in one step.
    pane_->setEnabled(!busy);
    if (busy) SetStatusPicture(StatusPicture::Busy);
    // Button states are computed again after the flag changes, because every command checks
    // IsBusy.
    UpdateCommandUi();
}

// Saves the busy state that held before the scope and restores it afterwards, so a scope opened
// while the view is already busy leaves it busy.
CViewKelvane::BusyScope::BusyScope(CViewKelvane* view) : view_(view), previous_(IsBusy() != 0) {
    view_->SetBusy(true);
}

CViewKelvane::BusyScope::~BusyScope() {
    view_->SetBusy(previous_);
}

// waitingFrom_ saves the picture and the busy state before the wait. When the wait ends, the busy
// state is restored first, because SetBusy(true) would otherwise overwrite the restored picture
// with Busy.
void CViewKelvane::WaitForProjectFile(bool waiting) {
    // Commands are turned away while the window waits; then it shows what
    // the last run left.
    if (waiting) {
        waitingFrom_ = {picture_, IsBusy() != 0};
        SetBusy(true);
        return;
    }
    SetBusy(waitingFrom_.busy);
    SetStatusPicture(waitingFrom_.picture);
}

bool CViewKelvane::HoldProjectFile(CProjectFileLock& lock) {
    // On success the lock holds the project file and the caller runs.
    if (file_->HoldForRun(lock)) return true;
    // A wait given up leaves the window as it was.
    if (!file_->GaveUp()) SetStatusPicture(StatusPicture::Failure);
    return false;
}

void CViewKelvane::EndAfterSignal(bool completed) {
    // A completed run exits with kResultSuccess and an interrupted one with kResultStopped. The
    // code is also stored in the app globals.
    const int code = completed ? kResultSuccess : kResultStopped;
    GetAppGlobals().resultCode = code;
    // Unsaved document changes are lost when the program ends, so the signal name and the document
    // title are written to stderr.
    if (document_ != nullptr && document_->IsModified())
        std::fprintf(stderr, "Kelvane: %s ends the program; the changes to %s were not saved\n",
                     SignalName(GetRunStopSignal()).c_str(), document_->GetTitle().c_str());
    // This only asks the event loop to end, so each caller returns right after it.
    QCoreApplication::exit(code);
}

// Returns nonzero on success. held is null for runs that do not touch the project file; otherwise
// RunOperation releases the lock before it tells the result.
int CViewKelvane::RunOperation(CPrgOperation* operation, const std::string& name,
                               CProjectFileLock* held) {
    // No box is shown while the run holds the project file: what a box says
    // is said once the file is let go.
    auto tell = [this, held](const std::string& text) {
        // The lock is let go before the modal box blocks, so the file is not held while the user
        // reads the message.
        if (held != nullptr) held->Release();
        Message(text);
    };
    if (operation == nullptr) {
        tell("Unable to execute NULL command list");
        return 0;
    }
    // From here on every return path clears the busy flag through the local guard's destructor.
    SetBusy(true);
    struct ClearBusy {
        CViewKelvane* view;
        ~ClearBusy() { view->SetBusy(false); }
    } clearBusy{this};

    DocumentProject* project = Project();
    if (project == nullptr) {
        tell("Unable to execute NULL project");
        SetStatusPicture(StatusPicture::Failure);
        return 0;
    }
    std::string error;
    CPrgProcessor* processor = project->FindProcessor(error);
    if (processor == nullptr) {
        tell("Unable to execute NULL processor\n" + error);
        SetStatusPicture(StatusPicture::Failure);
        return 0;
    }
    // A zero VCC is refused before any device is opened.
    if (project->GetVcc() == 0) {
        tell("Unable to execute with zero VCC");
        SetStatusPicture(StatusPicture::Failure);
        return 0;
    }
    ProgressBar* progress = statusBar_ != nullptr ? statusBar_->GetStatusProgressCtrl() : nullptr;
    // The operation's total progress units size the progress bar that Open sets up.
    int totalUnits = operation->GetProgressAggregate();
    int podNeeded = 0;
    int adapterNeeded = 0;
    CExecuteParams params;
    // This fills in whether the pod and the adapter are needed. A false result means the operation
    // cannot start, and it is logged as cancelled.
    if (!operation->GetRequiredInterfaces(&podNeeded, &adapterNeeded)) {
        tell("Unable to launch operation.\n" + operation->TakeError());
        if (statusBar_ != nullptr) statusBar_->SetText("Operation cancelled");
        log_->Print("Operation cancelled", 1);
        SetStatusPicture(StatusPicture::Failure);
        return 0;
    }
    // From before the devices open until they are closed, a signal stops the
    // run (and then ends the program) instead of ending it at once.
    CRunSignalGuard stopOnSignal;
    if (!params.Open(processor, project->GetVcc(), progress, statusBar_, log_, name, totalUnits,
                     podNeeded, adapterNeeded)) {
        // If Open failed because a stop signal arrived, the program ends with the stopped code and
        // no box is shown.
        if (GetRunStopSignal() != 0) {
            EndAfterSignal(false);
            return 0;
        }
        tell(params.TakeError());
        SetStatusPicture(StatusPicture::Failure);
        // Close is called even after a failed Open, to undo whatever Open managed to set up.
        params.Close();
        return 0;
    }
    int result = operation->Execute(&params);
    std::string text =
        result ? std::string() : "Unable to complete operation.\n" + operation->TakeError();
    // The numbers the run issued are in the file before its success is told.
    if (result && held != nullptr && params.GetModified() && !file_->RecordRun(*held, params, text))
        result = 0;
    // The lock is released before success or failure is reported.
    if (held != nullptr) held->Release();
    if (result) {
        params.SetStatusText("Operation succeeded");
        log_->Print("Operation succeeded", 1);
        SetStatusPicture(StatusPicture::Success);
    } else {
        // Nobody may be there to answer a program told to end.
        if (GetRunStopSignal() != 0) {
            log_->Print(text, 1);
        } else {
            tell(text);
        }
        params.SetStatusText("Operation failed");
        log_->Print("Operation failed", 1);
        SetStatusPicture(StatusPicture::Failure);
    }
    params.Close();
    // A signal that arrived during the run ends the program only after the devices are closed. The
    // exit code reflects whether the run completed.
    if (GetRunStopSignal() != 0) EndAfterSignal(result != 0);
    return result;
}

void CViewKelvane::OnExecute() {
    if (IsBusy()) return;
    // The busy scope is opened before the wait for the project file, so commands stay refused
    // during the wait. The lock lives until return, although RunOperation lets it go earlier.
    BusyScope busy(this);
    CProjectFileLock lock;
    if (!HoldProjectFile(lock)) return;
    DocumentProject* project = Project();
    if (project == nullptr) {
        Message("Unable to execute NULL project\nUnable to get NULL current project");
        SetStatusPicture(StatusPicture::Failure);
        return;
    }
    CPrgOperation* commands = project->GetCommandList();
    if (commands == nullptr) {
        Message("Unable to execute NULL command list\nUnable to get NULL current project");
        SetStatusPicture(StatusPicture::Failure);
        return;
    }
    // The project's command list runs under the project name, with the lock passed so the run can
    // be recorded.
    RunOperation(commands, project->GetName(), &lock);
}

// Runs a single device operation outside the command list. missing is the message shown when the
// operation is null.
void CViewKelvane::RunImmediate(CPrgOperation* operation, const char* missing) {
    if (operation == nullptr) {
        Message(missing);
        SetStatusPicture(StatusPicture::Failure);
        return;
    }
    // Neither reads nor writes the project file: no wait for it.
    BusyScope busy(this);
    // An immediate operation must not mark the document changed, so the flag is restored when it
    // finishes.
    KeepModified keep(document_);
    RunOperation(operation, operation->GetName());
}

void CViewKelvane::OnMassEraseNow() {
    if (IsBusy()) return;
    RunImmediate(GetMassEraseNowOperation(), "Unable to execute NULL mass erase operation");
}

void CViewKelvane::OnBlowFuseNow() {
    if (IsBusy()) return;
    // A professional pod is required. Without one the user gets a message and nothing runs.
    if (!IsProfessionalPod()) {
        Message("A Morrend is required to blow the JTAG fuse");
        return;
    }
    // The second button, No, is the default, so blowing the fuse needs an explicit Yes.
    if (messageBox("Do you really want to blow the JTAG fuse?", kCaption,
                   kMbYesNo | kMbIconQuestion | kMbDefButton2) != kIdYes) {
        return;
    }
    RunImmediate(GetBlowFuseNowOperation(), "Unable to execute NULL blow fuse operation");
}

void CViewKelvane::OnResetNow() {
    if (IsBusy()) return;
    RunImmediate(GetResetNowOperation(), "Unable to execute NULL reset operation");
}

void CViewKelvane::OnPowerOffNow() {
    if (IsBusy()) return;
    RunImmediate(GetPowerOffNowOperation(), "Unable to execute NULL power off operation");
}

void CViewKelvane::OnReadDevice() {
    if (IsBusy()) return;
    DocumentProject* project = Project();
    // This default text is left in error when no project exists. The processor is only looked up
    // here to make sure the project defines one.
    std::string error = "Unable to get NULL current project";
    CPrgProcessor* processor = project != nullptr ? project->FindProcessor(error) : nullptr;
    if (processor == nullptr) {
        Message("Unable to read undefined processor");
        return;
    }
    CArrayPrgProcessor* table = GetProcessorTable();
    if (table == nullptr) {
        Message("Unable to read NULL processor table");
        return;
    }
    ReadSettings& settings = GetReadSettings();
    CDlgReadToFile dialog(window());
    // The dialog starts from the remembered read settings, and they are updated only when the user
    // accepts it.
    dialog.SetOpenAfterRead(settings.OpenAfterRead);
    if (dialog.DoModalReadDevice(settings.ReadFilePath, settings.ReadFileType,
                                 project->GetTargetProcessorName(), table) != QDialog::Accepted) {
        return;
    }
    settings.OpenAfterRead = dialog.GetOpenAfterRead();
    settings.ReadFilePath = dialog.GetFilePath();
    settings.ReadFileType = dialog.GetFileType();
    // The device read is the processor chosen in the dialog by name, which can differ from the
    // project's target.
    CPrgProcessor* chosen = FindProcessorByName(dialog.GetProcessorName());
    if (chosen == nullptr) {
        Message("Unable to find selected processor");
        return;
    }
    RunRead(chosen, false);
}

void CViewKelvane::OnReadRange() {
    if (IsBusy()) return;
    DocumentProject* project = Project();
    std::string error;
    CPrgProcessor* processor = project != nullptr ? project->FindProcessor(error) : nullptr;
    if (processor == nullptr) {
        Message("Unable to read undefined processor");
        return;
    }
    ReadSettings& settings = GetReadSettings();
    CDlgReadToFile dialog(window());
    dialog.SetOpenAfterRead(settings.OpenAfterRead);
    // The address field is sized to the project processor's address width.
    dialog.SetAddressDigits(processor->GetAddressDigits());
    if (dialog.DoModalReadRange(settings.ReadFilePath, settings.ReadFileType, settings.ReadAddress,
                                settings.ReadSize) != QDialog::Accepted) {
        return;
    }
    settings.OpenAfterRead = dialog.GetOpenAfterRead();
    settings.ReadFilePath = dialog.GetFilePath();
    settings.ReadFileType = dialog.GetFileType();
    // The address and size from the dialog are narrowed to int for the stored settings.
    settings.ReadAddress = static_cast<int>(dialog.GetAddress());
    settings.ReadSize = static_cast<int>(dialog.GetSize());
    RunRead(processor, true);
}

// Reads to a file in the same way RunOperation runs an operation, but without holding the project
// file. range selects the address-range read; otherwise the whole processor is read.
void CViewKelvane::RunRead(CPrgProcessor* processor, bool range) {
    SetBusy(true);
    struct ClearBusy {
        CViewKelvane* view;
        ~ClearBusy() { view->SetBusy(false); }
    } clearBusy{this};
    CPrgOperation* operation = range ? GetReadRangeNowOperation() : GetReadProcessorNowOperation();
    if (operation == nullptr) {
        Message("Unable to execute NULL operation");
        SetStatusPicture(StatusPicture::Failure);
        return;
    }
    DocumentProject* project = Project();
    if (project == nullptr) {
        Message("Unable to execute NULL project");
        SetStatusPicture(StatusPicture::Failure);
        return;
    }
    if (project->GetVcc() == 0) {
        Message("Unable to execute with zero VCC");
        SetStatusPicture(StatusPicture::Failure);
        return;
    }
    int podNeeded = 0;
    int adapterNeeded = 0;
    if (!operation->GetRequiredInterfaces(&podNeeded, &adapterNeeded)) {
        Message("Unable to launch operation.\n" + operation->TakeError());
        if (statusBar_ != nullptr) statusBar_->SetText("Operation cancelled");
        log_->Print("Operation cancelled", 1);
        SetStatusPicture(StatusPicture::Failure);
        return;
    }
    // Through the adapter the read first sends the kept password: one the
    // program does not know is sent only when the user agrees, before anything
    // starts.
    const bool askForPassword = adapterNeeded && !CTovrin::IsPasswordKnown();
    if (askForPassword && !CCommandTovrin_ResendPassword::AskToSendUnknownPassword()) return;
    ProgressBar* progress = statusBar_ != nullptr ? statusBar_->GetStatusProgressCtrl() : nullptr;
    CRunSignalGuard stopOnSignal;
    CExecuteParams params;
    // The unknown password is allowed only after the user has agreed to send it.
    if (askForPassword) params.AllowUnknownPassword();
    if (!params.Open(processor, project->GetVcc(), progress, statusBar_, log_, operation->GetName(),
                     operation->GetProgressAggregate(), podNeeded, adapterNeeded)) {
        if (GetRunStopSignal() != 0) {
            EndAfterSignal(false);
            return;
        }
        Message(params.TakeError());
        SetStatusPicture(StatusPicture::Failure);
        params.Close();
        return;
    }
    const ReadSettings& settings = GetReadSettings();
    // The read commands resolve a relative name against the current folder
    // (the project's); the editor gets the file they write.
    const std::string writtenPath = MakeAbsoluteFilePath("", settings.ReadFilePath);
    std::string error;
    int result = 0;
    {
        // The inner block restores the modified flag as soon as the read ends, before any status
        // is reported.
        KeepModified keep(document_);
        result = range ? CPrgOperation::ExecuteReadRange(
                             &params, settings.ReadFilePath, settings.ReadFileType,
                             settings.ReadAddress, settings.ReadSize, error)
                       : CPrgOperation::ExecuteReadProcessor(&params, settings.ReadFilePath,
                                                             settings.ReadFileType, error);
    }
    if (result) {
        params.SetStatusText("Operation succeeded");
        SetStatusPicture(StatusPicture::Success);
    } else {
        if (GetRunStopSignal() != 0) {
            log_->Print("Unable to complete operation.\n" + error, 1);
        } else {
            Message("Unable to complete operation.\n" + error);
        }
        params.SetStatusText("Operation failed");
        SetStatusPicture(StatusPicture::Failure);
    }
    params.Close();
    // After a stop signal, the program ends and the file is not opened in the editor.
    if (GetRunStopSignal() != 0) {
        EndAfterSignal(result != 0);
        return;
    }
    // Opened as the pages' Preview and View buttons open their files.
    if (result && settings.OpenAfterRead == 1) ViewFile(writtenPath);
}

void CViewKelvane::OnClearLog() {
    // The log of a run is the record of what it did to the chip.
    if (IsBusy()) return;
    log_->ClearLog();
}

void CViewKelvane::OnDeleteCommand() {
    // Each edit refreshes the buttons afterwards, because the current item may have changed.
    tree_->DeleteCurrentItem();
    UpdateCommandUi();
}

void CViewKelvane::OnInsertCommand() {
    std::string error;
    // The first argument is 1 for insert and 0 for add. A failure that leaves error empty shows no
    // box.
    if (!tree_->NewCommand(1, true, error) && !error.empty()) Message(error);
    UpdateCommandUi();
}

void CViewKelvane::OnAddCommand() {
    std::string error;
    if (!tree_->NewCommand(0, true, error) && !error.empty()) Message(error);
    UpdateCommandUi();
}

void CViewKelvane::OnCommandUp() {
    tree_->MoveCurrentItemUp();
    UpdateCommandUi();
}

void CViewKelvane::OnCommandDown() {
    tree_->MoveCurrentItemDown();
    UpdateCommandUi();
}

int CViewKelvane::OnLibraryMessage(int kind, int code, int value) {
    DocumentProject* project = Project();
    CPrgOperation* commands = project != nullptr ? project->GetCommandList() : nullptr;
    // Only message kinds 1, 2 and 4 are passed to the command list. Any other kind, or a project
    // with no command list, yields 0.
    if (commands == nullptr || (kind != 1 && kind != 2 && kind != 4)) return 0;
    return commands->OnLibraryMessage(kind, code, value);
}

void CViewKelvane::OnDestroy() {
    // Undoes OnInitialUpdate once. Because firstUpdateDone_ is cleared, the call from the
    // destructor does nothing if the view has already been torn down.
    if (!firstUpdateDone_) return;
    firstUpdateDone_ = false;
    SetPropertiesItem(nullptr);
    // The properties window is unregistered only if it is still this view's pane.
    if (GetPropertiesWindow() == pane_) SetPropertiesWindow(nullptr);
    CDlgNewCommand::ClearPageHost();
    tree_->ClearTree();
    // Item dialogs are destroyed only if they were created, and the tree is cleared first.
    if (pagesCreated_) DestroyItemDialogs();
    pagesCreated_ = false;
    DestroyRootItemPages();
    SetStatusPicture(StatusPicture::None);
    SetBusyFlag(0);
    bitmaps_.clear();
}

// Moves the focus around the cycle tree, page, log. With the focus in the log (at 2 of 3), the
// next pane is 0, the tree. Going back from the tree gives (0+3-1)%3 = 2, the log.
void CViewKelvane::FocusNextPane(bool previous) {
    // The page's first control that takes the focus stands for the page.
    QWidget* page = nullptr;
    for (QWidget* child : pane_->findChildren<QWidget*>()) {
        if (child->isVisible() && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus)) {
            page = child;
            break;
        }
    }
    std::vector<QWidget*> panes{tree_};
    if (page != nullptr) panes.push_back(page);
    panes.push_back(log_);
    QWidget* focus = QApplication::focusWidget();
    std::size_t at = 0;
    for (std::size_t i = 0; i < panes.size(); ++i) {
        // The page's first control stands for the whole pane when finding where the focus is, so
        // focus on any page control counts as being in the page.
        QWidget* pane = panes[i] == page ? pane_ : panes[i];
        // at stays 0 when the focus is outside every pane, so the next pane after that is the
        // page, or the log if there is no page.
        if (focus != nullptr && (focus == pane || pane->isAncestorOf(focus))) at = i;
    }
    const std::size_t next =
        previous ? (at + panes.size() - 1) % panes.size() : (at + 1) % panes.size();
    panes[next]->setFocus(Qt::ShortcutFocusReason);
}

// Every command is refused while busy. Tree edits also need a current item whose target query,
// called with false, succeeds and yields a parent.
bool CViewKelvane::IsCommandEnabled(int commandId) const {
    const bool busy = IsBusy() != 0;
    DocumentProject* project = Project();
    CProjectTreeItem* item = GetPropertiesItem();
    CProjectTreeItem* parent = nullptr;
    CProjectTreeItem* other = nullptr;
    CProjectTreeItem* third = nullptr;
    switch (commandId) {
        case ID_IMMEDIATE_EXECUTE:
            return !busy && project != nullptr && project->GetCommandList() != nullptr;
        case ID_IMMEDIATE_READ_DEVICE:
        case ID_IMMEDIATE_READ_RANGE:
        case ID_IMMEDIATE_RESET:
        case ID_IMMEDIATE_POWER_OFF:
            return !busy;
        case ID_IMMEDIATE_MASS_ERASE:
            return !busy && IsPodPresent() != 0;
        case ID_IMMEDIATE_BLOW_FUSE:
            return !busy && IsProfessionalPod() != 0;
        case ID_PROJECT_DELETE_COMMAND:
            return !busy && item != nullptr && item->GetDeleteTarget(false, &parent, &other) &&
                   parent != nullptr;
        case ID_PROJECT_INSERT_COMMAND:
            return !busy && item != nullptr && item->GetInsertTarget(false, &parent, &other) &&
                   parent != nullptr;
        case ID_PROJECT_ADD_COMMAND:
            return !busy && item != nullptr && item->GetAddTarget(false, &parent, &other) &&
                   parent != nullptr;
        case ID_PROJECT_COMMAND_UP:
            return !busy && item != nullptr &&
                   item->GetMoveUpTarget(false, &parent, &other, &third) && parent != nullptr;
        case ID_PROJECT_COMMAND_DOWN:
            return !busy && item != nullptr &&
                   item->GetMoveDownTarget(false, &parent, &other, &third) && parent != nullptr;
        default:
            // The rest neither needs a project nor a device, only a window
            // that no run holds.
            return !busy;
    }
}

// Each action button takes the enabled state of its matching command id, and commandStateChanged
// is emitted once all six are set.
void CViewKelvane::UpdateCommandUi() {
    const std::pair<int, int> controls[] = {{IDC_EXECUTE, ID_IMMEDIATE_EXECUTE},
                                            {IDC_MASS_ERASE, ID_IMMEDIATE_MASS_ERASE},
                                            {IDC_RESET, ID_IMMEDIATE_RESET},
                                            {IDC_POWER_OFF, ID_IMMEDIATE_POWER_OFF},
                                            {IDC_READ_DEVICE, ID_IMMEDIATE_READ_DEVICE},
                                            {IDC_READ_RANGE, ID_IMMEDIATE_READ_RANGE}};
    for (const auto& [control, command] : controls) {
        if (QPushButton* button = GetButton(control)) button->setEnabled(IsCommandEnabled(command));
    }
    emit commandStateChanged();
}

// The three root pages are attached hidden to the pane's page window and kept in rootPages_ so
// DestroyRootItemPages can delete them. Each tree item class is then handed its page.
void CViewKelvane::CreateRootItemPages() {
    auto* processor = new CDlgProcessor;
    auto* name = new CDlgProjectName;
    auto* vcc = new CDlgProjectVcc;
    for (CPropertyPageBase* page :
         {static_cast<CPropertyPageBase*>(processor), static_cast<CPropertyPageBase*>(name),
          static_cast<CPropertyPageBase*>(vcc)}) {
        page->Attach(pane_->GetPageWindow(), pane_->GetPageRect());
        page->Show(false);
        rootPages_.push_back(page);
    }
    CProcessorTreeItem::SetPropertyPage(processor);
    CProjectNameTreeItem::SetPropertyPage(name);
    CProjectVccTreeItem::SetPropertyPage(vcc);
}

void CViewKelvane::DestroyRootItemPages() {
    // The static page pointers are cleared before the pages are deleted, so no item class keeps a
    // pointer to a deleted page.
    CProcessorTreeItem::SetPropertyPage(nullptr);
    CProjectNameTreeItem::SetPropertyPage(nullptr);
    CProjectVccTreeItem::SetPropertyPage(nullptr);
    for (QWidget* page : rootPages_)
        delete page;
    rootPages_.clear();
}

}  // namespace kv::ui
