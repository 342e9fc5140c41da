/*
 * Exercises behaviour shared by the text and Intel hex image classes: refusals while closed,
 * merging blocks into a caller's buffer, and how open, read and write failures are reported
 * through GetLastError. A failed open for reading leaves the image closed and empty, dropping what
 * an earlier open loaded. An open for writing succeeds even where the file cannot be created, and
 * the failure shows at Write. The memory test runs its read in a forked child under an
 * address-space limit, so the limit never applies to the test process itself.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "hex_test_support.h"
#include "kelvane/core/intel_hex_file.h"
#include "kelvane/core/text_hex_file.h"

namespace kv {
namespace {

TEST(HexImageFile, ClosedImageRefusesBlocksWithCriticalErrors) {
    test::MessageBoxRecorder boxes;
    CIntelHexFile image;
    const std::uint8_t byte = 0;
    std::uint8_t buffer[4];
    EXPECT_EQ(image.GetBlockCount(), 0u);
    EXPECT_EQ(image.GetBlock(0), nullptr);
    EXPECT_EQ(image.AddBlock(&byte, 0x1000, 1), 0);
    EXPECT_EQ(
        image.GetLastError(),
        "Called while file closed in CHexImageFile::ExtractBlock()\n\nContact program vendor\n");
    EXPECT_EQ(image.ExtractBlock(buffer, 0, 4), 0);
    EXPECT_EQ(image.Write(), 0);
    EXPECT_EQ(
        image.GetLastError(),
        "Hex block array is NULL in CIntelHexFile::WriteBlocks()\n\nContact program vendor\n");
    // The three refused calls, AddBlock, ExtractBlock and Write, raise one box each. GetBlockCount
    // and GetBlock on a closed image just return 0 and null.
    ASSERT_EQ(boxes.calls().size(), 3u);
    EXPECT_EQ(boxes.calls()[0].caption, "CHexImageFile Critical Error");
    EXPECT_EQ(boxes.calls()[1].caption, "CHexImageFile Critical Error");
    EXPECT_EQ(boxes.calls()[2].caption, "CIntelHexFile Critical Error");
    // The box type is the OK button combined with the error icon.
    EXPECT_EQ(boxes.calls()[2].type, static_cast<unsigned>(kMbOk | kMbIconError));

    CTextHexFile text;
    EXPECT_EQ(text.Write(), 0);
    // Each class captions its own write failure with its own name.
    EXPECT_EQ(boxes.calls().back().caption, "CTextHexFile Critical Error");
}

TEST(HexImageFile, ExtractMergesEveryBlockIntoThePrefilledBuffer) {
    CTextHexFile image;
    ASSERT_EQ(image.Open("unused.txt", CHexImageFile::kModeWrite), 1);
    const std::uint8_t a[4] = {1, 2, 3, 4};
    const std::uint8_t b[2] = {5, 6};
    // The block covers 0xFFDE to 0xFFE1 and overlaps the window 0xFFE0 to 0xFFFF only with its
    // last two bytes, 3 and 4.
    ASSERT_EQ(image.AddBlock(a, 0xFFDE, 4), 1);  // two bytes before the window
    ASSERT_EQ(image.AddBlock(b, 0xFFF0, 2), 1);
    std::vector<std::uint8_t> password(32, 0xFF);
    // The buffer is prefilled with 0xFF. Bytes no block covers keep that value, and block bytes
    // outside the window are left out.
    ASSERT_EQ(image.ExtractBlock(password.data(), 0xFFE0, 32), 1);
    std::vector<std::uint8_t> expected(32, 0xFF);
    expected[0] = 3, expected[1] = 4, expected[16] = 5, expected[17] = 6;
    EXPECT_EQ(password, expected);
    // The start address is the lowest block address, even when that lies outside the extracted
    // window.
    EXPECT_EQ(image.GetStartAddress(), 0xFFDEu);
    // Close clears the file name, the open flag and the start address.
    image.Close();
    EXPECT_FALSE(image.IsOpen());
    EXPECT_EQ(image.GetFileName(), "");
    EXPECT_EQ(image.GetStartAddress(), 0u);
}

TEST(HexImageFile, MissingFileFailsNamingItWithTheSystemTextAndStaysClosed) {
    test::TempDir dir;
    for (int type = 1; type <= 2; ++type) {
        std::unique_ptr<CHexImageFile> image;
        if (type == 1) {
            image = std::make_unique<CTextHexFile>();
        } else {
            image = std::make_unique<CIntelHexFile>();
        }
        EXPECT_EQ(image->Open(dir.path("missing"), CHexImageFile::kModeRead), 0);
        // The text is "Cannot open", then the path, then on a new line the system's text for the
        // error.
        EXPECT_EQ(image->GetLastError(), "Cannot open " + dir.path("missing") + "\nNo such file or directory");
        EXPECT_FALSE(image->IsOpen());
        EXPECT_EQ(image->GetFileName(), "");
        EXPECT_EQ(image->GetBlockCount(), 0u);
    }
}

TEST(HexImageFile, FailedReadDropsBlocksOfAnEarlierOpen) {
    test::TempDir dir;
    CTextHexFile image;
    ASSERT_EQ(image.Open(dir.write("good.txt", "@F000\n01\nq\n"), CHexImageFile::kModeRead), 1);
    EXPECT_EQ(image.GetBlockCount(), 1u);
    EXPECT_EQ(image.Open(dir.write("bad.txt", "@F000\n01\nxyz\n"), CHexImageFile::kModeRead), 0);
    EXPECT_EQ(image.GetBlockCount(), 0u);
    // A parse error gives the line number and path, the raw line, the reason, and finally the line
    // upper-cased.
    EXPECT_EQ(image.GetLastError(), "Error parsing line 3 of " + dir.path("bad.txt") +
                                         "\nxyz\nUnrecognized source line\nXYZ");
}

TEST(HexImageFile, WriteToAnUnwritablePlaceFails) {
    test::TempDir dir;
    CIntelHexFile image;
    // Opening for writing succeeds although the directory is absent. The failure comes at Write,
    // with only the system text.
    ASSERT_EQ(image.Open(dir.path("no/such/dir.hex"), CHexImageFile::kModeWrite), 1);
    EXPECT_EQ(image.Write(), 0);
    EXPECT_EQ(image.GetLastError(), "No such file or directory");
    const std::vector<std::uint8_t> data(64, 0xAB);
    // A device or a FIFO is refused before anything is written to it.
    ASSERT_EQ(image.Open("/dev/full", CHexImageFile::kModeWrite), 1);
    image.AddBlock(data.data(), 0x1000, 64);
    EXPECT_EQ(image.Write(), 0);
    EXPECT_EQ(image.GetLastError(), "/dev/full is a device, not a file");
    const std::string fifo = dir.path("fifo.hex");
    // Opening a FIFO for writing blocks until a reader appears, and none exists here, so Write's
    // refusal has to come without such a blocking open or the test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(image.Open(fifo, CHexImageFile::kModeWrite), 1);
    image.AddBlock(data.data(), 0x1000, 64);
    EXPECT_EQ(image.Write(), 0);
    EXPECT_EQ(image.GetLastError(), fifo + " is a FIFO, not a file");
}

#if defined(__SANITIZE_ADDRESS__)
// Address sanitizer builds, detected the GCC way here and the Clang way below, define this to skip
// the memory test.
#define KELVANE_NO_ADDRESS_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVANE_NO_ADDRESS_LIMIT 1
#endif
#endif

#ifndef KELVANE_NO_ADDRESS_LIMIT
// The address space the process uses now, in bytes.
rlim_t CurrentAddressSpace() {
    // The first field of statm is the total program size in pages; multiplied by the page size it
    // gives bytes.
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}
#endif

TEST(HexImageFile, ReadingWithoutEnoughMemoryFailsWithAText) {
#ifdef KELVANE_NO_ADDRESS_LIMIT
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
    // Two hundred thousand one-byte blocks of a few dozen bytes each: some 11 MB.
    test::TempDir dir;
    std::string text;
    char line[32];
    // Addresses step by 2, so each one-byte entry leaves a gap and stays its own block. The last
    // is 0x1000 + 2 * 199999 = 0x62A7E, still five hex digits.
    for (unsigned i = 0; i < 200000; ++i) {
        std::snprintf(line, sizeof line, "@%05X\n00\n", 0x1000 + 2 * i);
        text += line;
    }
    const std::string path = dir.write("sparse.txt", text + "q\n");
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // The limit is set only in the child, so the test process keeps its full address space.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Allows just 4 MiB above what the child already uses, too little to hold all the blocks.
        const rlim_t limit = CurrentAddressSpace() + 4u * 1024 * 1024;
        const rlimit bound{limit, limit};
        ::setrlimit(RLIMIT_AS, &bound);
        CTextHexFile image;
        const int opened = image.Open(path, CHexImageFile::kModeRead);
        // The child reports Open's result and the error text through the pipe, as "result:text".
        const std::string result = std::to_string(opened) + ":" + image.GetLastError();
        const ssize_t written = ::write(pipeEnds[1], result.data(), result.size());
        ::_exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::string result;
    char chunk[256];
    ssize_t got = 0;
    // The parent closed its write end, so read returns 0 once the child has exited and the pipe is
    // drained.
    while ((got = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0)
        result.append(chunk, static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal, for example by an uncaught exception, fails here rather than as a
    // text mismatch.
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    // Open must return 0, with a text naming the file.
    EXPECT_EQ(result, "0:Not enough memory to read " + path);
#endif
}

}  // namespace
}  // namespace kv
