// What the simulators cost a console run: the installed-style console
// programmer (CmdLineKelvane beside this benchmark) runs projects on
// KELVANE_USB=sim, each in a process of its own, and the benchmark prints the
// wall time and the peak memory of each: a scattered image of 4,096 one-byte
// records through the pod, a Write File of 32,768 one-byte records through
// the adapter, and 512 one-byte records through the pod with and without the
// chip's state file.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A TI-TXT image of `count` one-byte records, `stride` bytes apart from `start`.
void writeImage(const fs::path& path, uint32_t start, uint32_t stride, int count) {
    std::ofstream out(path);
    char line[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "@%04X\n%02X\n", start + static_cast<uint32_t>(i) * stride,
                      (i * 7 + 1) & 0xFF);
        out << line;
    }
    out << "q\n";
}

void writeProject(const fs::path& path, const char* processor, const std::string& commands) {
    std::ofstream(path) << "<?xml version=\"1.0\" standalone=\"yes\" ?>\n"
                           "<ProjectKelvane nFileVersion=\"2\" nFileSubVersion=\"0\" "
                           "strName=\"Bench\" strTargetProcessor=\""
                        << processor << "\" dwVCC=\"3000\">\n<CommandList>\n"
                        << commands << "</CommandList>\n</ProjectKelvane>\n";
}

// Runs the console on the project; prints its time, peak memory and result.
void run(const char* what, const fs::path& project, const std::string& sim,
         const fs::path& config) {
    const std::string program = std::string(KELVANE_BIN_DIR) + "/CmdLineKelvane";
    std::vector<std::string> env = {"KELVANE_USB=sim:" + sim, "XDG_CONFIG_HOME=" + config.string()};
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("KELVANE_USB=", 0) != 0 && entry.rfind("XDG_CONFIG_HOME=", 0) != 0)
            env.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = program, arg1 = project.string();
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
        std::printf("%-44s cannot start %s\n", what, program.c_str());
        return;
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    std::printf("%-44s %8.2f s %8.1f MB peak  result %d\n", what, seconds,
                static_cast<double>(usage.ru_maxrss) / 1024.0,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

}  // namespace

int main() {
    const fs::path dir =
        fs::temp_directory_path() / ("kelvane_run_cost_" + std::to_string(::getpid()));
    fs::create_directories(dir / "config");
    const std::string podRun =
        "<Dravik_Open dwVCC=\"3000\"></Dravik_Open>\n"
        "<Dravik_Identify bForceMatch=\"TRUE\"></Dravik_Identify>\n"
        "<Dravik_Erase dwEraseType=\"ERASE_ALL\" dwSegment=\"0x00001000\" "
        "dwLength=\"0x00000001\"></Dravik_Erase>\n"
        "<Dravik_ProgramFile strFileName=\"";
    const std::string podEnd =
        "\" nFileType=\"FILETYPE_TI_TXT\" bVerifyMem=\"TRUE\">"
        "</Dravik_ProgramFile>\n"
        "<Dravik_Close bVccOff=\"TRUE\"></Dravik_Close>\n";

    writeImage(dir / "scattered.txt", 0x1100, 14, 4096);
    writeProject(dir / "scattered.kvnset", "MSP430F149",
                 podRun + (dir / "scattered.txt").string() + podEnd);
    run("pod: 4,096 scattered one-byte records", dir / "scattered.kvnset", "chip=MSP430F149",
        dir / "config");

    // The password of an erased chip: 16 words of 0xFFFF.
    std::string erasedPassword;
    for (int i = 0; i < 16; ++i)
        erasedPassword += i % 4 == 3 ? "0xFFFF\n" : "0xFFFF ";
    writeImage(dir / "records.txt", 0x8000, 1, 32768);
    writeProject(dir / "adapter.kvnset", "MSP430F2274",
                 "<Tovrin_SeizeTarget></Tovrin_SeizeTarget>\n"
                 "<Tovrin_MassErase></Tovrin_MassErase>\n"
                 "<Tovrin_SetPassword strFileName=\"NoFile.txt\" nFileType=\"FILETYPE_TI_TXT\" "
                 "bPasswordSourceIsFile=\"FALSE\">\n" +
                     erasedPassword +
                     "</Tovrin_SetPassword>\n"
                     "<Tovrin_WriteFile strFileName=\"" +
                     (dir / "records.txt").string() +
                     "\" nFileType=\"FILETYPE_TI_TXT\" bVerifyMem=\"TRUE\"></Tovrin_WriteFile>\n");
    run("adapter: Write File of 32,768 records", dir / "adapter.kvnset",
        "pod=none,adapter=MSP430F2274", dir / "config");

    writeImage(dir / "few.txt", 0x1100, 14, 512);
    writeProject(dir / "few.kvnset", "MSP430F149", podRun + (dir / "few.txt").string() + podEnd);
    run("pod: 512 one-byte records", dir / "few.kvnset", "chip=MSP430F149", dir / "config");
    run("pod: 512 one-byte records, state=", dir / "few.kvnset",
        "chip=MSP430F149,state=" + (dir / "chip.state").string(), dir / "config");
    fs::remove_all(dir);
    return 0;
}
