// The window program driven as a user drives it: files picked in Qt's file
// dialog, the clipboard through the window's keys and Edit menu, a read-out
// opened in the configured editor, the recent files, the questions and the
// read-to-file dialog.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "command_icons.h"
#include "command_ids.h"
#include "dlg_new_project.h"
#include "dlg_read_to_file.h"
#include "doc_kelvane.h"
#include "hex_number_edit.h"
#include "kelvane/app/kelvane_app.h"
#include "kelvane/app/profile_settings.h"
#include "kelvane/commands/dravik_program_file.h"
#include "kelvane/commands/tovrin_file.h"
#include "kelvane/commands/tovrin_set_password.h"
#include "kelvane/core/prg_operation.h"
#include "kelvane/platform/usb_backend.h"
#include "kelvane/project/prg_project.h"
#include "kelvane/ui/hex_edit_ctrl.h"
#include "log_edit.h"
#include "main_frame.h"
#include "project_tree_ctrl.h"
#include "properties_pane.h"
#include "recent_file_list.h"
#include "status_bitmaps.h"
#include "view_kelvane.h"
#include "window_program_support.h"
#include "window_sim_chip.h"

namespace kv::ui::testing {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, which the
// waits below take as "not written yet".
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Walks only the top-level items of the current project's command list, in tree order. It returns
// the first item whose dynamic type is T, or nullptr when none is; commands nested deeper are not
// searched.
template <typename T>
T* FindCommand() {
    CPrgOperation* list = GetCurrentProject()->GetCommandList();
    for (CProjectTreeItem* item = list->GetFirstChildItem(); item != nullptr;
         item = item->GetNextSiblingItem()) {
        if (auto* found = dynamic_cast<T*>(item)) return found;
    }
    return nullptr;
}

// Chooses the file and the filter in a file dialog.
ModalDriver::Step ChooseFile(const std::string& path, const QString& filter,
                             QStringList* seenFilters = nullptr, QString* seenTitle = nullptr) {
    // The step captures by value, so seenFilters and seenTitle are copied as pointers. The
    // caller's variables must still exist when the dialog opens, which holds because each test
    // makes the click or command right after queueing. The filter is selected before the file, so
    // the file is chosen under that filter.
    return [=](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
        if (seenFilters != nullptr) *seenFilters = dialog->nameFilters();
        if (seenTitle != nullptr) *seenTitle = dialog->windowTitle();
        // An empty filter leaves the dialog's own choice, as the Open and Save As steps below use.
        if (!filter.isEmpty()) dialog->selectNameFilter(filter);
        dialog->selectFile(QString::fromStdString(path));
        // What the dialog's Open or Save button does.
        static_cast<QDialog*>(dialog)->accept();
    };
}

using WindowFileDialogTest = WindowProgramTest;

TEST_F(WindowFileDialogTest, TheFilePagesBrowseButtonPicksAFileInQtsDialog) {
    Start(MakeProject("Board"));
    auto* program = FindCommand<CCommandDravik_ProgramFile>();
    ASSERT_NE(program, nullptr);
    Select(program);
    QWidget* page = ShownPage();
    ASSERT_NE(page, nullptr);
    // The page's controls are found by their object names, and all three must exist before
    // anything is clicked.
    auto* browse = page->findChild<QPushButton*>(QStringLiteral("1014"));
    auto* path = page->findChild<QLineEdit*>(QStringLiteral("1013"));
    auto* preview = page->findChild<QPushButton*>(QStringLiteral("1084"));
    ASSERT_TRUE(browse != nullptr && path != nullptr && preview != nullptr);
    // The sample's file is shown relative to the project folder, as the picked file is at the end.
    EXPECT_EQ(path->text().toStdString(), "./blink.txt");

    // A one-record Intel Hex file is enough for the pick. The hex filter chosen with it is what
    // turns the file type to 2, against 1 for the TI text file the sample starts with.
    fs::create_directories(Scratch("images"));
    std::ofstream(Scratch("images/board.hex")) << ":00000001FF\n";
    QStringList filters;
    QString title;
    modals.Expect(ChooseFile(Scratch("images/board.hex"), QStringLiteral("Intel Hex Files (*.hex)"),
                             &filters, &title));
    // The dialog is modal, so click returns only after the queued step has answered it; Done then
    // proves the dialog was shown.
    browse->click();

    EXPECT_TRUE(modals.Done());
    EXPECT_EQ(title.toStdString(), "Browse Target File");
    EXPECT_EQ(filters, (QStringList{QStringLiteral("TI Text Files (*.txt)"),
                                    QStringLiteral("Intel Hex Files (*.hex)")}));
    // The command keeps the full path while the page shows it relative to the project folder.
    EXPECT_EQ(program->GetFullPath(), Scratch("images/board.hex"));
    EXPECT_EQ(program->GetFileType(), 2);
    EXPECT_EQ(path->text().toStdString(), "./images/board.hex");
    EXPECT_TRUE(preview->isEnabled());
    // A pick counts as an edit of the document.
    EXPECT_TRUE(window->GetFrame()->GetView()->GetDocument()->IsModified());
}

TEST_F(WindowFileDialogTest, CancellingTheDialogKeepsTheFile) {
    Start(MakeProject("Board"));
    auto* program = FindCommand<CCommandDravik_ProgramFile>();
    Select(program);
    // Rejecting is the dialog's Cancel: no file comes back, so the command must keep the sample's
    // TI text file, type 1.
    modals.Expect([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    ShownPage()->findChild<QPushButton*>(QStringLiteral("1014"))->click();
    EXPECT_EQ(program->GetFullPath(), Scratch("blink.txt"));
    EXPECT_EQ(program->GetFileType(), 1);
}

TEST_F(WindowFileDialogTest, APasswordFileThatDoesNotLoadBringsThePreviousFileBack) {
    Start(MakeProject("Board"));
    auto* password =
        dynamic_cast<CCommandTovrin_SetPassword*>(AddCommand("Tovrin_SetPassword"));
    ASSERT_NE(password, nullptr);
    // A TI text image of four bytes at FFE0, ended by q. Read as little-endian words, its first
    // word is 0x0201, which the last check expects once this file is taken.
    std::ofstream(Scratch("words.txt")) << "@FFE0\n01 02 03 04\nq\n";
    password->SetFileName(Scratch("words.txt"));
    Select(password);
    QWidget* page = ShownPage();
    ASSERT_NE(page, nullptr);
    auto* source = page->findChild<QComboBox*>(QStringLiteral("1145"));
    ASSERT_NE(source, nullptr);
    // Kept to show that the failed load leaves the password words untouched.
    const int firstWord = password->GetPasswordWord(0);

    // "Set from file" with a file that is no image: the command cannot take
    // a password from it, says so, and keeps the file it had.
    std::ofstream(Scratch("notes.txt")) << "this is not an image\n";
    modals.Expect(ChooseFile(Scratch("notes.txt"), QStringLiteral("TI Text Files (*.txt)")));
    // Steps run in the order queued: first the file dialog, then the message the command shows
    // when the file gives no password.
    modals.Expect(Answer(modals));
    // Choosing this entry is what opens the file dialog; no button is clicked.
    source->setCurrentIndex(source->findText(QStringLiteral("Set from file")));

    // Only message-box steps add texts; the file dialog adds none, so one text means exactly one
    // message.
    ASSERT_EQ(modals.texts.size(), 1u);
    EXPECT_FALSE(modals.texts[0].empty());
    EXPECT_EQ(password->GetFileName(), Scratch("words.txt"));
    EXPECT_EQ(password->GetFileType(), 1);
    EXPECT_EQ(password->GetPasswordWord(0), firstWord);
    // The source falls back to raw values because no file was taken.
    EXPECT_EQ(source->currentText().toStdString(), "Raw values");
    EXPECT_EQ(page->findChild<QLineEdit*>(QStringLiteral("1013"))->text().toStdString(),
              "./words.txt");

    // A file that loads is taken.
    modals.Expect(ChooseFile(Scratch("words.txt"), QStringLiteral("TI Text Files (*.txt)")));
    source->setCurrentIndex(source->findText(QStringLiteral("Set from file")));
    // The bytes 01 02 at FFE0 make the first password word 0x0201.
    EXPECT_EQ(password->GetPasswordWord(0), 0x0201);
}

TEST_F(WindowFileDialogTest, AnAdapterFileInAFolderThatIsGoneIsOfferedInTheCurrentOne) {
    Start(MakeProject("Board"));
    auto* write = dynamic_cast<CCommandTovrin_File*>(AddCommand("Tovrin_WriteFile"));
    ASSERT_NE(write, nullptr);
    // The folder "gone" is never created, so the browse first questions the path instead of
    // opening the dialog.
    write->SetFileName(Scratch("gone/image.txt"));
    Select(write);
    auto* browse = ShownPage()->findChild<QPushButton*>(QStringLiteral("1014"));
    ASSERT_NE(browse, nullptr);
    // No refuses the offer: only the question is shown, and the name stays as it was.
    modals.Expect(Answer(modals, QStringLiteral("No")));
    browse->click();
    ASSERT_EQ(modals.texts.size(), 1u);
    const std::string current = fs::current_path().string();
    // The offer keeps the file name and moves it into the process's current folder.
    EXPECT_EQ(modals.texts[0], "Invalid path for file:\n\n" + Scratch("gone/image.txt") +
                                   "\n\nOK to use:\n\n" + current + "/image.txt\n\n?");
    EXPECT_EQ(write->GetFileName(), Scratch("gone/image.txt"));

    // Yes takes the proposal, and the dialog opens on it.
    QString shownName;
    modals.Expect(Answer(modals, QStringLiteral("Yes")));
    // Reads the name the dialog opened on, then cancels, so the name checked afterwards was set by
    // the Yes alone.
    modals.Expect([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        shownName = dialog->selectedFiles().value(0);
        static_cast<QDialog*>(dialog)->reject();
    });
    browse->click();
    EXPECT_EQ(shownName.toStdString(), current + "/image.txt");
    EXPECT_EQ(write->GetFileName(), current + "/image.txt");
    EXPECT_EQ(ShownPage()->findChild<QLineEdit*>(QStringLiteral("1013"))->text().toStdString(),
              "./image.txt");
}

using WindowClipboardTest = WindowProgramTest;

TEST_F(WindowClipboardTest, TheWindowsKeysAndEditMenuReachTheHexEditor) {
    Start(MakeProject("Board"));
    // AddCommand selects the new command, so its page is already shown.
    ASSERT_NE(AddCommand("Dravik_WriteMemory"), nullptr);
    QWidget* page = ShownPage();
    ASSERT_NE(page, nullptr);
    auto* editor = page->findChild<CHexEditCtrl*>();
    ASSERT_NE(editor, nullptr);
    // The frame must be shown and active for the window's shortcuts to reach the editor. The focus
    // check makes sure of this before any key is sent.
    Frame()->show();
    Frame()->activateWindow();
    editor->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), editor);
    // Eight hex digits make four bytes: 11 22 33 44.
    QTest::keyClicks(editor, QStringLiteral("11223344"));
    CHexCell& cell = editor->Cell();
    const std::uint8_t* bytes = cell.GetBuffer();
    ASSERT_EQ(bytes[0], 0x11);
    ASSERT_EQ(bytes[3], 0x44);
    // The buffer's size, kept to check its last byte after the cut.
    const int count = cell.GetCount();

    // Select the first two symbols and copy with the window's Ctrl+C.
    QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
    // Ctrl+Home puts the cursor at the start and Shift+Right extends the selection from there. The
    // last selected index is read rather than assumed, since the cut check allows 0 or 1.
    QTest::keyClick(editor, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_TRUE(cell.HasSelection());
    ASSERT_EQ(cell.GetSelectionFirst(), 0);
    const int last = cell.GetSelectionLast();
    // Clearing first means the format check passes only for what this key put on the clipboard.
    QApplication::clipboard()->clear();
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    // "HexEdit" is the editor's own format; the plain text beside it starts with the first byte.
    EXPECT_TRUE(copied->hasFormat(QStringLiteral("HexEdit")));
    EXPECT_TRUE(copied->text().startsWith(QStringLiteral("11"))) << copied->text().toStdString();

    // Edit > Cut takes the selection out; the rest moves down.
    QApplication::clipboard()->clear();
    Frame()->UpdateCommandUi();  // as the menu does when it opens
    // A disabled QAction ignores trigger, so the update must have enabled Cut for the trigger to
    // act as the menu item would.
    ASSERT_TRUE(Frame()->GetAction(ID_EDIT_CUT)->isEnabled());
    Frame()->GetAction(ID_EDIT_CUT)->trigger();
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("HexEdit")));
    // With last 0 only 11 is cut and 22 moves to the front; with last 1, both 11 and 22 go and 33
    // comes first.
    EXPECT_EQ(bytes[0], last == 0 ? 0x22 : 0x33);
    // The bytes after the cut move down, and the freed end reads 0xFF.
    EXPECT_EQ(bytes[count - 1], 0xFF);

    // Shift+Insert, the window's other Paste key, puts it back at the cursor.
    QTest::keyClick(editor, Qt::Key_Insert, Qt::ShiftModifier);
    // Pasted at the cursor, the cut bytes come back in front, restoring 11 22 33 44.
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[1], 0x22);
    EXPECT_EQ(bytes[2], 0x33);
    EXPECT_EQ(bytes[3], 0x44);

    // Ctrl+Insert copies as Ctrl+C does; Edit > Paste pastes.
    QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
    // The same two-key selection as before; Ctrl+Insert below then copies it.
    QTest::keyClick(editor, Qt::Key_Right, Qt::ShiftModifier);
    QApplication::clipboard()->clear();
    QTest::keyClick(editor, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("HexEdit")));
    // Pasting the copied bytes over their own selection leaves the first byte at 11 and clears the
    // selection.
    Frame()->GetAction(ID_EDIT_PASTE)->trigger();
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_FALSE(cell.HasSelection());
}

using WindowReadTest = WindowProgramTest;

TEST_F(WindowReadTest, OpenAfterReadAndTheWizardsPreviewShowTheFileInTheConfiguredEditor) {
    const std::string script = Scratch("editor.sh");
    // The configured editor is this shell script. It writes its first argument, with no newline,
    // into the file "opened", so that file's text is exactly the path it was given.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << Scratch("opened") << "'\n";
    // owner_all gives the owner read, write and execute, so the program can run the script.
    fs::permissions(script, fs::perms::owner_all);
    ::setenv("KELVANE_TEXT_EDITOR", script.c_str(), 1);
    ::setenv("KELVANE_USB", ("sim:chip=MSP430F149,state=" + Scratch("chip.state")).c_str(), 1);
    Start(MakeProject("Board"));
    // The read goes to this relative name, found beside the project afterwards, and OpenAfterRead
    // 1 is what launches the editor.
    ASSERT_EQ(GetReadSettings().ReadFilePath, "MyFile.txt");
    ASSERT_EQ(GetReadSettings().OpenAfterRead, 1);
    modals.Expect([](QWidget* modal) {
        auto* dialog = qobject_cast<CDlgReadToFile*>(modal);
        ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
        dialog->accept();
    });
    // The read runs against the simulated chip set through KELVANE_USB before Start.
    View()->OnReadDevice();
    ASSERT_EQ(View()->GetStatusPicture(), StatusPicture::Success)
        << View()->GetLog()->GetLogText();
    // The read wrote the file beside the project, and that file is opened.
    EXPECT_TRUE(fs::exists(Scratch("MyFile.txt")));
    // The editor runs outside the test's call, so the test waits twice: first for the file, then
    // for its text. The shell's redirect creates the file before printf fills it.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(Scratch("opened")); }));
    ASSERT_TRUE(WaitFor([&] { return !ReadText(Scratch("opened")).empty(); }));
    EXPECT_EQ(ReadText(Scratch("opened")), Scratch("MyFile.txt"));

    // The wizard's Preview opens its file in the same editor.
    fs::remove(Scratch("opened"));
    // The wizard is given the sample's file, its Preview is clicked while it is modal, and then it
    // is cancelled.
    modals.Expect([&](QWidget* modal) {
        auto* wizard = qobject_cast<CDlgNewProject*>(modal);
        ASSERT_NE(wizard, nullptr) << modal->metaObject()->className();
        wizard->ApplyBrowseResult(Scratch("blink.txt"), 0);
        wizard->GetPreviewButton()->click();
        wizard->reject();
    });
    // New opens the wizard as a modal, which the step above answers.
    Frame()->OnCommand(ID_FILE_NEW);
    // The old file was removed, so any text here comes from Preview.
    ASSERT_TRUE(WaitFor([&] { return !ReadText(Scratch("opened")).empty(); }));
    EXPECT_EQ(ReadText(Scratch("opened")), Scratch("blink.txt"));
}

TEST_F(WindowReadTest, ATwentyBitReadAddressStaysWholeOnAnExtendedProcessor) {
    Start(MakeProject("Wide", "MSP430FG4619"));
    // 0x1F000 needs more than 16 bits, that is, five hex digits; the dialog must show and keep all
    // of them.
    GetReadSettings().ReadAddress = 0x1F000;
    GetReadSettings().ReadSize = 0x100;
    std::string shown;
    modals.Expect([&](QWidget* modal) {
        auto* dialog = qobject_cast<CDlgReadToFile*>(modal);
        ASSERT_NE(dialog, nullptr);
        shown = dialog->GetAddressEdit()->text().toStdString();
        dialog->accept();
    });
    // No pod: the run then fails, which is answered.
    modals.Expect(Answer(modals));
    View()->OnReadRange();
    // The dialog showed all five digits, and the setting kept the full value.
    EXPECT_EQ(shown, "1F000");
    EXPECT_EQ(GetReadSettings().ReadAddress, 0x1F000);

    // A value the user types is taken with all five digits.
    modals.Expect([&](QWidget* modal) {
        auto* dialog = qobject_cast<CDlgReadToFile*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->GetAddressEdit()->selectAll();
        // The field's text is replaced by typed lower-case digits, read back as 0x1FF00.
        QTest::keyClicks(dialog->GetAddressEdit(), QStringLiteral("1ff00"));
        dialog->accept();
    });
    // The run fails as before without a pod, and its message is answered.
    modals.Expect(Answer(modals));
    View()->OnReadRange();
    EXPECT_EQ(GetReadSettings().ReadAddress, 0x1FF00);
}

TEST_F(WindowReadTest, AReadRangePastTheLastAddressNamesItsEnd) {
    ::setenv("KELVANE_USB", ("sim:chip=MSP430F149,state=" + Scratch("chip.state")).c_str(), 1);
    Start(MakeProject("Board"));
    // Start and size as typed, and the message of the run; none when it reads.
    const struct {
        // FF00 with size 0x200 ends at FF00 + 200 - 1 = 100FF, past FFFF, and the message names
        // that end. FF00 with size 0x100 ends exactly at FFFF, the last address, and reads.
        std::uint32_t address;
        std::uint32_t size;
        const char* message;
    } rows[] = {
        {0xFF00, 0x200,
         "Unable to complete operation.\n"
         "The range FF00-100FF ends past FFFF, the last address of the MSP430F149"},
        {0xFF00, 0x100, nullptr},
    };
    for (const auto& row : rows) {
        // Failures are traced by the row's size.
        SCOPED_TRACE(row.size);
        GetReadSettings().ReadAddress = static_cast<int>(row.address);
        GetReadSettings().ReadSize = static_cast<int>(row.size);
        // OpenAfterRead 0 keeps a successful read from launching an editor.
        GetReadSettings().OpenAfterRead = 0;
        // The log and texts are emptied so that each row's checks see only its own run.
        View()->OnClearLog();
        modals.texts.clear();
        modals.Expect([](QWidget* modal) {
            auto* dialog = qobject_cast<CDlgReadToFile*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->accept();
        });
        // Only the failing row shows a message. An answer queued for the other row would stay
        // waiting, and Done would fail.
        if (row.message != nullptr) modals.Expect(Answer(modals));
        View()->OnReadRange();
        EXPECT_TRUE(modals.Done());
        const std::string log = View()->GetLog()->GetLogText();
        if (row.message == nullptr) {
            EXPECT_TRUE(modals.texts.empty());
            EXPECT_EQ(View()->GetStatusPicture(), StatusPicture::Success) << log;
            continue;
        }
        EXPECT_EQ(modals.texts, (std::vector<std::string>{row.message}));
        EXPECT_EQ(View()->GetStatusPicture(), StatusPicture::Failure);
        // The range is refused before the target is opened, so "Open JTAG" never appears in the
        // failing row's log.
        EXPECT_EQ(log.find("Open JTAG"), std::string::npos)
            << "refused before the target is powered";
    }
}

TEST_F(WindowReadTest, EnterAtTheBlowFuseQuestionAnswersNo) {
    Start(MakeProject("Board"));
    // Set to 1 only around the call, and put back to 0 before the checks.
    GetAppGlobals().podVppCapable = 1;
    const std::string logBefore = View()->GetLog()->GetLogText();
    bool noIsDefault = false;
    modals.Expect(AnswerWithEnter(modals, noIsDefault));
    View()->OnBlowFuseNow();
    GetAppGlobals().podVppCapable = 0;
    EXPECT_EQ(modals.texts, (std::vector<std::string>{"Do you really want to blow the JTAG fuse?"}));
    EXPECT_TRUE(noIsDefault);
    // Nothing ran.
    EXPECT_EQ(View()->GetLog()->GetLogText(), logBefore);
}

// Read Device and Read Range through the adapter send the kept password: one
// the program does not know is sent only when the user agrees, asked before
// anything starts, No the default. After a Mass Erase in the program, with
// the target still on, the erased chip's password is known and nothing is asked.
class WindowAdapterReadTest : public WindowProgramTest,
                              public ::testing::WithParamInterface<const char*> {
  protected:
    // The window started on a project of the chip: Seize and the adapter
    // commands, the simulated adapter's chip kept in ChipState(); reads of
    // FFE0-FFFF.
    void StartAdapterProject(const std::string& chip, const std::string& commands) {
        ::setenv("KELVANE_USB",
                 ("sim:pod=none,adapter=" + chip + ",state=" + ChipState()).c_str(), 1);
        // The project file names the chip as target processor and lists Seize first, then the
        // given commands.
        const std::string project = Scratch("adapter.kvnset");
        std::ofstream(project) << "<?xml version=\"1.0\" standalone=\"yes\" ?>\n<ProjectKelvane "
                                  "nFileVersion=\"2\" nFileSubVersion=\"0\" strName=\"Adapter\" "
                                  "strTargetProcessor=\"" << chip << "\" dwVCC=\"3000\">\n"
                                  "<CommandList>\n<Tovrin_SeizeTarget></Tovrin_SeizeTarget>\n"
                               << commands << "</CommandList>\n</ProjectKelvane>\n";
        Start(project);
        GetReadSettings().OpenAfterRead = 0;
        // FFE0 with size 0x20 reads the 32 bytes up to FFFF, the 16 vector words.
        GetReadSettings().ReadAddress = 0xFFE0;
        GetReadSettings().ReadSize = 0x20;
    }
    // The read-to-file dialog's OK.
    static void Accept(QWidget* modal) {
        ASSERT_NE(qobject_cast<CDlgReadToFile*>(modal), nullptr);
        static_cast<QDialog*>(modal)->accept();
    }
    // The state file of the adapter's simulated chip.
    std::string ChipState() const { return Scratch("chip.kvchip"); }
    // A Read Range asks whether to send a password not known; Enter answers No.
    void ExpectTheReadToAsk() {
        // Texts are cleared so the one-text check counts only this read's question. rfind(prefix,
        // 0) == 0 is a starts-with test.
        bool noIsDefault = false;
        modals.texts.clear();
        modals.Expect(Accept);
        modals.Expect(AnswerWithEnter(modals, noIsDefault));
        View()->OnReadRange();
        ASSERT_EQ(modals.texts.size(), 1u);
        EXPECT_EQ(modals.texts[0].rfind("The target's password is not known", 0), 0u);
        EXPECT_TRUE(noIsDefault);
    }
};

TEST_P(WindowAdapterReadTest, AsksBeforeSendingAPasswordNotKnown) {
    const std::string chip = GetParam();
    const std::string state = ChipState();
    std::string error;
    // The adapter's chip is saved programmed before the start, holding 0x1234 at FFE0 and 0x4031
    // at E000, as the checks below read.
    ASSERT_TRUE(SaveProgrammedChip(chip, state, &error)) << error;
    // The project holds a Mass Erase that has not run yet, so the password is not known.
    StartAdapterProject(chip, "<Tovrin_MassErase></Tovrin_MassErase>\n");
    // A pointer to the static Accept, queued once for each read.
    const auto accept = Accept;
    // Read Device and then Read Range, each asked and answered No.
    for (const bool range : {false, true}) {
        SCOPED_TRACE(range);
        const std::string logBefore = View()->GetLog()->GetLogText();
        bool noIsDefault = false;
        modals.texts.clear();
        modals.Expect(accept);
        modals.Expect(AnswerWithEnter(modals, noIsDefault));
        // Both calls return void, so the conditional only picks which one runs.
        range ? View()->OnReadRange() : View()->OnReadDevice();
        ASSERT_EQ(modals.texts.size(), 1u);
        EXPECT_EQ(modals.texts[0].rfind("The target's password is not known: no Set Password "
                                        "(BSL) gave it, and the program has not erased the chip",
                                        0),
                  0u);
        EXPECT_TRUE(noIsDefault);
        // Nothing ran, not even the seize, and the chip keeps its program.
        EXPECT_EQ(View()->GetLog()->GetLogText(), logBefore);
        // Both words are as saved: no password was sent, which matters for the 2.00 loader that
        // erases on a wrong one.
        EXPECT_EQ(SavedChipWord(chip, state, 0xFFE0), 0x1234);
        EXPECT_EQ(SavedChipWord(chip, state, 0xE000), 0x4031);
    }
    // Yes sends the erased chip's password once, without a second question; the
    // programmed chip refuses it, and the failure says so.
    modals.texts.clear();
    // Three steps are queued: the read dialog, Yes to the question, and OK to the failure message.
    // The failure is the second text.
    modals.Expect(accept);
    modals.Expect(Answer(modals, "&Yes"));
    modals.Expect(Answer(modals));
    View()->OnReadDevice();
    ASSERT_EQ(modals.texts.size(), 2u);
    EXPECT_NE(modals.texts[1].find("Ack failed, returned A0\nThe target's bootstrap loader "
                                   "refused the password."),
              std::string::npos)
        << modals.texts[1];
    // Running the project performs its Mass Erase, after which the password is known.
    View()->OnExecute();
    ASSERT_EQ(View()->GetStatusPicture(), StatusPicture::Success) << View()->GetLog()->GetLogText();
    modals.texts.clear();
    modals.Expect(accept);
    // A 1.10 loader reads only with its patch, which the program lacks.
    const bool read = chip != "MSP430F149";
    if (!read) modals.Expect(Answer(modals));
    View()->OnReadRange();
    // The read shows either no message or one that is not the password question.
    EXPECT_TRUE(modals.texts.empty() || modals.texts[0].find("not known") == std::string::npos);
    EXPECT_NE(View()->GetLog()->GetLogText().find("Resend Password (BSL): OK"), std::string::npos);
    EXPECT_EQ(fs::exists(Scratch("MyFile.txt")), read);
}

// Program, then read back: the vectors the project wrote are the chip's
// password, and the read sends them without asking. The read switched the
// target off: with another chip on the connector, the next read asks before
// anything is sent, and No leaves that chip as it was.
using WindowProgramThenReadTest = WindowAdapterReadTest;

TEST_P(WindowProgramThenReadTest, ProgramThenReadBackThenAnotherChipAsks) {
    const std::string chip = GetParam();
    const std::string state = ChipState();
    // The image puts 31 40 00 04 at E000, making word 0x4031 there. It then writes 16 words of 78
    // 56 from FFE0, two lines of eight because i % 8 == 7 ends a line, which is 32 bytes to FFFF.
    // "erased" holds 16 words of 0xFFFF, given as the raw password.
    std::string image = "@E000\n31 40 00 04\n@FFE0\n", erased;
    for (int i = 0; i < 16; ++i) {
        image += i % 8 == 7 ? "78 56\n" : "78 56 ";
        erased += "0xFFFF ";
    }
    std::ofstream(Scratch("image.txt")) << image << "q\n";
    // The run sends the erased chip's password, mass-erases, then writes the image with verify.
    StartAdapterProject(chip, "<Tovrin_SetPassword strFileName=\"NoFile.txt\" "
                              "nFileType=\"FILETYPE_TI_TXT\" bPasswordSourceIsFile=\"FALSE\">\n" +
                                  erased +
                                  "\n</Tovrin_SetPassword>\n"
                                  "<Tovrin_MassErase></Tovrin_MassErase>\n"
                                  "<Tovrin_WriteFile strFileName=\"" +
                                  Scratch("image.txt") +
                                  "\" nFileType=\"FILETYPE_TI_TXT\" bVerifyMem=\"TRUE\">"
                                  "</Tovrin_WriteFile>\n");
    const auto accept = Accept;
    View()->OnExecute();
    ASSERT_EQ(View()->GetStatusPicture(), StatusPicture::Success) << View()->GetLog()->GetLogText();
    modals.texts.clear();
    modals.Expect(accept);
    // Answers a failure message should the read fail; the steps are dropped right after.
    modals.Expect(Answer(modals));
    View()->OnReadRange();
    modals.DropSteps();
    // No texts means the read sent the written vectors as the password without asking.
    EXPECT_TRUE(modals.texts.empty()) << modals.texts[0];
    EXPECT_EQ(View()->GetStatusPicture(), StatusPicture::Success) << View()->GetLog()->GetLogText();
    // The read-back file holds the vector words as written, 78 56 repeated.
    EXPECT_NE(ReadText(Scratch("MyFile.txt")).find("@FFE0\n78 56 78 56"), std::string::npos);
    EXPECT_EQ(SavedChipWord(chip, state, 0xE000), 0x4031);

    // Another board on the connector while the target is off.
    usb::setBackend(nullptr);
    std::string error;
    // Another chip on the connector: its saved state is programmed, with 0x1234 at FFE0, a
    // password the program does not know.
    ASSERT_TRUE(SaveProgrammedChip(chip, state, &error)) << error;
    ExpectTheReadToAsk();
    // No leaves the new chip's words as saved.
    EXPECT_EQ(SavedChipWord(chip, state, 0xFFE0), 0x1234);
    EXPECT_EQ(SavedChipWord(chip, state, 0xE000), 0x4031);
}

// After a run that failed at the vectors or at the password, what the chip's
// password is is no longer known, and the next read asks: the user's password,
// then a write of the vectors that the loader refuses; or the user's password
// refused by a chip that holds another (here an erased one).
TEST_P(WindowProgramThenReadTest, AFailedWriteOfTheVectorsOrAPasswordRefusedAsksAtTheNextRead) {
    const std::string chip = GetParam();
    const std::string state = ChipState();
    std::string error;
    std::string words;
    // Sixteen words of 0x1234, the password of the chip SaveProgrammedChip makes. Write Memory
    // writes the same 0x10 words at FFE0.
    for (int i = 0; i < 16; ++i)
        words += "0x1234 ";
    StartAdapterProject(chip, "<Tovrin_SetPassword strFileName=\"NoFile.txt\" "
                              "nFileType=\"FILETYPE_TI_TXT\" bPasswordSourceIsFile=\"FALSE\">\n" +
                                  words +
                                  "\n</Tovrin_SetPassword>\n<Tovrin_WriteMemory "
                                  "dwAddress=\"0x0000FFE0\" dwCount=\"0x00000010\" "
                                  "wValueType=\"WORD\">\n" +
                                  words + "\n</Tovrin_WriteMemory>\n");
    const struct {
        const char* what;
        bool programmed;  // the chip holds the user's password
        const char* fault;
        const char* failed;  // the command the run failed at
    } rows[] = {
        // The password, the processor information, then the write: refused.
        {"a write of the vectors refused", true, ",adapterfault=nak:3", "Write Memory"},
        {"the password refused", false, "", "Set Password (BSL): failed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ::setenv("KELVANE_USB",
                 ("sim:pod=none,adapter=" + chip + row.fault + ",state=" + state).c_str(), 1);
        // Cleared for each row after KELVANE_USB is set with that row's fault.
        usb::setBackend(nullptr);
        // The programmed row saves a chip holding the user's password; the other removes the state
        // file, giving the erased chip the comment above names.
        if (row.programmed)
            ASSERT_TRUE(SaveProgrammedChip(chip, state, &error)) << error;
        else
            fs::remove(state);
        // Answers the message of the failed run.
        modals.Expect(Answer(modals));
        View()->OnClearLog();
        View()->OnExecute();
        ASSERT_EQ(View()->GetStatusPicture(), StatusPicture::Failure);
        const std::string log = View()->GetLog()->GetLogText();
        EXPECT_NE(log.find(std::string(row.failed)), std::string::npos) << log;
        // Whichever way the run failed, the next read asks.
        ExpectTheReadToAsk();
    }
}

std::string ChipRowName(const ::testing::TestParamInfo<const char*>& row) {
    // substr(6) drops the six characters "MSP430", so "MSP430F2274" names its row "F2274".
    return std::string(row.param).substr(6);
}

// Loaders 2.00 (erases on a wrong password), 2.12 and 1.10 (needs the patch).
INSTANTIATE_TEST_SUITE_P(Chips, WindowAdapterReadTest,
                         ::testing::Values("MSP430F2274", "MSP430FG4619", "MSP430F149"),
                         ChipRowName);
// The loaders that read without a patch.
INSTANTIATE_TEST_SUITE_P(Chips, WindowProgramThenReadTest,
                         ::testing::Values("MSP430F2274", "MSP430FG4619"), ChipRowName);

using WindowRecentFilesTest = WindowProgramTest;

// Separators among the recent-file actions are skipped; every other action gives its menu text.
std::vector<std::string> RecentMenuTexts(CMainFrame* frame) {
    std::vector<std::string> texts;
    for (QAction* action : frame->GetRecentFileActions()) {
        if (!action->isSeparator()) texts.push_back(action->text().toStdString());
    }
    return texts;
}

// Matches the path kept in the action's data, not its text, which carries an index and may be
// shortened. Returns nullptr when no entry holds the path.
QAction* RecentAction(CMainFrame* frame, const std::string& path) {
    for (QAction* action : frame->GetRecentFileActions()) {
        if (action->data().toString().toStdString() == path) return action;
    }
    return nullptr;
}

TEST_F(WindowRecentFilesTest, TheFileMenuListsTheProjectsOpenedAndSavedNewestFirst) {
    const std::string first = MakeProject("First");
    const std::string gone = Scratch("Gone.kvnset");
    // A settings file listing one recent project that does not exist.
    fs::create_directories(Scratch("config/Orvanti"));
    std::ofstream(Scratch("config/Orvanti/Kelvane.ini"))
        << "[Recent File List]\nFile1=" << gone << "\n";
    Start(first);
    // The started project is added in front as &1. The missing file stays listed until it is
    // opened.
    EXPECT_EQ(RecentMenuTexts(Frame()),
              (std::vector<std::string>{"&1 " + first, "&2 " + gone}));
    // The entries stand above Exit in the File menu.
    QMenu* file = Frame()->menuBar()->actions().front()->menu();
    // The first entry stands three places above Exit.
    const QList<QAction*> items = file->actions();
    const auto exit = items.indexOf(Frame()->GetAction(ID_APP_EXIT));
    EXPECT_EQ(items.indexOf(RecentAction(Frame(), first)), exit - 3);

    // Save As puts the new name first.
    const std::string second = Scratch("Second.kvnset");
    // An empty filter keeps the Save As dialog's own.
    modals.Expect(ChooseFile(second, QString()));
    Frame()->OnCommand(ID_FILE_SAVE_AS);
    ASSERT_TRUE(fs::exists(second));
    // The saved name goes first, newest first, with no entry lost.
    EXPECT_EQ(window->GetRecentFiles().GetFiles(), (std::vector<std::string>{second, first, gone}));

    // Choosing an entry opens it and moves it up.
    RecentAction(Frame(), first)->trigger();
    // The title names the project that was opened.
    EXPECT_EQ(Frame()->windowTitle().toStdString(), "First - Kelvane");
    EXPECT_EQ(window->GetRecentFiles().GetFiles(), (std::vector<std::string>{first, second, gone}));

    // A file that no longer opens says so and leaves the list.
    modals.Expect(Answer(modals));
    // Opening the missing project shows one message, keeps the shown project and drops the entry.
    RecentAction(Frame(), gone)->trigger();
    EXPECT_EQ(modals.texts.size(), 1u);
    EXPECT_EQ(Frame()->windowTitle().toStdString(), "First - Kelvane");
    EXPECT_EQ(window->GetRecentFiles().GetFiles(), (std::vector<std::string>{first, second}));

    // The settings keep the list.
    SaveRegistrySettings();
    // Each entry is matched with its newline, so the whole path must match.
    const std::string settings = ReadText(Scratch("config/Orvanti/Kelvane.ini"));
    EXPECT_NE(settings.find("[Recent File List]"), std::string::npos) << settings;
    EXPECT_NE(settings.find("File1=" + first + "\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("File2=" + second + "\n"), std::string::npos) << settings;
}

using WindowOpenTest = WindowProgramTest;

TEST_F(WindowOpenTest, AProjectThatDoesNotOpenLeavesThePreviousOneShownWithItsPage) {
    const std::string board = MakeProject("Board");
    fs::create_directories(Scratch("other"));
    // A cut project: the first 400 characters of a good one.
    std::ofstream(Scratch("other/Cut.kvnset")) << ReadText(board).substr(0, 400);
    Start(board);
    Frame()->show();
    Select(FindCommand<CCommandDravik_ProgramFile>());
    QWidget* page = ShownPage();
    ASSERT_NE(page, nullptr);
    const QRect pane = View()->GetPane()->geometry();
    // Kept to check that a failed open leaves the current folder as it was.
    const fs::path folder = fs::current_path();
    QWidget* behindMessage = nullptr;
    // Records the page shown while the message is up, then clicks its default button.
    auto message = [&](QWidget* modal) {
        behindMessage = ShownPage();
        Answer(modals)(modal);
    };
    // File > Open of a truncated project, then a recent project that is gone.
    modals.Expect(ChooseFile(Scratch("other/Cut.kvnset"), QString()));
    // Open queues the file dialog and then the message; the recent file below shows only a
    // message.
    modals.Expect(message);
    Frame()->OnCommand(ID_FILE_OPEN);
    modals.Expect(message);
    window->OpenRecentFile(Scratch("other/Gone.kvnset"));
    // at() turns a missing message into a test failure instead of a read past the end.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_NE(modals.texts.at(attempt).find("Unable to open project"), std::string::npos);
    }
    EXPECT_EQ(behindMessage, page);
    EXPECT_EQ(ShownPage(), page);
    EXPECT_EQ(View()->GetPane()->geometry(), pane);
    EXPECT_EQ(Frame()->windowTitle().toStdString(), "Board - Kelvane");
    EXPECT_EQ(fs::current_path(), folder);

    // The pane keeps its room while Add New Command shows the pages.
    QRect behindDialog;
    // Records the pane's geometry while the dialog is open, then cancels it.
    modals.Expect([&](QWidget* modal) {
        behindDialog = View()->GetPane()->geometry();
        qobject_cast<QDialog*>(modal)->reject();
    });
    View()->OnAddCommand();
    EXPECT_EQ(behindDialog, pane);
}

using WindowLookTest = WindowProgramTest;

TEST_F(WindowLookTest, MenusNameTheirKeysAndTheEditingKeysWork) {
    Start(MakeProject("Board"));
    // The Project menu names only the keys the tree acts on.
    std::vector<std::string> shown;
    // The key after each tab is the one the tree acts on; Add Command names none.
    for (int id : {ID_PROJECT_DELETE_COMMAND, ID_PROJECT_INSERT_COMMAND, ID_PROJECT_ADD_COMMAND,
                   ID_PROJECT_COMMAND_UP, ID_PROJECT_COMMAND_DOWN})
        shown.push_back(Frame()->GetAction(id)->text().toStdString());
    EXPECT_EQ(shown,
              (std::vector<std::string>{"&Delete Command\tDelete", "&Insert Command ...\tInsert",
                                        "&Add Command ...", "Move Command &Up\tCtrl+Up",
                                        "Move Command Do&wn\tCtrl+Down"}));
    auto keys = [this](int id) { return Frame()->GetAction(id)->shortcuts(); };
    // Undo has exactly these two keys, in this order; the other actions need only include the key
    // named.
    EXPECT_EQ(keys(ID_EDIT_UNDO), (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Z")),
                                                      QKeySequence(QStringLiteral("Alt+Backspace"))}));
    EXPECT_TRUE(keys(ID_EDIT_CUT).contains(QKeySequence(QStringLiteral("Shift+Del"))));
    EXPECT_TRUE(keys(ID_EDIT_COPY).contains(QKeySequence(QStringLiteral("Ctrl+Ins"))));
    EXPECT_TRUE(keys(ID_EDIT_PASTE).contains(QKeySequence(QStringLiteral("Shift+Ins"))));

    // F6 and Shift+F6 go round the tree, the page and the log.
    Frame()->show();
    Frame()->activateWindow();
    Select(FindCommand<CCommandDravik_ProgramFile>());
    View()->GetTree()->setFocus();
    QApplication::processEvents();
    // F6 moves from the tree into the page, then to the log; Shift+F6 goes back through the page
    // to the tree.
    QTest::keyClick(View()->GetTree(), Qt::Key_F6);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(ShownPage()->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_EQ(QApplication::focusWidget(), View()->GetLog());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(ShownPage()->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), View()->GetTree());
}

TEST_F(WindowLookTest, ToolbarAndTreePicturesAreDistinct) {
    Start(MakeProject("Board"));
    std::vector<QImage> pictures;
    for (int id : ToolbarCommands()) {
        // Zero entries carry no action and are skipped.
        if (id == 0) continue;
        QAction* action = Frame()->GetAction(id);
        ASSERT_FALSE(action->icon().isNull()) << id;
        // The program's own picture, shown where the desktop has no theme.
        const QImage own = CommandFallbackIcon(id).pixmap(16, 16).toImage();
        // Each fallback picture is compared with every earlier one, so any repeat names both
        // commands.
        for (const QImage& other : pictures)
            EXPECT_NE(own, other) << "toolbar picture of " << id << " repeats";
        pictures.push_back(own);
    }
    std::vector<QImage> items;
    // The 43 tree images, 0 through 42, are each compared with all those before them.
    for (int index = 0; index <= 42; ++index) {
        const QImage image = ItemImage(index).pixmap(16, 16).toImage();
        for (std::size_t other = 0; other < items.size(); ++other)
            EXPECT_NE(image, items[other]) << "tree images " << other << " and " << index;
        items.push_back(image);
    }
}

TEST_F(WindowLookTest, TheWizardNamesItsFields) {
    Start(MakeProject("Board"));
    std::vector<std::string> named;
    modals.Expect([&](QWidget* modal) {
        // Only labels with a buddy are recorded, as their text and the buddy's class name.
        for (QLabel* label : modal->findChildren<QLabel*>()) {
            if (label->buddy() != nullptr) {
                named.push_back(label->text().toStdString() + " " +
                                label->buddy()->metaObject()->className());
                QString shown = label->text();
                shown.remove(QLatin1Char('&'));  // a mnemonic's mark is not drawn
                // The drawn text, without the mnemonic mark, must fit the label's width.
                EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->width())
                    << label->text().toStdString();
            }
        }
        qobject_cast<QDialog*>(modal)->reject();
    });
    Frame()->OnCommand(ID_FILE_NEW);
    // Sorted so the check does not depend on findChildren's order.
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, (std::vector<std::string>{"&VCC: QComboBox", "Project &Name: QLineEdit",
                                               "Target &Processor: QComboBox"}));
}

TEST(RecentFileListTest, KeepsEightNewestFirstWithoutDuplicates) {
    // With room for 8, adding 1 through 9 drops 1, leaving 9 first and 2 last.
    CRecentFileList list(8);
    for (int i = 1; i <= 9; ++i)
        list.Add("/p/" + std::to_string(i) + ".kvnset");
    ASSERT_EQ(list.GetFiles().size(), 8u);
    EXPECT_EQ(list.GetFiles().front(), "/p/9.kvnset");
    EXPECT_EQ(list.GetFiles().back(), "/p/2.kvnset");
    // Re-adding 5 moves it to the front without a second copy, so the size stays 8.
    list.Add("/p/5.kvnset");
    EXPECT_EQ(list.GetFiles().front(), "/p/5.kvnset");
    EXPECT_EQ(list.GetFiles().size(), 8u);
    // MenuText numbers from the index plus one and doubles each &, so Qt draws it instead of
    // taking it as a mnemonic.
    EXPECT_EQ(CRecentFileList::MenuText(0, "/a&b/x.kvnset"), "&1 /a&&b/x.kvnset");
    const std::string longPath = "/home/engineer/projects/line-4/boards/power-stage/rev-c/"
                                 "firmware/Final Programming.kvnset";
    // A long path is shortened with ".../" before the file name, to at most 64 characters.
    const std::string shortened = CRecentFileList::MenuText(1, longPath);
    EXPECT_EQ(shortened.substr(0, 4), "&2 /");
    EXPECT_NE(shortened.find(".../Final Programming.kvnset"), std::string::npos) << shortened;
    EXPECT_LE(shortened.size(), 64u);
}

}  // namespace
}  // namespace kv::ui::testing
