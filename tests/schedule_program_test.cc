// SCHEDULE's field prompts on the real binary in a tmux pane: a long entry
// scrolls the row prompt's window, screen rows 22 to 25, and nothing else.
#include <gtest/gtest.h>

#include <string>

#include "real_program.h"

namespace korveda::testing {
namespace {

using Lines = ProgramPane::Lines;

TEST(ScheduleProgram, ALongFieldEntryScrollsRows22To25OnTheTerminal) {
  KORVEDA_NEEDS_TOOL("tmux", "tmux");
  struct Case {
    const char* key;
    std::string opening;
  };
  // The openings differ in length, so each prompt needs its own number of characters to fill the
  // window below the heading.
  const Case cases[] = {
      {"r", "Enter Ref: ["}, {"d", "Enter Description: ["}, {"b", "Enter By: ["}, {"c", "Enter %: ["}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ProgramPane pane;
    ASSERT_TRUE(pane.WaitForLine(21, "    MAIN MENU")) << pane.Dump();
    pane.Keys("s");
    // The help page is recognised by its text on whichever line it stands. The key that leaves it
    // is sent only once it is up, so that the keys cannot run ahead of the program.
    ASSERT_TRUE(pane.WaitFor([](const Lines& s) {
      for (const std::string& line : s)
        if (line.find("Press any key") != std::string::npos) return true;
      return false;
    })) << pane.Dump();
    pane.Keys("x");
    ASSERT_TRUE(pane.WaitForLine(21, "MAIN MENU")) << pane.Dump();
    pane.Keys(std::string("u h ") + c.key);
    ASSERT_TRUE(pane.WaitForLine(22, "Enter Row no:")) << pane.Dump();
    pane.Type("2");
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitForLine(23, c.opening)) << pane.Dump();
    // Row 23 has 41 columns less the opening, rows 24 and 25 have 41 each, and one character more
    // forces the scroll. For "Enter Ref: [", 12 characters long, that is 29 + 41 + 41 + 1 = 112.
    const std::size_t typed = 3 * 41 - c.opening.size() + 1;
    pane.Type(std::string(typed, 'x'));
    ASSERT_TRUE(pane.WaitForLine(25, "x")) << pane.Dump();
    const Lines s = pane.Screen();
    EXPECT_EQ(ProgramPane::At(s, 1, 21, 41), "Change data..." + std::string(27, ' ')) << pane.Dump();
    EXPECT_EQ(ProgramPane::At(s, 1, 22, 41), c.opening + std::string(41 - c.opening.size(), 'x')) << pane.Dump();
    EXPECT_EQ(ProgramPane::At(s, 1, 23, 41), std::string(41, 'x')) << pane.Dump();
    EXPECT_EQ(ProgramPane::At(s, 1, 24, 41), std::string(41, 'x')) << pane.Dump();
    // Two columns are compared: the blank after the x shows that exactly one character went past
    // the full window.
    EXPECT_EQ(ProgramPane::At(s, 1, 25, 2), "x ") << pane.Dump();
    // The KEY panel beside the window stays where it is.
    EXPECT_EQ(ProgramPane::At(s, 44, 21, 4), "KEY:") << pane.Dump();
    pane.Keys("Enter");
    EXPECT_TRUE(pane.WaitForLine(21, "MAIN MENU")) << pane.Dump();
  }
}

}  // namespace
}  // namespace korveda::testing
