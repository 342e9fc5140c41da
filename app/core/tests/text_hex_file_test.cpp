/*
 * Tests reading and writing of the text hex image format through CTextHexFile. In that format an
 * "@" line sets an address, lines of hex byte tokens fill the run that follows, and a "q" line
 * ends the file. Each read test writes its text to a temporary file through the fixture, then
 * checks the resulting blocks or the exact error text. The write tests add blocks, write them, and
 * compare the file byte for byte. One of them reads its own output back and writes it again to
 * check the round trip. Blocks read or written come out in address order, whatever order they were
 * given in.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "hex_test_support.h"
#include "kelvane/core/text_hex_file.h"

namespace kv {
namespace {

// Builds one line of count two-digit upper-case hex tokens, with values counting up from first and
// wrapping at 256. For example, byteTokens(3, 0xFE) gives "FE FF 00\n". A count of 0 gives an
// empty string.
std::string byteTokens(int count, int first = 0) {
    std::string line;
    char text[4];
    for (int i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, "%02X", (first + i) & 0xFF);
        line += text;
        // The last token ends the line with a newline; every other token is followed by one space.
        line += i + 1 == count ? "\n" : " ";
    }
    return line;
}

class TextHexFile : public ::testing::Test {
  protected:
    // Writes content as image.txt in the temporary directory, opens it for reading, and returns
    // Open's result (1 on success, 0 on failure, as the tests use it).
    int read(const std::string& content) {
        return image_.Open(dir_.write("image.txt", content), CHexImageFile::kModeRead);
    }
    // The head of a read error at the line.
    std::string parsing(int line) {
        // The path is the same full path that read() wrote, so expectations can match the error
        // text exactly.
        return "Error parsing line " + std::to_string(line) + " of " + dir_.path("image.txt") +
               "\n";
    }
    test::TempDir dir_;
    // One image object is reused by every read in a test, so each error check sees the error of
    // the latest Open.
    CTextHexFile image_;
};

TEST_F(TextHexFile, AddressDataAndEndMark) {
    // An address line, one data line and the end mark give one block of two bytes at 0xF000.
    ASSERT_EQ(read("@F000\n12 34\nq\n"), 1);
    ASSERT_EQ(image_.GetBlockCount(), 1u);
    EXPECT_EQ(image_.GetBlock(0)->GetAddress(), 0xF000u);
    EXPECT_EQ(image_.GetBlock(0)->GetCount(), 2u);
    EXPECT_EQ(image_.GetBlock(0)->GetData()[1], 0x34);
}

TEST_F(TextHexFile, LowerCaseBlanksAndRunsOverLines) {
    // This input mixes leading blanks, a lower-case address, CRLF line ends, an empty line, a tab
    // before a data line and a single-digit token. The 32 generated bytes plus "ab cd" make one
    // run of 34 bytes, and the upper-case Q also ends the file.
    ASSERT_EQ(read("  @f000\r\n\r\n" + byteTokens(16) + "\t" + byteTokens(16, 16) +
                   "ab cd\n@1000\n1\nQ\n"),
              1);
    ASSERT_EQ(image_.GetBlockCount(), 2u);
    // The address 0x1000 appears later in the file but comes first, because blocks are held in
    // address order.
    EXPECT_EQ(image_.GetBlock(0)->GetAddress(), 0x1000u);
    EXPECT_EQ(image_.GetBlock(1)->GetAddress(), 0xF000u);
    EXPECT_EQ(image_.GetBlock(1)->GetCount(), 34u);
    // Index 32 is the first byte of "ab cd", after two generated lines of 16 bytes each.
    EXPECT_EQ(image_.GetBlock(1)->GetData()[32], 0xAB);
}

TEST_F(TextHexFile, ALastRunWithoutEndMarkIsRefused) {
    // Every line parses, but without the q line the read still fails. The message names the last
    // line and quotes it.
    ASSERT_EQ(read("@F000\n01 02 03\n"), 0);
    EXPECT_EQ(image_.GetLastError(), dir_.path("image.txt") +
                                         " ends at line 2 without its end line 'q': the file may "
                                         "be cut short\n01 02 03");
}

TEST_F(TextHexFile, LineOfMoreThan128BytesFails) {
    // Exactly 128 tokens on one line is still accepted.
    ASSERT_EQ(read("@F000\n" + byteTokens(128) + "q\n"), 1);
    EXPECT_EQ(image_.GetBlock(0)->GetCount(), 128u);
    const std::string line = byteTokens(130);
    EXPECT_EQ(read("@F000\n" + line + "q\n"), 0);
    // A long line is quoted by its start, so that the reason after it always fits.
    const std::string shown = line.substr(0, 64) + "...";
    EXPECT_EQ(image_.GetLastError(),
              parsing(2) + shown + "\nMore than 128 bytes in source line\n" + shown);
}

TEST_F(TextHexFile, BadTokensAndLines) {
    // A three-digit token is rejected even though its digits are hex.
    EXPECT_EQ(read("@F000\n01 100\nq\n"), 0);
    EXPECT_EQ(image_.GetLastError(),
              parsing(2) + "01 100\nUnable to parse bytes from source line\n01 100");
    // A token with a non-hex digit is rejected the same way.
    EXPECT_EQ(read("@F000\n01 0G\nq\n"), 0);
    EXPECT_EQ(image_.GetLastError(),
              parsing(2) + "01 0G\nUnable to parse bytes from source line\n01 0G");
    EXPECT_EQ(read("@XYZ\n01\nq\n"), 0);
    EXPECT_EQ(image_.GetLastError(),
              parsing(1) + "@XYZ\nUnable to parse address from @XYZ");
    // A line that is neither an address, data nor the end mark is unrecognized.
    EXPECT_EQ(read("@F000\n01\n*\n"), 0);
    EXPECT_EQ(image_.GetLastError(), parsing(3) + "*\nUnrecognized source line\n*");
}

TEST_F(TextHexFile, RunIsCutAtTheBlockSize) {
    // 312 lines of 16 bytes plus one line of 8 make 5000 bytes at 0x8000. The first block stops at
    // 4096 bytes, and the second starts at 0x8000 + 0x1000 = 0x9000 with the remaining 904 bytes.
    std::string body = "@8000\n";
    for (int i = 0; i < 5000 / 16; ++i)
        body += byteTokens(16, i);
    body += byteTokens(8);
    ASSERT_EQ(read(body + "q\n"), 1);
    ASSERT_EQ(image_.GetBlockCount(), 2u);
    EXPECT_EQ(image_.GetBlock(0)->GetCount(), 4096u);
    EXPECT_EQ(image_.GetBlock(1)->GetAddress(), 0x9000u);
    EXPECT_EQ(image_.GetBlock(1)->GetCount(), 904u);
}

TEST_F(TextHexFile, WritesTwentyBytesAsTwoLines) {
    ASSERT_EQ(image_.Open(dir_.path("out.txt"), CHexImageFile::kModeWrite), 1);
    std::vector<std::uint8_t> data(20);
    std::iota(data.begin(), data.end(), 0xE0);
    // Twenty bytes 0xE0 to 0xF3, placed at 0x1100.
    ASSERT_EQ(image_.AddBlock(data.data(), 0x1100, 20), 1);
    ASSERT_EQ(image_.Write(), 1);
    // A full line of 16 ends at its last token, while the shorter last line of a run keeps a space
    // after its last token.
    EXPECT_EQ(test::readFile(dir_.path("out.txt")),
              "@1100\n"
              "E0 E1 E2 E3 E4 E5 E6 E7 E8 E9 EA EB EC ED EE EF\n"
              "F0 F1 F2 F3 \n"
              "q\n");
}

TEST_F(TextHexFile, ContinuingBlockFillsTheLineAndAGapStartsAnAddressLine) {
    ASSERT_EQ(image_.Open(dir_.path("out.txt"), CHexImageFile::kModeWrite), 1);
    const std::uint8_t a[3] = {1, 2, 3};
    // Blocks are added out of address order, and the blocks at 0xF000 (2 bytes) and 0xF002 (3
    // bytes) touch.
    ASSERT_EQ(image_.AddBlock(a, 0x12340, 3), 1);
    ASSERT_EQ(image_.AddBlock(a, 0xF000, 2), 1);
    ASSERT_EQ(image_.AddBlock(a, 0xF002, 3), 1);
    ASSERT_EQ(image_.Write(), 1);
    // The two touching blocks share one address line and run on as five bytes. The block at
    // 0x12340 does not follow on, so it gets its own address line after them.
    EXPECT_EQ(test::readFile(dir_.path("out.txt")),
              "@F000\n01 02 01 02 03 \n@12340\n01 02 03 \nq\n");

    // A fresh object reads the file back, so nothing is left over from the writer.
    CTextHexFile back;
    ASSERT_EQ(back.Open(dir_.path("out.txt"), CHexImageFile::kModeRead), 1);
    ASSERT_EQ(back.GetBlockCount(), 2u);
    EXPECT_EQ(back.GetBlock(0)->GetAddress(), 0xF000u);
    // The touching blocks come back merged into one block of five bytes.
    EXPECT_EQ(back.GetBlock(0)->GetCount(), 5u);
    EXPECT_EQ(back.GetBlock(1)->GetAddress(), 0x12340u);
    // Writing the image read back gives the same file.
    const std::string before = test::readFile(dir_.path("out.txt"));
    ASSERT_EQ(back.Write(), 1);
    EXPECT_EQ(test::readFile(dir_.path("out.txt")), before);
}

}  // namespace
}  // namespace kv
