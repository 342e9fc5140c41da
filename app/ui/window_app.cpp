/*
 * Creates the document and its main frame, connects the document's New, Open, Save, Save As and
 * Reload requests to the window's own file dialogs, and keeps the recent-file list in the
 * application profile. RegisterDocumentTemplate must run before anything that uses frame_ or the
 * view, that is opening, showing and Run. Each successful open, new document or save refreshes the
 * view and records the path as recent. The window registers itself as the project-dialog provider
 * for its whole life.
 */
#include "window_app.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QTimer>
#include <cstdio>

#include "app_state.h"
#include "command_line_info.h"
#include "dlg_new_project.h"
#include "kelvane/app/path_functions.h"
#include "kelvane/app/project_file_wait.h"
#include "kelvane/app/profile_settings.h"
#include "doc_kelvane.h"
#include "log_edit.h"
#include "main_frame.h"
#include "project_file_owner.h"
#include "view_kelvane.h"

namespace kv::ui {

namespace {

const QString kProjectFilter = QStringLiteral("Kelvane Project Files (*.kvnset)");

}  // namespace

CKelvaneWindow::CKelvaneWindow() {
    SetProjectDialogs(this);
}

// The wait hook was installed only with the frame and its lambda reaches the view through frame_,
// so it is cleared before the frame goes. The frame is then destroyed ahead of the document it was
// given.
CKelvaneWindow::~CKelvaneWindow() {
    if (GetProjectDialogs() == this) SetProjectDialogs(nullptr);
    if (frame_ != nullptr) SetProjectFileWait(nullptr);
    frame_.reset();
    document_.reset();
}

void CKelvaneWindow::LoadRecentFileList(int entries) {
    // The settings are read again with the rest of the configuration; the
    // list is wanted before that.
    GetAppProfile().Load();
    // A negative count becomes a capacity of 0.
    recent_.SetCapacity(static_cast<std::size_t>(entries < 0 ? 0 : entries));
    recent_.ReadFrom(GetAppProfile());
    ShowRecentFiles();
}

void CKelvaneWindow::ShowRecentFiles() {
    if (frame_ != nullptr) frame_->SetRecentFiles(recent_.GetFiles());
}

void CKelvaneWindow::AddToRecentFiles() {
    // An untitled document has no path and is not listed.
    if (document_ == nullptr || document_->GetPathName().empty()) return;
    recent_.Add(document_->GetPathName());
    recent_.WriteTo(GetAppProfile());
    ShowRecentFiles();
}

bool CKelvaneWindow::OpenRecentFile(const std::string& path) {
    // Like the other File commands, nothing opens while a run lasts.
    if (IsBusy()) return false;
    // If the user does not settle the changes in the open project, nothing is opened.
    if (document_ != nullptr && GetCurrentProject() != nullptr && !document_->SaveModified())
        return false;
    if (OpenDocumentFile(path)) return true;
    // A path that fails to open, for example a file removed since it was listed, is taken off the
    // list and the profile.
    recent_.Remove(path);
    recent_.WriteTo(GetAppProfile());
    ShowRecentFiles();
    return false;
}

void CKelvaneWindow::RegisterDocumentTemplate() {
    document_ = std::make_unique<CDocKelvane>();
    frame_ = std::make_unique<CMainFrame>(document_.get());
    frame_->onOpenRecentFile = [this](const std::string& path) { OpenRecentFile(path); };
    ShowRecentFiles();
    document_->onFileNew = [this] {
        if (app_ != nullptr) app_->OnFileNew();
    };
    document_->onFileOpen = [this] { FileOpen(); };
    document_->onFileSave = [this] {
        // A document that was never saved has no path yet, so Save becomes Save As.
        if (document_->GetPathName().empty()) return SaveAs();
        return Save(document_->GetPathName());
    };
    document_->onFileSaveAs = [this] { return SaveAs(); };
    // Reopening the same path also reruns the view's set-up and moves the path to the front of the
    // recent list.
    document_->onReload = [this] { return OpenDocumentFile(document_->GetPathName()); };
    // A conversion that waits for a station shows the wait of Execute and
    // Save, with its Cancel.
    SetProjectFileWait([this](CProjectFileLock& lock, const std::string& path) {
        // The lock goes through the view's project-file owner, the same one Execute and Save use.
        return frame_->GetView()->ProjectFile().Lock(lock, path);
    });
}

void CKelvaneWindow::ParseCommandLine(const std::string& commandLine, bool& silent,
                                      std::string& file) {
    std::vector<std::string> arguments;
    // splitCommand honours quoting, so a quoted path that contains spaces stays one argument.
    for (const QString& argument : QProcess::splitCommand(QString::fromStdString(commandLine)))
        arguments.push_back(argument.toStdString());
    CKelvaneCommandLineInfo info;
    info.Parse(arguments);
    silent = info.IsSilent();
    file = info.GetFileName();
}

bool CKelvaneWindow::OpenDocumentFile(const std::string& file) {
    if (document_ == nullptr || !document_->OnOpenDocument(file)) return false;
    // The view is refilled only once the document has loaded.
    frame_->GetView()->OnInitialUpdate();
    AddToRecentFiles();
    return true;
}

bool CKelvaneWindow::CreateNewDocument() {
    if (document_ == nullptr || !document_->OnNewDocument()) return false;
    frame_->GetView()->OnInitialUpdate();
    AddToRecentFiles();
    return true;
}

void CKelvaneWindow::FileOpen() {
    if (document_ != nullptr && GetCurrentProject() != nullptr && !document_->SaveModified())
        return;
    QString path =
        QFileDialog::getOpenFileName(frame_.get(), QString(), QDir::currentPath(), kProjectFilter);
    if (!path.isEmpty()) OpenDocumentFile(path.toStdString());
}

void CKelvaneWindow::ShowMainWindow() {
    frame_->RecalcLayout();
    frame_->show();
    // KELVANE_GRAB=<file.png>: a picture of the window once it is shown, and
    // the log's text on standard error (where the message boxes go meanwhile),
    // then the program ends (for checking
    // the window without a display).
    const QString grab = qEnvironmentVariable("KELVANE_GRAB");
    if (!grab.isEmpty()) {
        // The 200 ms delay lets the shown window be laid out and painted before it is grabbed.
        QTimer::singleShot(200, frame_.get(), [this, grab] {
            frame_->grab().save(grab);
            const std::string& log = frame_->GetView()->GetLog()->GetLogText();
            std::fwrite(log.data(), 1, log.size(), stderr);
            std::fflush(stderr);
            QApplication::quit();
        });
    }
}

int CKelvaneWindow::Run() {
    int code = QApplication::exec();
    // Runs after the event loop has ended, while the frame and view still exist.
    frame_->GetView()->OnDestroy();
    return code;
}

int CKelvaneWindow::RunNewProjectWizard(const std::string& /*title*/, NewProjectWizardData& data,
                                        bool& openExisting) {
    CDlgNewProject dialog(frame_.get());
    if (!data.name.empty()) dialog.SetProjectName(data.name);
    dialog.SetProcessorName(data.targetProcessor);
    dialog.SetVcc(data.vcc);
    const int result = dialog.DoModal();
    // openExisting is reported even when the dialog is cancelled; data changes only on acceptance.
    openExisting = dialog.GetOpenExisting();
    if (result != QDialog::Accepted) return 0;
    data.name = dialog.GetProjectName();
    data.targetProcessor = dialog.GetProcessorName();
    data.vcc = dialog.GetVcc();
    data.options = dialog.GetOptions();
    return 1;
}

int CKelvaneWindow::AskSavePath(std::string& path) {
    QString chosen = QFileDialog::getSaveFileName(
        frame_.get(), QString(), QDir::current().filePath(QStringLiteral("Untitled.kvnset")),
        kProjectFilter);
    if (chosen.isEmpty()) return 0;
    path = chosen.toStdString();
    return 1;
}

bool CKelvaneWindow::SaveAs() {
    std::string path;
    if (!AskSavePath(path)) return false;
    return Save(path);
}

bool CKelvaneWindow::Save(const std::string& name) {
    std::string path;
    // The chosen name is made a full path before the view's file owner saves it.
    GetFullPath(path, name);
    // Written only while no run uses the file, never over the numbers a
    // station wrote there.
    if (!frame_->GetView()->ProjectFile().Save(path)) return false;
    AddToRecentFiles();
    return true;
}

}  // namespace kv::ui
