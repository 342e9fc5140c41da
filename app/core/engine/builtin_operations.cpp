// The built-in one-shot operations behind the immediate commands, and the read
// operations that run with the user's file and range.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "kelvane/core/command_factory.h"
#include "kelvane/core/command_roles.h"
#include "kelvane/core/execute_params.h"
#include "kelvane/core/prg_operation.h"
#include "kelvane/core/prg_processor.h"
#include "kelvane/core/project_tree_item.h"
#include "kelvane/platform/usb.h"

namespace kv {

namespace {

// The adapter's power-off command.
constexpr const char* kAdapterPowerOff = "Tovrin_PowerOff";

using Operation = std::unique_ptr<CPrgOperation>;

// Holds every built-in operation. Pod and adapter variants of one command sit side by side, and
// the Get functions below pick between them with GetPodInUse.
struct BuiltIns {
    Operation massErase;
    Operation resetPod, resetAdapter;
    Operation powerOffPod, powerOffAdapter;
    Operation blowFuse;
    Operation readProcessorPod, readProcessorAdapter;
    Operation readRangePod, readRangeAdapter;
};

// A function-local static, so every Create, Destroy and Get call in this file shares one set of
// slots, built on first use.
BuiltIns& Ops() {
    static BuiltIns ops;
    return ops;
}

// A null project gives a VCC of 0.
std::uint32_t ProjectVcc(ProjectAccess* project) {
    return project != nullptr ? project->GetVcc() : 0;
}

// Returns the command most recently appended. It is called only right after an append succeeded,
// so the list holds at least that item.
CProjectTreeItem* Last(CPrgOperation& operation) {
    CArrayProjectTreeItem& commands = operation.GetCommands();
    return commands.GetAt(commands.GetSize() - 1);
}

// Builds an operation with the steps; nullptr when one fails.
template <class Build>
Operation Make(ProjectAccess* project, const char* name, Build build) {
    // The build callback gets the operation and its own command list, so every appended step
    // belongs to this operation.
    auto operation = std::make_unique<CPrgOperation>(project, name);
    // On failure the unique_ptr frees the partly built operation. The failing Append call has
    // already written the reason through the error reference the callbacks capture.
    if (!build(*operation, &operation->GetCommands())) return nullptr;
    return operation;
}

// Open with the project VCC and Identify, the pod's usual first two steps.
bool OpenAndIdentify(ProjectAccess* project, CArrayProjectTreeItem* list, std::string& error) {
    // The && short-circuits, so Identify is not appended when Open could not be.
    return AppendOpenCommand(error, list, ProjectVcc(project)) &&
           AppendIdentifyCommand(error, list, 1);
}

// The pod variant of a read built-in: Open (default), Identify, the read
// command (default), Close; Open and read are remembered.
Operation MakePodRead(ProjectAccess* project, const char* name, const char* read,
                      std::string& error) {
    return Make(project, name, [&](CPrgOperation& op, CArrayProjectTreeItem* list) {
        if (!AppendDefaultCommand(error, list, "Dravik_Open")) return false;
        // The Open step is taken here, while it is the last item, so that RememberReadCommands can
        // reach it later.
        CProjectTreeItem* open = Last(op);
        // The VCC is set only when the default Open is a VccCommand and a project exists.
        // Otherwise Open keeps whatever VCC its default carries.
        if (auto* vcc = dynamic_cast<VccCommand*>(open); vcc != nullptr && project != nullptr)
            vcc->SetVccParameter(project->GetVcc());
        if (!AppendIdentifyCommand(error, list, 1) || !AppendDefaultCommand(error, list, read))
            return false;
        // Remembers the Open and read steps for ExecuteRead, which sets the VCC, file and range on
        // them at each run. Last(op) here is the read step just appended.
        op.RememberReadCommands(open, Last(op));
        return AppendCloseCommand(error, list, 1) != 0;
    });
}

Operation MakeAdapterRead(ProjectAccess* project, const char* name, const char* read,
                          std::string& error) {
    // The adapter variant seizes the target and resends the password instead of opening and
    // identifying, then reads and powers off.
    return Make(project, name, [&](CPrgOperation& op, CArrayProjectTreeItem* list) {
        if (!AppendDefaultCommand(error, list, "Tovrin_SeizeTarget") ||
            !AppendDefaultCommand(error, list, "Tovrin_ResendPassword") ||
            !AppendDefaultCommand(error, list, read))
            return false;
        // There is no Open step to remember. ExecuteRead reads openCommand_ only on the pod
        // variant.
        op.RememberReadCommands(nullptr, Last(op));
        return AppendDefaultCommand(error, list, "Tovrin_PowerOff") != 0;
    });
}

// Installs both variants, or neither.
int Install(Operation& podSlot, Operation& adapterSlot, Operation pod, Operation adapter) {
    // When either is null, neither slot changes, and the by-value unique_ptrs free whichever one
    // was built.
    if (pod == nullptr || adapter == nullptr) return 0;
    podSlot = std::move(pod);
    adapterSlot = std::move(adapter);
    return 1;
}

}  // namespace

int CreateMassEraseNowOperation(ProjectAccess* project, std::string& error) {
    // The old operation is destroyed before the new one is built; if the build fails, the slot
    // ends up null.
    Ops().massErase.reset();
    Ops().massErase =
        Make(project, "Mass Erase Now", [&](CPrgOperation&, CArrayProjectTreeItem* list) {
            return OpenAndIdentify(project, list, error) &&
                   AppendEraseCommand(error, list, "ERASE_ALL", 0x1000, 1) &&
                   AppendCloseCommand(error, list, 1);
        });
    return Ops().massErase != nullptr;
}

int CreateResetNowOperations(ProjectAccess* project, std::string& error) {
    // Both slots are emptied first, so any failure below leaves neither variant installed rather
    // than the previous pair.
    DestroyResetNowOperations();
    Operation pod = Make(project, "Reset Now", [&](CPrgOperation&, CArrayProjectTreeItem* list) {
        return OpenAndIdentify(project, list, error) &&
               AppendResetCommand(error, list, "PUC_RESET", 1, 1) &&
               AppendCloseCommand(error, list, 0);
    });
    // The adapter variant is not built; error holds the pod step's failure.
    if (pod == nullptr) return 0;
    Operation adapter =
        Make(project, "Reset Now (BSL)", [&](CPrgOperation&, CArrayProjectTreeItem* list) {
            // The adapter reset is a single step, with no open or identify before it.
            return AppendDefaultCommand(error, list, "Tovrin_ResetTarget");
        });
    return Install(Ops().resetPod, Ops().resetAdapter, std::move(pod), std::move(adapter));
}

int CreatePowerOffNowOperations(ProjectAccess* project, std::string& error) {
    DestroyPowerOffNowOperations();
    Operation pod =
        Make(project, "Power Off Now", [&](CPrgOperation&, CArrayProjectTreeItem* list) {
            // The pod power-off is one VCC step with 0 and nothing else, so it can run without
            // Open or Identify.
            return AppendVccCommand(error, list, 0);
        });
    if (pod == nullptr) return 0;
    Operation adapter =
        Make(project, "Power Off Now (BSL)", [&](CPrgOperation&, CArrayProjectTreeItem* list) {
            return AppendDefaultCommand(error, list, kAdapterPowerOff);
        });
    return Install(Ops().powerOffPod, Ops().powerOffAdapter, std::move(pod), std::move(adapter));
}

int CreateBlowFuseNowOperation(ProjectAccess* project, std::string& error) {
    Ops().blowFuse.reset();
    Ops().blowFuse =
        Make(project, "Blow Fuse Now", [&](CPrgOperation&, CArrayProjectTreeItem* list) {
            return OpenAndIdentify(project, list, error) && AppendBlowFuseCommand(error, list) &&
                   AppendCloseCommand(error, list, 1);
        });
    return Ops().blowFuse != nullptr;
}

int CreateReadProcessorNowOperations(ProjectAccess* project, std::string& error) {
    DestroyReadProcessorNowOperations();
    // If the adapter read cannot be built, Install receives null and discards this pod operation
    // as well, and error then holds the adapter's failure.
    Operation pod = MakePodRead(project, "Read Processor Now", "Dravik_ReadProcessorToFile", error);
    if (pod == nullptr) return 0;
    return Install(
        Ops().readProcessorPod, Ops().readProcessorAdapter, std::move(pod),
        MakeAdapterRead(project, "Read Processor Now", "Tovrin_ReadProcessorToFile", error));
}

int CreateReadRangeNowOperations(ProjectAccess* project, std::string& error) {
    DestroyReadRangeNowOperations();
    Operation pod = MakePodRead(project, "Read Range Now", "Dravik_ReadRangeToFile", error);
    if (pod == nullptr) return 0;
    return Install(Ops().readRangePod, Ops().readRangeAdapter, std::move(pod),
                   MakeAdapterRead(project, "Read Range Now", "Tovrin_ReadRangeToFile", error));
}

int CreateBuiltInOperations(ProjectAccess* project, std::string& error) {
    // Each is built on its own: one that cannot be built never takes the
    // others, least of all the power-off that follows a failed run, with it.
    using Creator = int (*)(ProjectAccess*, std::string&);
    // Power-off comes first in the list.
    const Creator creators[] = {CreatePowerOffNowOperations,      CreateMassEraseNowOperation,
                                CreateResetNowOperations,         CreateBlowFuseNowOperation,
                                CreateReadProcessorNowOperations, CreateReadRangeNowOperations};
    int all = 1;
    for (Creator create : creators) {
        // Each creator gets a fresh string, so one failure's text never mixes with another's.
        std::string failure;
        if (create(project, failure)) continue;
        // Only the first failure's text is kept. For example, if reset and read range both fail,
        // error holds reset's text and 0 is returned, while the other four are still installed.
        if (all) error = failure;
        all = 0;
    }
    return all;
}

void DestroyMassEraseNowOperation() {
    Ops().massErase.reset();
}

void DestroyResetNowOperations() {
    Ops().resetPod.reset();
    Ops().resetAdapter.reset();
}

void DestroyPowerOffNowOperations() {
    Ops().powerOffPod.reset();
    Ops().powerOffAdapter.reset();
}

void DestroyBlowFuseNowOperation() {
    Ops().blowFuse.reset();
}

void DestroyReadProcessorNowOperations() {
    Ops().readProcessorPod.reset();
    Ops().readProcessorAdapter.reset();
}

void DestroyReadRangeNowOperations() {
    Ops().readRangePod.reset();
    Ops().readRangeAdapter.reset();
}

// Clears every slot. Each Destroy call only resets pointers, so calling this when nothing was
// created does nothing.
void DestroyBuiltInOperations() {
    DestroyMassEraseNowOperation();
    DestroyResetNowOperations();
    DestroyPowerOffNowOperations();
    DestroyBlowFuseNowOperation();
    DestroyReadProcessorNowOperations();
    DestroyReadRangeNowOperations();
}

CPrgOperation* GetMassEraseNowOperation() {
    return Ops().massErase.get();
}

CPrgOperation* GetBlowFuseNowOperation() {
    return Ops().blowFuse.get();
}

CPrgOperation* GetResetNowOperation() {
    // GetPodInUse reflects whether the last pod open succeeded, so after a failed pod open the
    // adapter variant is returned.
    return GetPodInUse() ? Ops().resetPod.get() : Ops().resetAdapter.get();
}

CPrgOperation* GetPowerOffNowOperation() {
    return GetPodInUse() ? Ops().powerOffPod.get() : Ops().powerOffAdapter.get();
}

// Each device the parameters hold gets its own power-off. Only when neither is open does the
// choice fall back to GetPowerOffNowOperation. An entry is null when that operation was not built.
std::vector<CPrgOperation*> GetPowerOffAfterFailureOperations(const CExecuteParams& params) {
    // A run that opened both devices leaves neither target powered.
    std::vector<CPrgOperation*> operations;
    if (params.GetDravik() != nullptr) operations.push_back(Ops().powerOffPod.get());
    if (params.GetTovrin() != nullptr) operations.push_back(Ops().powerOffAdapter.get());
    if (operations.empty()) operations.push_back(GetPowerOffNowOperation());
    return operations;
}

bool RepeatsPowerOffOfGoneAdapter(const CPrgOperation* powerOff, const CProjectTreeItem* failed,
                                  const std::string& why) {
    // True only when the running power-off is the adapter's, the failing step is the adapter
    // power-off command, and the failure text contains the USB layer's I/O-error cause.
    return powerOff != nullptr && powerOff == Ops().powerOffAdapter.get() && failed != nullptr &&
           failed->GetElementName() == kAdapterPowerOff &&
           why.find(usb::transferCause(usb::kIoError, "")) != std::string::npos;
}

CPrgOperation* GetReadProcessorNowOperation() {
    return GetPodInUse() ? Ops().readProcessorPod.get() : Ops().readProcessorAdapter.get();
}

CPrgOperation* GetReadRangeNowOperation() {
    return GetPodInUse() ? Ops().readRangePod.get() : Ops().readRangeAdapter.get();
}

int PropagateVccToBuiltIns(std::uint32_t vcc, std::string& error) {
    // Only pod variants are listed; the adapter variants are left out.
    CPrgOperation* operations[] = {Ops().massErase.get(),        Ops().resetPod.get(),
                                   Ops().powerOffPod.get(),      Ops().blowFuse.get(),
                                   Ops().readProcessorPod.get(), Ops().readRangePod.get()};
    for (CPrgOperation* operation : operations) {
        // The loop stops at the first failure; operations already updated keep the new VCC.
        if (operation != nullptr && !operation->PropagateVCC(vcc)) {
            error = operation->TakeError();
            return 0;
        }
    }
    CArrayProjectTreeItem* prototypes = GetCommandPrototypes();
    // The command prototypes get the same VCC, so commands built from them later match.
    if (prototypes != nullptr && !prototypes->PropagateVCC(vcc)) {
        error = prototypes->TakeError();
        return 0;
    }
    return 1;
}

int CPrgOperation::ExecuteReadProcessor(CExecuteParams* params, const std::string& fileName,
                                        int fileType, std::string& error) {
    CPrgOperation* operation = GetReadProcessorNowOperation();
    if (operation == nullptr) {
        error = "Cannot execute NULL read processor operation";
        return 0;
    }
    // A processor read passes no range, so address and length are 0.
    int ok = operation->ExecuteRead(params, fileName, fileType, false, 0, 0, "processor");
    // The operation's error is moved out, leaving it empty for the next run.
    if (!ok) error = operation->TakeError();
    return ok;
}

int CPrgOperation::ExecuteReadRange(CExecuteParams* params, const std::string& fileName,
                                    int fileType, std::uint32_t address, std::uint32_t length,
                                    std::string& error) {
    CPrgOperation* operation = GetReadRangeNowOperation();
    if (operation == nullptr) {
        error = "Cannot execute NULL read range operation";
        return 0;
    }
    int ok = operation->ExecuteRead(params, fileName, fileType, true, address, length, "range");
    if (!ok) error = operation->TakeError();
    return ok;
}

int CPrgOperation::ExecuteRead(CExecuteParams* params, const std::string& fileName, int fileType,
                               bool range, std::uint32_t address, std::uint32_t length,
                               const char* what) {
    if (params == nullptr) return Fail("Unable to execute NULL parameters");
    if (range) {
        // RangePastTheEnd returns empty when the range fits the processor; a range that runs past
        // the end fails before any device step runs.
        const std::string past = RangePastTheEnd(params->GetProcessor(), address, length);
        if (!past.empty()) return Fail(past);
    }
    const std::string kind = what;
    auto* read = dynamic_cast<ReadToFileCommand*>(readCommand_);
    if (read == nullptr) return Fail("Cannot execute NULL read " + kind + " command");
    // The variant is chosen at run time by the same flag the Get functions used, so it matches the
    // operation that was picked.
    bool podVariant = GetPodInUse() != 0;
    if (podVariant) {
        auto* open = dynamic_cast<VccCommand*>(openCommand_);
        if (open == nullptr) return Fail("Cannot execute NULL read " + kind + " open command");
        if (project_ == nullptr) return Fail("Cannot set VCC from NULL project");
        // The project's current VCC is written into Open at each run, so a VCC changed since the
        // operation was built still takes effect.
        if (!open->SetVccParameter(project_->GetVcc())) return Fail(openCommand_->TakeError());
    } else if (!range && params->GetProcessor() == nullptr) {
        // The adapter's processor read needs the processor to size the read; a range read carries
        // its own length.
        return Fail("Cannot execute read processor command with NULL processor");
    }
    if (!read->SetReadFile(fileName, fileType)) return Fail(readCommand_->TakeError());
    if (range) {
        if (!read->SetReadRange(address, length)) return Fail(readCommand_->TakeError());
        // A range read's progress total is the whole operation's aggregate.
        params->BeginProgress(GetProgressAggregate());
    } else if (!podVariant) {
        // For an adapter processor read, the read step's own aggregate is replaced by the
        // processor's unit count. For example, with an aggregate of 300, a read step of 100 and
        // 4096 units, the total is 4196.
        int units = read->GetProcessorReadUnits(params->GetProcessor());
        // A count of 0 is a failure, reported with the read command's own error.
        if (units == 0) return Fail(readCommand_->TakeError());
        params->BeginProgress(GetProgressAggregate() - readCommand_->GetProgressAggregate() +
                              units);
    }
    // A pod processor read starts no progress here; the progress begun by Open stays.
    return Execute(params);
}

}  // namespace kv
