// Conversion of version-1 project files, which described a project as named
// operations switched by Enable flags, into command lists.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "caprel/caprel.h"
#include "kelvane/app/app_message_box.h"
#include "kelvane/app/path_functions.h"
#include "kelvane/app/project_file_lock.h"
#include "kelvane/app/project_file_wait.h"
#include "kelvane/core/array_project_tree_item.h"
#include "kelvane/core/command_factory.h"
#include "kelvane/core/prg_processor.h"
#include "kelvane/core/xml_reading.h"
#include "kelvane/platform/input_file.h"
#include "kelvane/platform/message_box.h"
#include "kelvane/platform/terminal_text.h"
#include "kelvane/platform/write_all.h"
#include "kelvane/project/prg_project.h"

namespace kv {

namespace {

// Strips blanks, tabs, CR and LF at both ends; an all-blank text gives an empty string. For
// example, " Field update " becomes "Field update".
std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Appends chunks until read returns 0. A read interrupted by a signal is retried. Any other error
// returns false and leaves errno for the caller to report.
bool ReadAll(int fd, std::string& out) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

// Copies the file beside a temporary name and renames it into place, so an
// earlier backup is replaced only by a complete copy.
int CopyFileReplacing(const std::string& from, const std::string& to, std::string& error) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        FormatSystemError(error, errno);
        return 0;
    }
    std::string text;
    const bool read = ReadAll(in, text);
    // errno is saved before close, which may change it. It is only reported when the read failed.
    int code = errno;
    ::close(in);
    if (!read) {
        FormatSystemError(error, code);
        return 0;
    }
    // The temporary file sits beside the target, so the rename stays inside one folder and
    // replaces any earlier backup in one step. O_TRUNC empties a leftover temporary file first.
    const std::string temp = to + ".tmp";
    const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        FormatSystemError(error, errno);
        return 0;
    }
    // fsync comes before the rename, so a backup that appears under its name already has its bytes
    // written out.
    bool ok = kv::WriteAll(out, text.data(), text.size()) && ::fsync(out) == 0;
    code = errno;
    // A failing close counts only when nothing failed before it, so the first errno is the one
    // reported.
    if (::close(out) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok && ::rename(temp.c_str(), to.c_str()) != 0) {
        ok = false;
        code = errno;
    }
    // On any failure the temporary file is removed, and an earlier backup at the target stays as
    // it was.
    if (!ok) {
        ::unlink(temp.c_str());
        FormatSystemError(error, code);
        return 0;
    }
    return 1;
}

// What a conversion that failed after its backup leaves behind.
std::string HalfWrittenText(const std::string& path, const std::string& backupPath,
                            const std::string& written) {
    // For example, written "\n/d/meter_X.kvnset" makes the text end "Written already, each a
    // complete project:" followed by that path on its own line. With nothing written it ends with
    // a period.
    return "Not converted: " + path + " is as it was, and a copy of it is " + backupPath +
           (written.empty() ? std::string(".")
                            : ". Written already, each a complete project:" + written);
}

// The error text is dropped: a failed check counts as "not this name", so the caller simply skips
// the element.
bool IsNamed(std::int32_t element, const char* name) {
    std::string error;
    return IsXmlElementNamed(element, name, error) != 0;
}

}  // namespace

// The backup's folder is taken as a prefix of the full path, and the name after it gets "Backup_"
// in front. For example, /d/meter.kvnset gives /d/Backup_meter.kvnset, which replaces any backup
// already there.
int CPrgProject::MakeBackupCopy(const std::string& path, std::string& backupPath) {
    std::string full;
    GetFullPath(full, path);
    std::string folder;
    std::string error;
    if (!GetFileDirectory(folder, full, error)) return Fail(error);
    const std::string fileName = full.substr(folder.size());
    backupPath = folder + "Backup_" + fileName;
    if (!CopyFileReplacing(full, backupPath, error)) return Fail(error);
    return 1;
}

int CPrgProject::OperationProjectPath(const std::string& sourcePath, std::string& newPath) {
    std::string operation = Trim(legacyOperationName_);
    // Blanks become underscores; a folder separator would put the file
    // somewhere else, so it does too.
    for (char& c : operation)
        if (c == ' ' || c == '/') c = '_';
    std::string title;
    std::string folder;
    std::string error;
    if (!GetFileTitleNoExtension(sourcePath, title, error)) return Fail(error);
    if (!GetFileDirectory(folder, sourcePath, error)) return Fail(error);
    AppendBackslash(folder);
    newPath = folder + title + "_" + operation + ".kvnset";
    return 1;
}

// Save also makes newPath the project's path and moves the current directory. The guard reaches
// the file's Close, which refuses to replace a file that no longer matches.
int CPrgProject::SaveOperationAsProject(const std::string& sourcePath, std::string& newPath,
                                        const ReplaceGuard& guard) {
    return OperationProjectPath(sourcePath, newPath) && Save(newPath, guard);
}

// paths and operations share their index, and locks gains one lock per path in that order. The
// caller relies on this when it indexes locks[i] for further[i]. Locks taken before a failure stay
// in the vector until the caller drops it.
int CPrgProject::LockOperationProjects(const std::vector<std::string>& paths,
                                       const std::vector<std::string>& operations,
                                       std::vector<std::unique_ptr<CProjectFileLock>>& locks) {
    // Every question first, so that a No leaves every file as it was.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        struct stat there {};
        // lstat failing means nothing is there yet, so that path needs neither a question nor a
        // check.
        if (::lstat(paths[i].c_str(), &there) != 0) continue;
        // A folder, a FIFO or a device there is no project to replace.
        std::string refused;
        const int fd = OpenInputFile(paths[i], &refused);
        if (fd >= 0) ::close(fd);
        // Only the EISDIR and EINVAL refusals end the conversion here. Any other open failure
        // still goes on to the replace question.
        if (fd < 0 && (errno == EISDIR || errno == EINVAL))
            return Fail("Not converted: operation '" + Quoted(operations[i]) +
                        "' of this file is to be saved as " + paths[i] + ", but " + refused +
                        ". Move it away, and open the file again");
        const std::string question =
            "Operation '" + Quoted(operations[i]) + "' of this file is to be saved as\n\n" +
            paths[i] +
            "\n\nwhich exists already: a project of its own, perhaps with serial numbers "
            "that stations have issued since.\n\nReplace it? No keeps it, and this file is "
            "not converted.";
        // kMbDefButton2 makes No the default. Any answer but Yes, a console answer included, keeps
        // the file and fails before a single lock is taken.
        if (AppMessageBox(question, kMbYesNo | kMbIconWarning | kMbDefButton2) != kIdYes)
            return Fail("Not converted: " + paths[i] +
                        " exists and is kept. Move it away, or answer Yes to replace it, and "
                        "open the file again");
    }
    // Then the locks, as a run takes them: a station running one of the
    // files ends its run (and saves it) first. The window tells the wait and
    // lets the user give it up, as it does for its runs.
    for (const std::string& path : paths) {
        locks.push_back(std::make_unique<CProjectFileLock>());
        if (LockProjectFile(*locks.back(), path)) continue;
        // A wait the user gave up is told apart from a lock that failed, because only the latter
        // has a lock error text to show.
        if (locks.back()->GivenUp())
            return Fail("Not converted: the wait for " + path +
                        " was given up; every file is as it was");
        return Fail("Not converted: " + path + " cannot be replaced\n" +
                    locks.back()->GetError());
    }
    return 1;
}

// Reads the root's name, processor and VCC in millivolts. Then, in order: validate every
// operation, ask about and lock the further files, back up the source, save each further
// operation, and leave the first operation loaded for Read to save over the source.
int CPrgProject::ConvertVersion1(const std::string& path, std::int32_t root) {
    std::string error;
    std::string legacyName;
    std::string processor;
    std::uint32_t vcc = 0;
    if (!GetXmlAttribute(root, "Name", legacyName, error) ||
        !GetXmlAttribute(root, "TargetProcessor", processor, error) ||
        !ReadXmlMillivolts(root, "VCC", vcc, error))
        return Fail(error);
    name_ = legacyName;
    targetProcessor_ = processor;
    vcc_ = vcc;

    // Saving the extra operations moves the current directory to the source
    // folder, as Save does for any path.
    std::string sourcePath;
    // A full path keeps every further file beside the source, even after the first Save has moved
    // the current directory.
    GetFullPath(sourcePath, path);
    // Every operation is loaded, and the file of each further one named,
    // before anything is written: a conversion that fails or is refused
    // leaves every file as it was.
    std::int32_t first = -1;
    std::vector<std::int32_t> further;
    std::vector<std::string> operations;
    std::vector<std::string> paths;
    // The first PrgOperation is only remembered here. Each further one is loaded, which checks it
    // and sets legacyOperationName_, and its file is named from that. Children with other names
    // are skipped.
    for (std::int32_t child = GetFirstChildElement_Caprel(root); child != -1;
         child = GetNextChildElement_Caprel(root, child)) {
        if (!IsNamed(child, "PrgOperation")) continue;
        if (first == -1) {
            first = child;
            continue;
        }
        std::string operationName;
        std::string description;
        std::string written;
        if (!LoadLegacyOperation(child, operationName, description) ||
            !OperationProjectPath(sourcePath, written))
            return 0;
        further.push_back(child);
        operations.push_back(operationName);
        paths.push_back(written);
    }
    // Clears the list the last further load left, so that the empty-file failure also leaves no
    // commands.
    commandList_.ClearCommands();
    if (first == -1) return Fail("Did not find any PrgOperation elements");
    std::string operationName;
    std::string description;
    // The first operation is loaded once just to check it before anything is written. The list is
    // cleared again, since it is rebuilt after the further files are saved.
    if (!LoadLegacyOperation(first, operationName, description)) return 0;
    commandList_.ClearCommands();
    std::vector<std::unique_ptr<CProjectFileLock>> locks;
    if (!LockOperationProjects(paths, operations, locks)) return 0;

    std::string backupPath;
    // The backup comes only after every question is answered Yes and every lock is held, so a
    // refusal creates no backup.
    if (!MakeBackupCopy(path, backupPath)) return 0;
    // A write that fails half way leaves the file converted unchanged, and
    // says where its backup is and which files were written: they are
    // complete projects, kept as they are, since deleting them would not give
    // back the files that the user agreed to replace.
    std::string written;
    for (std::size_t i = 0; i < further.size(); ++i) {
        if (!LoadLegacyOperation(further[i], operationName, description)) return 0;
        name_ = legacyName + " " + operationName;
        std::string newPath;
        // further, paths and locks share their index, so the lock of this very file supplies the
        // stamp its replacement must match.
        if (!SaveOperationAsProject(sourcePath, newPath, {.asRead = locks[i]->GetStamp()}))
            return Fail(TakeError() + "\n" + HalfWrittenText(path, backupPath, written));
        written += "\n" + newPath;
        commandList_.ClearCommands();
    }
    // Kept for Read: if the later Save over the source fails, this text says where the backup is
    // and which further files already exist.
    halfWritten_ = HalfWrittenText(path, backupPath, written);
    // Reloaded last, so the command list and name_ that Read saves over the source belong to the
    // first operation.
    if (!LoadLegacyOperation(first, operationName, description)) return 0;
    name_ = legacyName + " " + operationName;
    if (!IsConsoleModeSet()) {
        std::string text =
            "A backup copy of your original file has been saved as:\n\n" + backupPath + "\n\n";
        // With only one operation, the notice names just the backup.
        if (!paths.empty())
            text +=
                "Your original project contained multiple operations.  "
                "These additional operations are saved as:\n\n" +
                paths.front() + ", etc.";
        AppMessageBox(text, kMbOk | kMbIconInformation);
    }
    return 1;
}

// Builds the list in a fixed order: Open at the project VCC, Identify, an optional Erase,
// ProgramFile, overlays and Serialize, then BlowFuse, then VCC off or Reset, and Close last. Every
// failure clears the list, so a failed load never leaves commands behind.
int CPrgProject::LoadLegacyOperation(std::int32_t operation, std::string& name,
                                     std::string& description) {
    CPrgOperation& list = commandList_;
    CArrayProjectTreeItem* commands = &list.GetCommands();
    list.ClearCommands();
    std::string error;
    auto readFailed = [&]() {
        list.ClearCommands();
        return Fail(error);
    };
    auto createFailed = [&]() {
        list.ClearCommands();
        return Fail("Error loading operation '" + name + "'\n" + error);
    };
    if (!GetXmlAttribute(operation, "Name", name, error) ||
        !GetXmlAttribute(operation, "Description", description, error))
        return readFailed();
    list.SetOperationDescription(description);

    if (!AppendOpenCommand(error, commands, vcc_) || !AppendIdentifyCommand(error, commands, 1))
        return createFailed();

    int flag = 0;
    if (!ReadXmlBool(operation, "EnableErase", flag, error)) return readFailed();
    if (flag) {
        const std::int32_t erase = GetFirstNamedChildElement_Caprel(operation, "EraseSegment");
        // An EnableErase with no EraseSegment child erases everything from 0x1000.
        if (erase == -1) {
            if (!AppendEraseCommand(error, commands, "ERASE_ALL", 0x1000, 1)) return createFailed();
        } else {
            std::string eraseType;
            if (!GetXmlAttribute(erase, "EraseType", eraseType, error)) return readFailed();
            std::string type;
            // ALL and SEG start from 0x1000. MAIN takes the current processor's MainStart, or
            // 0xFE00 when no processor is found.
            std::uint32_t address = 0x1000;
            if (eraseType == "ALL") {
                type = "ERASE_ALL";
            } else if (eraseType == "MAIN") {
                type = "ERASE_MAIN";
                CPrgProcessor* processor = FindProcessor();
                address = processor != nullptr ? processor->MainStart : 0xFE00;
            } else if (eraseType == "SEG") {
                type = "ERASE_SEGMENT";
            } else {
                list.ClearCommands();
                return Fail("Unrecognized EraseType attribute '" + eraseType + "'");
            }
            std::uint32_t segment = 0;
            if (!ReadXmlDword(erase, "EraseSeg", segment, error)) return readFailed();
            // A nonzero EraseSeg replaces the start: 4096 gives 0x1000. Zero keeps the default, so
            // MAIN on the test processor stays 0x1100.
            if (segment != 0) address = segment;
            if (!AppendEraseCommand(error, commands, type, address, 1)) return createFailed();
        }
    }

    if (!ReadXmlBool(operation, "EnableWriteFile", flag, error)) return readFailed();
    if (flag) {
        const std::int32_t target = GetFirstNamedChildElement_Caprel(operation, "TargetFile");
        // EnableWriteFile without a TargetFile child adds no command and is not an error.
        if (target != -1) {
            std::string fileName;
            int fileType = 0;
            if (!GetXmlAttribute(target, "Name", fileName, error) ||
                !ReadXmlInt(target, "FileType", fileType, error))
                return readFailed();
            if (!AppendProgramFileCommand(error, commands, fileName,
                                          fileType == 2 ? "FILETYPE_INTEL_HEX" : "FILETYPE_TI_TXT",
                                          1))
                return createFailed();
        }
    }

    if (!ReadXmlBool(operation, "EnableOverlay", flag, error)) return readFailed();
    if (flag) {
        int expected = 0;
        if (!ReadXmlInt(operation, "MaxOverlays", expected, error)) return readFailed();
        int loaded = 0;
        for (std::int32_t overlay = GetFirstNamedChildElement_Caprel(operation, "PrgOverlay");
             overlay != -1;
             overlay = GetNextNamedChildElement_Caprel(operation, overlay, "PrgOverlay")) {
            std::string overlayName, module, algorithm, nextValue;
            std::uint32_t address = 0;
            if (!GetXmlAttribute(overlay, "Name", overlayName, error) ||
                !GetXmlAttribute(overlay, "Module", module, error) ||
                !GetXmlAttribute(overlay, "Algorithm", algorithm, error) ||
                !GetXmlAttribute(overlay, "NextValue", nextValue, error) ||
                !ReadXmlDwordHex(overlay, "Address", address, error))
                return readFailed();
            if (!AppendOverlayCommand(error, commands, overlayName, module, algorithm, nextValue,
                                      address))
                return createFailed();
            ++loaded;
        }
        // The loaded count must equal MaxOverlays: 2 expected with one PrgOverlay fails with
        // "Expected 2 overlays, loaded 1".
        if (loaded != expected) {
            list.ClearCommands();
            return Fail("Expected " + std::to_string(expected) + " overlays, loaded " +
                        std::to_string(loaded));
        }
    }

    if (!ReadXmlBool(operation, "EnableSerialize", flag, error)) return readFailed();
    if (flag) {
        const std::int32_t serializer =
            GetFirstNamedChildElement_Caprel(operation, "PrgSerializer");
        // An operation that switches serializing on without saying how
        // cannot be converted faithfully.
        if (serializer == -1) {
            list.ClearCommands();
            return Fail("Error loading operation '" + name +
                        "'\nEnableSerialize is set but no PrgSerializer element is present");
        }
        std::string module, algorithm, nextValue;
        std::uint32_t address = 0;
        int count = 0;
        int countUp = 0;
        int eraseSegment = 0;
        if (!GetXmlAttribute(serializer, "Module", module, error) ||
            !GetXmlAttribute(serializer, "Algorithm", algorithm, error) ||
            !GetXmlAttribute(serializer, "NextValue", nextValue, error) ||
            !ReadXmlDwordHex(serializer, "Address", address, error) ||
            !ReadXmlInt(serializer, "Count", count, error) ||
            !ReadXmlBool(serializer, "CountUp", countUp, error) ||
            !ReadXmlBool(serializer, "EraseSegment", eraseSegment, error))
            return readFailed();
        if (!AppendSerializeCommand(error, commands, module, algorithm, nextValue, address,
                                    static_cast<std::uint32_t>(count), countUp, eraseSegment))
            return createFailed();
    }

    int blowFuse = 0;
    if (!ReadXmlBool(operation, "EnableBlowFuse", blowFuse, error)) return readFailed();
    if (blowFuse && !AppendBlowFuseCommand(error, commands)) return createFailed();

    int vccOff = 0;
    if (!ReadXmlBool(operation, "EnableVCC_Off", vccOff, error)) return readFailed();
    // Turning VCC off, or blowing the fuse, adds a VCC 0 command. EnableReset is then not read at
    // all, so a reset is converted only while VCC stays on.
    if (vccOff || blowFuse) {
        if (!AppendVccCommand(error, commands, 0)) return createFailed();
    } else {
        int reset = 0;
        if (!ReadXmlBool(operation, "EnableReset", reset, error)) return readFailed();
        if (reset) {
            int release = 0;
            if (!ReadXmlBool(operation, "EnableReleaseJTAG", release, error)) return readFailed();
            // Without a ResetInfo child the reset is a PUC reset.
            std::string method = "PUC_RESET";
            const std::int32_t info = GetFirstNamedChildElement_Caprel(operation, "ResetInfo");
            if (info != -1) {
                std::string resetType;
                if (!GetXmlAttribute(info, "ResetType", resetType, error)) return readFailed();
                if (resetType == "PUC") {
                    method = "PUC_RESET";
                } else if (resetType == "RST") {
                    method = "RST_RESET";
                } else if (resetType == "VCC") {
                    method = "VCC_RESET";
                } else {
                    list.ClearCommands();
                    return Fail("Unrecognized ResetType attribute '" + resetType + "'");
                }
            }
            // EnableReleaseJTAG fills both of the last two reset arguments, as
            // Dravik_Reset(RST_RESET|0x1|0x1) shows.
            if (!AppendResetCommand(error, commands, method, release, release))
                return createFailed();
        }
    }
    // Close follows EnableVCC_Off only. A blown fuse turns VCC off through the command above but
    // still closes with 0.
    if (!AppendCloseCommand(error, commands, vccOff)) return createFailed();
    // Set only after every step succeeded; OperationProjectPath names the file from it.
    legacyOperationName_ = name;
    return 1;
}

}  // namespace kv
