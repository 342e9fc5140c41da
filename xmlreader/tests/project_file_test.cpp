// A realistic project file, written as the program saves it, read back element by element.
#include <gtest/gtest.h>

#include <algorithm>

#include "caprel/caprel.h"
#include "project_file.h"
#include "test_files.h"

namespace {

using caprel_test::Attribute;
using caprel_test::ChildNames;
using caprel_test::LastError;
using caprel_test::Lines;
using caprel_test::Name;
using caprel_test::OpenText;
using Texts = std::vector<std::string>;

// The commands as the writer lays them out. Each start tag ends its name line with a blank, puts
// each attribute on its own tab-indented line, and closes with ">" on the next line. End tags have
// a blank before ">". Comment and Delay carry text right after their ">".
std::string Commands() {
    return "<Comment \n"
           ">Production run for the sensor board\n"
           "programs and verifies the image</Comment >\n"
           "<Dravik_Open \n"
           "\tdwVCC=\"3300\"\n"
           "></Dravik_Open >\n"
           "<Dravik_Erase \n"
           "\tdwEraseType=\"ERASE_MAIN\"\n"
           "\tdwSegment=\"0x0000FC00\"\n"
           "\tdwLength=\"0x00000200\"\n"
           "></Dravik_Erase >\n"
           "<Dravik_ProgramFile \n"
           "\tstrFileName=\".\\images\\sensor.txt\"\n"
           "\tnFileType=\"TI_TXT\"\n"
           "\tbVerifyMem=\"TRUE\"\n"
           "></Dravik_ProgramFile >\n"
           "<Delay \n"
           "\tdwDelay=\"500\"\n"
           ">Settle</Delay >\n"
           "<Dravik_Close \n"
           "\tbVccOff=\"FALSE\"\n"
           "></Dravik_Close >\n";
}

// Joins the header with its DTD, a root start tag carrying the given project name, the commands,
// and the root's end.
std::string Project() {
    return caprel_test::ProjectHeaderAndDtd() + caprel_test::ProjectRootStart("Sensor board") +
           Commands() + caprel_test::ProjectRootEnd();
}

// Project() ends lines with line feeds only. After this each line ends in CR LF, so "a\nb" becomes
// "a\r\nb".
std::string WithCrLf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The parameter chooses the line ends: false reads the text with LF, true with CR LF. Both runs
// expect the same names, values and text lines, so no carriage return may appear in what is read
// back.
class ProjectFile : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        const std::string text = GetParam() ? WithCrLf(Project()) : Project();
        // ASSERT in SetUp stops the test when the text fails to open, printing the reader's error.
        ASSERT_EQ(OpenText(text), 1) << LastError();
    }
    void TearDown() override { Close_Caprel(); }
};

// Only "Sensor board" comes from Project(); the other root values are fixed by the shared start
// tag. CommandList is the root's only child element.
TEST_P(ProjectFile, RootCarriesTheFileVersionAndProject) {
    const int32_t root = GetRootElement_Caprel();
    EXPECT_EQ(Name(root), "ProjectKelvane");
    EXPECT_EQ(Attribute(root, "nFileVersion"), "2");
    EXPECT_EQ(Attribute(root, "nFileSubVersion"), "0");
    EXPECT_EQ(Attribute(root, "strName"), "Sensor board");
    EXPECT_EQ(Attribute(root, "strTargetProcessor"), "MSP430F169");
    EXPECT_EQ(Attribute(root, "dwVCC"), "3300");
    EXPECT_EQ(ChildNames(root), (Texts{"CommandList"}));
}

TEST_P(ProjectFile, CommandsReadBackInOrderWithTheirParameters) {
    const int32_t list = GetFirstNamedChildElement_Caprel(GetRootElement_Caprel(), "CommandList");
    // -1 is the handle for no element, as the last check of this test also relies on.
    ASSERT_NE(list, -1);
    EXPECT_EQ(ChildNames(list), (Texts{"Comment", "Dravik_Open", "Dravik_Erase",
                                       "Dravik_ProgramFile", "Delay", "Dravik_Close"}));
    int32_t command = GetFirstChildElement_Caprel(list);
    // The Comment's text runs over two lines and is read as two entries. The line feed before ">"
    // lies inside the start tag, so it adds no empty first entry.
    EXPECT_EQ(Lines(command),
              (Texts{"Production run for the sensor board", "programs and verifies the image"}));
    command = GetNextChildElement_Caprel(list, command);
    EXPECT_EQ(Attribute(command, "dwVCC"), "3300");
    // Start and end tags with nothing between give one empty line, not an empty list.
    EXPECT_EQ(Lines(command), (Texts{""}));
    command = GetNextChildElement_Caprel(list, command);
    EXPECT_EQ(Attribute(command, "dwEraseType"), "ERASE_MAIN");
    EXPECT_EQ(Attribute(command, "dwSegment"), "0x0000FC00");
    EXPECT_EQ(Attribute(command, "dwLength"), "0x00000200");
    command = GetNextChildElement_Caprel(list, command);
    // Backslashes in the value are kept as written.
    EXPECT_EQ(Attribute(command, "strFileName"), ".\\images\\sensor.txt");
    EXPECT_EQ(Attribute(command, "nFileType"), "TI_TXT");
    EXPECT_EQ(Attribute(command, "bVerifyMem"), "TRUE");
    command = GetNextChildElement_Caprel(list, command);
    EXPECT_EQ(Attribute(command, "dwDelay"), "500");
    EXPECT_EQ(Lines(command), (Texts{"Settle"}));
    command = GetNextChildElement_Caprel(list, command);
    EXPECT_EQ(Attribute(command, "bVccOff"), "FALSE");
    EXPECT_EQ(GetNextChildElement_Caprel(list, command), -1);
}

// The name generator gives the two runs the suffixes "Lf" and "CrLf" instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(LineEnds, ProjectFile, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "CrLf" : "Lf";
                         });

// The expected message shows that the shared DTD requires dwVCC on Dravik_Open, so this open fails
// validation.
TEST(ProjectFileValidation, CommandWithoutARequiredParameterIsRefused) {
    const std::string text = caprel_test::ProjectHeaderAndDtd() +
                             caprel_test::ProjectRootStart("Broken") +
                             "<Dravik_Open \n></Dravik_Open >\n" + caprel_test::ProjectRootEnd();
    EXPECT_EQ(OpenText(text), 0);
    // The line is the number of line feeds before the tag plus one, the line of its start tag.
    // Counting keeps the test right when the header or DTD changes length.
    const auto line = std::count(text.begin(), text.begin() + text.find("<Dravik_Open"), '\n') + 1;
    EXPECT_EQ(LastError(), "Element Dravik_Open missing required attribute value dwVCC on line " +
                               std::to_string(line));
}

// A CommandList with no children still opens and is found. Its first child is -1. Plain TEST has
// no TearDown, so the test closes the document itself.
TEST(ProjectFileValidation, EmptyCommandListOpens) {
    ASSERT_EQ(OpenText(caprel_test::ProjectHeaderAndDtd() + caprel_test::ProjectRootStart("Empty") +
                       caprel_test::ProjectRootEnd()),
              1);
    const int32_t list = GetFirstNamedChildElement_Caprel(GetRootElement_Caprel(), "CommandList");
    EXPECT_EQ(GetFirstChildElement_Caprel(list), -1);
    Close_Caprel();
}

}  // namespace
