// The real program in a tmux pane: a load over unsaved work leaves that work
// in a rescue file named on standard error at the end, and a save after
// another program changed the data file asks before it writes over it.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "real_program.h"

namespace korveda::testing {
namespace {

using Names = std::vector<std::string>;

std::string Dump(ProgramPane& pane) { return pane.Dump(); }

const std::string kSaved = CrLf({"  AB", "  1", "A1", "Saved task", "JS", "KL", ".", "1/1/27", "", "5", "3", "1989"});

void LoadAB(ProgramPane& pane) {
  pane.Keys("f l");
  pane.Type("AB");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitForLine(23, "Loading data... Succesful")) << Dump(pane);
  pane.Keys("x n");
  ASSERT_TRUE(pane.WaitForLine(21, "MAIN MENU")) << Dump(pane);
}

// Q)uit without saving, then the suite's Q: the program's own end.
void LeaveProgram(ProgramPane& pane) {
  pane.Keys("q");
  ASSERT_TRUE(pane.WaitForLine(22, "Save data (y/n)?")) << Dump(pane);
  pane.Keys("n");
  ASSERT_TRUE(pane.WaitForLine(21, "    MAIN MENU")) << Dump(pane);
  pane.Keys("q");
  ASSERT_TRUE(pane.WaitForLine(24, "    Press any key")) << Dump(pane);
  pane.Keys("x");
  EXPECT_EQ(pane.ExitCode(), 0);
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

TEST(LoadSaveRealProgram, ALoadOverUnsavedWorkLeavesItInARescueFileNamedAtTheEnd) {
  KORVEDA_NEEDS_TOOL("tmux", "tmux");
  ProgramPane pane(ProgramPane::Options().CaptureStderr());
  pane.data().Put("AB.ACT", kSaved);
  ASSERT_TRUE(EnterDecision(pane));
  TypeRescuedRow(pane);
  ASSERT_TRUE(pane.WaitForLine(6, "  2 R2  Rescued task")) << Dump(pane);
  ASSERT_TRUE(pane.WaitForLine(21, "MAIN MENU")) << Dump(pane);
  // The same keys as ever: no question comes between them.
  LoadAB(pane);
  ASSERT_TRUE(pane.WaitForLine(5, "  1 A1  Saved task")) << Dump(pane);
  // Only AB's rows: the typed row 2 is gone from the page.
  EXPECT_TRUE(pane.WaitForLine(6, "  2 .   .")) << Dump(pane);
  EXPECT_EQ(pane.data().Names(), (Names{"AB.ACT", "None.ACT.save"}));
  EXPECT_TRUE(HoldsRescuedRow(pane.data().Get("None.ACT.save")));
  EXPECT_EQ(pane.data().Get("AB.ACT"), kSaved);
  LeaveProgram(pane);
  EXPECT_EQ(pane.Stderr(),
            "korveda: unsaved DECISION data written to " + RealPath(pane.data().path()) + "/None.ACT.save\n");
  EXPECT_TRUE(pane.TerminalGivenBack());
}

TEST(LoadSaveRealProgram, ASaveAfterAnOutsideEditAsksAndANoKeepsBothTheFileAndTheTable) {
  KORVEDA_NEEDS_TOOL("tmux", "tmux");
  ProgramPane pane(ProgramPane::Options().CaptureStderr());
  pane.data().Put("AB.ACT", kSaved);
  ASSERT_TRUE(EnterDecision(pane));
  LoadAB(pane);
  // Another program edits the file in place, as an editor would.
  int status = -1;
  Shell("cd " + Quote(pane.data().path()) + " && sed -i 's/Saved task/Their task/' AB.ACT", &status);
  ASSERT_EQ(status, 0);
  const std::string theirs = pane.data().Get("AB.ACT");
  ASSERT_NE(theirs.find("Their task"), std::string::npos);
  pane.Keys("u t");
  pane.Type("1");
  pane.Keys("Enter");
  pane.Type("Mine");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitForLine(5, "  1 A1  Mine")) << Dump(pane);
  ASSERT_TRUE(pane.WaitForLine(21, "MAIN MENU")) << Dump(pane);

  pane.Keys("f s");
  ASSERT_TRUE(pane.WaitForLine(22, "File changed on disk; overwrite (y/n)?")) << Dump(pane);
  pane.Keys("n");
  ASSERT_TRUE(pane.WaitForLine(23, "Not saved")) << Dump(pane);
  ASSERT_TRUE(pane.WaitForLine(24, "Press any key")) << Dump(pane);
  pane.Keys("x");
  ASSERT_TRUE(pane.WaitForLine(21, "MAIN MENU")) << Dump(pane);
  EXPECT_EQ(pane.data().Get("AB.ACT"), theirs);

  // Q)uit saves after its question; a no at the overwrite question keeps the application open.
  pane.Keys("q");
  ASSERT_TRUE(pane.WaitForLine(22, "Save data (y/n)?")) << Dump(pane);
  pane.Keys("y");
  ASSERT_TRUE(pane.WaitForLine(22, "File changed on disk; overwrite (y/n)?")) << Dump(pane);
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitForLine(23, "Not saved")) << Dump(pane);
  pane.Keys("x");
  ASSERT_TRUE(pane.WaitForLine(21, "MAIN MENU")) << Dump(pane);
  EXPECT_TRUE(pane.WaitForLine(5, "  1 A1  Mine")) << Dump(pane);
  EXPECT_EQ(pane.data().Get("AB.ACT"), theirs);

  // A yes writes the table; from then on the file is this copy's own again.
  pane.Keys("f s");
  ASSERT_TRUE(pane.WaitForLine(22, "File changed on disk; overwrite (y/n)?")) << Dump(pane);
  pane.Keys("y");
  ASSERT_TRUE(pane.WaitForLine(22, "Saving data... Succesful")) << Dump(pane);
  pane.Keys("x");
  ASSERT_TRUE(pane.WaitForLine(21, "MAIN MENU")) << Dump(pane);
  EXPECT_NE(pane.data().Get("AB.ACT").find("Mine"), std::string::npos);
  pane.Keys("f s");
  ASSERT_TRUE(pane.WaitForLine(22, "Saving data... Succesful")) << Dump(pane);
  pane.Keys("x");
  ASSERT_TRUE(pane.WaitForLine(21, "MAIN MENU")) << Dump(pane);
  LeaveProgram(pane);
  EXPECT_EQ(pane.Stderr(), "");
  EXPECT_EQ(pane.data().Names(), Names{"AB.ACT"});
}

}  // namespace
}  // namespace korveda::testing
