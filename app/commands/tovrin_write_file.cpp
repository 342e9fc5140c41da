/*
 * Defines the project command that writes an image file to the target's flash through the Tovrin
 * adapter. It adds one boolean attribute, bVerifyMem, to the file name and type its base class
 * keeps. The single Attributes() table drives how that attribute is declared, written, read back
 * and copied, so those paths stay in step. Commands are built from positional arguments or
 * defaults and checked by SetParameters, which then refreshes the label. Execution is handed to
 * the base's TransferFile.
 */
#include "kelvane/commands/command_text.h"
#include "kelvane/commands/tovrin_file_commands.h"
#include "kelvane/core/stdio_xml_file.h"

namespace kv {

CCommandTovrin_WriteFile::CCommandTovrin_WriteFile() : CCommandTovrin_File(Page()) {
    Describe(kElementName, "Write File (BSL)", "Write file to flash via Tovrin", 25);
}

int CCommandTovrin_WriteFile::DeclareElement(CStdioXMLFile& file) {
    return DeclareEmptyCommandElement(file, kElementName);
}

std::span<const CommandAttribute<CCommandTovrin_WriteFile>> CCommandTovrin_WriteFile::Attributes() {
    using T = CCommandTovrin_WriteFile;
    // One table serves DeclareAttlist, CopyTo, WriteXMLAttributes and ReadXMLParameters, so an
    // attribute added here reaches all four.
    static constexpr CommandAttribute<T> kAttributes[] = {
        {.name = "bVerifyMem", .form = AttributeForm::kBool, .number = &T::bVerifyMem},
    };
    return kAttributes;
}

int CCommandTovrin_WriteFile::DeclareAttlist(CStdioXMLFile& file) {
    return DeclareCommandAttlist(file, kElementName, [&] {
        return DeclareFileAttributes(file) && DeclareCommandAttributes(file, Attributes());
    });
}

CProjectTreeItem* CCommandTovrin_WriteFile::CreateFromArguments(std::string& error,
                                                                const CommandArguments& args) {
    std::string name;
    std::string type;
    std::uint32_t verify = 0;
    const char* cls = "CCommandTovrin_WriteFile";
    if (!CommandTextArgument(args, 0, cls, name, error) ||
        !CommandTextArgument(args, 1, cls, type, error) ||
        !CommandNumberArgument(args, 2, cls, verify, error))
        return nullptr;
    // On success the caller owns the new command. On a refused SetParameters its error is taken
    // before the delete, so the message outlives the object.
    auto* command = new CCommandTovrin_WriteFile;
    if (!command->SetParameters(name, type, verify != 0)) {
        error = command->TakeError();
        delete command;
        return nullptr;
    }
    return command;
}

CProjectTreeItem* CCommandTovrin_WriteFile::CreateDefault(std::string& error) {
    return CreateFromArguments(
        error, {std::string("NoFile.txt"), std::string("FILETYPE_TI_TXT"), std::uint32_t{1}});
}

CommandPage& CCommandTovrin_WriteFile::Page() {
    // One page, built on first use, is shared by every instance and handed to the base by the
    // constructor.
    static CommandPage page(kElementName);
    return page;
}

int CCommandTovrin_WriteFile::SetParameters(const std::string& fileName,
                                            const std::string& fileType, int verifyMem) {
    if (!CCommandTovrin_File::SetParameters(fileName, fileType)) return 0;
    bVerifyMem = verifyMem != 0;
    UpdateLabel();
    return 1;
}

void CCommandTovrin_WriteFile::SetVerifyMem(int verifyMem) {
    // The flags are compared as truths, so SetVerifyMem(5) on a set flag returns without marking
    // the document modified.
    if ((verifyMem != 0) == (bVerifyMem != 0)) return;
    bVerifyMem = verifyMem != 0;
    SetDocumentModified(1);
}

void CCommandTovrin_WriteFile::UpdateLabel() {
    SetLabel("Write File '" + FileTitle() + "' (BSL)");
}

int CCommandTovrin_WriteFile::CopyTo(CProjectTreeItem* item) {
    if (!CCommandTovrin_File::CopyTo(item)) return 0;
    CopyCommandAttributes(*this, *static_cast<CCommandTovrin_WriteFile*>(item), Attributes());
    return 1;
}

int CCommandTovrin_WriteFile::OnExecute(CExecuteParams* params) {
    // Every frame the adapter writes is read back as it goes, whatever
    // bVerifyMem: a 1.x loader does not check its writes, and only bytes read
    // back become the kept password's.
    return TransferFile(params, true, "CCommandTovrin_WriteFile");
}

int CCommandTovrin_WriteFile::WriteXMLAttributes(CStdioXMLFile& file) {
    return CCommandTovrin_File::WriteXMLAttributes(file) &&
           WriteCommandAttributes(file, *this, Attributes(), error_);
}

int CCommandTovrin_WriteFile::ReadXMLParameters(std::int32_t element) {
    if (!CCommandTovrin_File::ReadXMLParameters(element)) return 0;
    // Reading into a scratch command means a refused attribute leaves this command's bVerifyMem as
    // it was.
    CCommandTovrin_WriteFile values;
    if (!ReadCommandAttributes(element, values, Attributes(), error_)) return 0;
    bVerifyMem = values.bVerifyMem;
    return 1;
}

}  // namespace kv
