// The register copy: reads come from the copy; writes go into it and, except
// for PC, SR and the constant generator (applied when the CPU next runs),
// to the CPU at once. PC and SP keep bit 0 clear, as the CPU's own do. The
// copy is the CPU's only while the CPU is held: while it runs (a run, or a
// reset that let it execute) reads and writes fail, since the copy is taken
// afresh when State sees the CPU stop; so do the memory operations.
#include "cpu_context.h"
#include "error_table.h"
#include "target_jtag.h"

namespace nandrel {

namespace {

constexpr uint32_t kRegisterCount = 16;

// The register a number names, or kRegisterCount when it names none.
uint32_t registerIndex(int32_t number) {
    const uint32_t n = static_cast<uint32_t>(number) & 0xFFFF;
    return n < kRegisterCount ? n : kRegisterCount;
}

bool appliedAtRun(uint32_t n) {
    return n == 0 || n == 2 || n == 3;
}

// The word-aligned registers: the program counter and the stack pointer.
bool wordAligned(uint32_t n) {
    return n == 0 || n == 1;
}

}  // namespace

int32_t CCpuContext::ReadRegister(int32_t number, uint32_t* value) {
    auto lock = t_.LockPort();
    const uint32_t n = registerIndex(number);
    if (!value || n == kRegisterCount) return t_.SetError(kErrParameter);
    if (t_.RunControl().running()) return t_.RunControl().RefuseWhileRunning(kErrReadRegister);
    *value = registers_[n];
    return t_.ClearError();
}

int32_t CCpuContext::WriteRegister(int32_t number, uint32_t value) {
    auto lock = t_.LockPort();
    const uint32_t n = registerIndex(number);
    if (n == kRegisterCount) return t_.SetError(kErrParameter);
    if (t_.RunControl().running()) return t_.RunControl().RefuseWhileRunning(kErrWriteRegister);
    registers_[n] = wordAligned(n) ? value & ~1u : value;
    if (appliedAtRun(n)) return t_.ClearError();
    if (!t_.protocol()) {
        t_.Fail("NULL interface");
        return t_.SetError(kErrInitialize);
    }
    if (!t_.protocol()->WriteRegister(static_cast<uint8_t>(n), registers_[n]))
        return t_.PodError(kErrWriteRegister);
    return t_.ClearError();
}

int32_t CCpuContext::ReadRegisters(uint32_t* registers, int32_t mask) {
    auto lock = t_.LockPort();
    const uint32_t bits = static_cast<uint32_t>(mask);
    if (!registers || bits == 0 || bits >> kRegisterCount) return t_.SetError(kErrParameter);
    if (t_.RunControl().running()) return t_.RunControl().RefuseWhileRunning(kErrReadRegister);
    for (uint32_t n = 0; n < kRegisterCount; ++n)
        if (bits & (1u << n)) registers[n] = registers_[n];
    return t_.ClearError();
}

int32_t CCpuContext::WriteRegisters(const uint32_t* registers, int32_t mask) {
    auto lock = t_.LockPort();
    const uint32_t bits = static_cast<uint32_t>(mask);
    if (!registers || bits == 0 || bits >> kRegisterCount) return t_.SetError(kErrParameter);
    for (uint32_t n = 0; n < kRegisterCount; ++n)
        if ((bits & (1u << n)) && !WriteRegister(static_cast<int32_t>(n), registers[n])) return 0;
    return t_.ClearError();
}

}  // namespace nandrel
