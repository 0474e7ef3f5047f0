// Keys as terminals send them, on the real program: the application keypad
// of each terminal type, pastes that never end or hide their end marker,
// bracketed paste on the DEC types, CR LF from a terminal in new-line mode,
// and a character whose bytes come slowly.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "real_program.h"
#include "text.h"

namespace korveda::testing {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

std::string Dump(const Lines& lines) { return ::testing::PrintToString(lines); }

bool HasLine(const Lines& lines, const std::string& start) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(start); });
}

::testing::AssertionResult Shows(ProgramPane& pane, const std::string& start) {
  if (pane.WaitFor([&](const Lines& s) { return HasLine(s, start); })) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no line \"" << start << "\" on " << Dump(pane.Screen());
}

// DECISION from the suite menu, past its help page, at its main menu.
::testing::AssertionResult OpenDecision(ProgramPane& pane) {
  if (auto menu = Shows(pane, "    S)chedule     Q)uit"); !menu) return menu;
  pane.Keys("d");
  if (auto help = Shows(pane, "    Press any key to continue..."); !help) return help;
  pane.Keys("x");
  return Shows(pane, "MAIN MENU");
}

// DECISION with the one-row table AB loaded, at its main menu.
::testing::AssertionResult OpenDecisionWithTable(ProgramPane& pane) {
  pane.data().Put("AB.ACT", CrLf({"  AB", "  1", "A1", "Saved task", "JS", "KL", ".", "1/1/27", "", "5", "3", "1989"}));
  if (auto menu = OpenDecision(pane); !menu) return menu;
  pane.Keys("f l");
  pane.Type("AB");
  pane.Keys("Enter");
  if (auto loaded = Shows(pane, "Loading data... Succesful"); !loaded) return loaded;
  pane.Keys("x n");
  if (auto menu = Shows(pane, "MAIN MENU"); !menu) return menu;
  return Shows(pane, "  1 A1  Saved task");
}

// The bytes as hexadecimal arguments of send-keys -H.
std::string Hex(const std::string& bytes) {
  std::string out = "-H";
  for (const unsigned char c : bytes) {
    char two[4];
    std::snprintf(two, sizeof two, " %02x", c);
    out += two;
  }
  return out;
}

// What the application keypad sends for a key: ESC O and its letter.
std::string Keypad(char letter) { return std::string("\x1bO") + letter; }

// The keypad's application forms as the terminal types give them (xterm and
// VTE for the operators and Enter; urxvt and st for the digits with NumLock
// off, the vt100's keys that its description calls kf0 to kf10): the
// operators type what they show, the digits nothing, in an entry as at a row
// number. tmux's own keypad keys type every key, digits too, since the
// program keeps the keypad numeric.
TEST(Keyboard, TheKeypadTypesWhatItsKeysShowAndNoDigitWithNumLockOff) {
  KORVEDA_NEEDS_TOOL("tmux", "tmux");
  struct Case {
    const char* term;
    // tmux's own keypad keys, which it sends in the form the program asked
    // for, instead of the bytes written out.
    bool tmux_keys;
  };
  for (const Case& c : {Case{"xterm", false},
                        {"xterm-256color", false},
                        {"rxvt-unicode", false},
                        {"vt100", false},
                        {"vt220", false},
                        {"linux", false},
                        {"screen", false},
                        {"tmux-256color", false},
                        {"tmux-256color", true}}) {
    SCOPED_TRACE(std::string(c.term) + (c.tmux_keys ? " with tmux's keypad keys" : ""));
    ProgramPane pane(std::string("TERM=") + c.term + " LC_ALL=C.UTF-8");
    ASSERT_TRUE(OpenDecision(pane));
    pane.Keys("u a");
    ASSERT_TRUE(Shows(pane, "Enter Row no: ["));
    pane.Type("1205");
    pane.Keys(c.tmux_keys ? "KP+" : Hex(Keypad('k')));
    ASSERT_TRUE(Shows(pane, "Enter Row no: [1205+")) << "the keypad's + was taken for Escape and letters";
    for (int i = 0; i < 5; ++i) pane.Keys("BSpace");
    ASSERT_TRUE(pane.WaitFor([](const Lines& s) {
      return std::find(s.begin(), s.end(), "Enter Row no: [") != s.end();
    })) << Dump(pane.Screen());
    if (!c.tmux_keys) {
      // The digits and point with NumLock off: Up, PgDn, Home, Del, typing nothing.
      pane.Keys(Hex(Keypad('x') + Keypad('s') + Keypad('w') + Keypad('n') + "4"));
      ASSERT_TRUE(Shows(pane, "Enter Row no: [4")) << "a keypad digit with NumLock off typed something";
      pane.Keys("BSpace");
      ASSERT_TRUE(pane.WaitFor([](const Lines& s) {
        return std::find(s.begin(), s.end(), "Enter Row no: [") != s.end();
      })) << Dump(pane.Screen());
    }
    // Row 3 and the keypad's Enter.
    pane.Keys(c.tmux_keys ? "KP3 KPEnter" : Hex("3" + Keypad('M')));
    ASSERT_TRUE(Shows(pane, "Enter Reference: ["));
    pane.Keys(c.tmux_keys ? "KP7 KPEnter" : Hex("7\r"));
    ASSERT_TRUE(Shows(pane, "Enter Task: ["));
    if (c.tmux_keys) {
      pane.Keys("KP* KP+ KP- KP. KP/ KP0 KP1 KP2 KP3 KP4 KP5 KP6 KP7 KP8 KP9 KPEnter");
    } else {
      std::string all;
      for (const char letter : std::string("jklmnopqrstuvwxyX")) all += Keypad(letter);
      all += ".0";
      pane.Keys(Hex(all + Keypad('M')));
    }
    ASSERT_TRUE(Shows(pane, "Enter For: ["));
    pane.Keys("Enter");
    pane.Keys("Enter");
    const std::string task = c.tmux_keys ? "*+-./0123456789" : "*+,-/=.0";
    EXPECT_TRUE(pane.WaitFor([&](const Lines& s) {
      return ProgramPane::At(s, 1, 7, 9 + task.size()) == "  3 7   " + task + " " && HasLine(s, "MAIN MENU");
    })) << Dump(pane.Screen());
  }
}

// Sequences the program does not know, each sent in one write as the
// terminal sends it: none runs a menu, types text or answers a question.
TEST(Keyboard, AnUnknownSequenceDoesNothingAtAMenuAnEntryOrAQuestion) {
  KORVEDA_NEEDS_TOOL("tmux", "tmux");
  const std::vector<std::string> unknown = {"\x1b[a",     "\x1b[<0;10;5M", "\x1b[<0;10;5m", "\x1b[M !!", "\x1b[97u",
                                            "\x1b[97;5u", "\x1b[?1;2c",    "\x1b[2 q",      "\x1bOz"};
  ProgramPane pane("TERM=rxvt-unicode-256color LC_ALL=C.UTF-8");
  ASSERT_TRUE(OpenDecision(pane));
  const Lines menu = pane.Screen();
  for (const std::string& bytes : unknown) pane.Keys(Hex(bytes));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(pane.Screen(), menu) << "an unknown sequence ran a menu";
  pane.Keys("q");
  ASSERT_TRUE(Shows(pane, "Save data"));
  for (const std::string& bytes : unknown) pane.Keys(Hex(bytes));
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(HasLine(pane.Screen(), "Save data")) << "an unknown sequence answered: " << Dump(pane.Screen());
  pane.Keys("n");
  ASSERT_TRUE(OpenDecision(pane));
  pane.Keys("u a");
  ASSERT_TRUE(Shows(pane, "Enter Row no: ["));
  for (const std::string& bytes : unknown) pane.Keys(Hex(bytes));
  pane.Keys("2");
  EXPECT_TRUE(pane.WaitFor([](const Lines& s) { return HasLine(s, "Enter Row no: [2 "); }))
      << "an unknown sequence typed text: " << Dump(pane.Screen());
}

// A paste whose end marker never comes ends after a second of quiet: at a
// menu it was dropped and the keys after the pause work; in an entry its
// text was typed, and the Enter after the pause ends the entry.
TEST(Keyboard, APasteWithoutItsEndMarkerEndsAfterASecondOfQuiet) {
  KORVEDA_NEEDS_TOOL("tmux", "tmux");
  ProgramPane pane;
  pane.data().Put("AB.ACT", CrLf({"  AB", "  1", "A1", "Saved task", "JS", "KL", ".", "1/1/27", "", "5", "3", "1989"}));
  ASSERT_TRUE(OpenDecision(pane));
  pane.Keys(Hex("\x1b[200~fcn"));
  std::this_thread::sleep_for(1500ms);
  pane.Keys("f");
  ASSERT_TRUE(Shows(pane, "FILE MENU"));
  EXPECT_FALSE(HasLine(pane.Screen(), "New data")) << "the pasted letters ran as menu keys";
  pane.Keys("l");
  ASSERT_TRUE(Shows(pane, "Enter Filename: ["));
  pane.Keys(Hex("\x1b[200~AB"));
  ASSERT_TRUE(Shows(pane, "Enter Filename: [AB  ]"));
  std::this_thread::sleep_for(1500ms);
  pane.Keys("Enter");
  EXPECT_TRUE(Shows(pane, "Loading data... Succesful"));
}

// The end marker inside pasted text (tmux passes it through) ends nothing:
// the letters after it were pasted with it and run no menu choice, so
// F)ile C)lear N does not wipe the table; typed keys after it work.
TEST(Keyboard, AnEndMarkerInsidePastedTextRunsNoMenuKeys) {
  KORVEDA_NEEDS_TOOL("tmux", "tmux");
  ProgramPane pane;
  ASSERT_TRUE(OpenDecisionWithTable(pane));
  pane.Paste("harmless text \x1b[201~ fcn");
  std::this_thread::sleep_for(500ms);
  const Lines after = pane.Screen();
  EXPECT_TRUE(HasLine(after, "  1 A1  Saved task")) << Dump(after);
  EXPECT_FALSE(HasLine(after, "New data")) << Dump(after);
  EXPECT_FALSE(HasLine(after, "FILE MENU")) << Dump(after);
  pane.Keys("f");
  EXPECT_TRUE(Shows(pane, "FILE MENU"));
}

// DEC terminal types get bracketed paste as well (a real VT100 ignores the
// private mode; an emulator run with TERM=vt100 has it): "qy", a line end
// and "q" pasted at DECISION's menu neither save nor quit.
TEST(Keyboard, APasteAtAMenuIsDroppedOnTheDecTerminalTypes) {
  KORVEDA_NEEDS_TOOL("tmux", "tmux");
  for (const char* term : {"vt100", "vt220", "ansi"}) {
    SCOPED_TRACE(term);
    ProgramPane pane(std::string("TERM=") + term + " LC_ALL=C.UTF-8");
    ASSERT_TRUE(OpenDecisionWithTable(pane));
    pane.Paste("qy\nq");
    std::this_thread::sleep_for(500ms);
    const Lines after = pane.Screen();
    EXPECT_TRUE(HasLine(after, "MAIN MENU")) << Dump(after);
    EXPECT_TRUE(HasLine(after, "  1 A1  Saved task")) << Dump(after);
    EXPECT_FALSE(pane.Ended()) << Dump(after);
    EXPECT_EQ(pane.data().Names(), std::vector<std::string>{"AB.ACT"}) << "the paste saved the table";
  }
}

// The program on a pseudo-terminal of the test's own, where the bytes and
// their timing are exactly what the test writes.
class PtyKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = StartWithoutControllingTerminal(dir_.path());
    ASSERT_GE(program_.master, 0);
    ASSERT_GT(program_.pid, 0);
    pty_.emplace(program_.master);
    ASSERT_TRUE(Settle("S)chedule     Q)uit"));
  }
  void TearDown() override {
    if (program_.pid > 0) {
      kill(program_.pid, SIGTERM);
      int status = 0;
      waitpid(program_.pid, &status, 0);
    }
    if (program_.master >= 0) close(program_.master);
  }
  // Waits until the screen holds the text and nothing more comes for a while.
  ::testing::AssertionResult Settle(const std::string& text) {
    if (WaitUntil([&] {
          pty_->Drain(200);
          return pty_->Shows(text);
        }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no \"" << text << "\" on\n" << pty_->Text();
  }
  void Send(const std::string& bytes) { ASSERT_TRUE(pty_->Send(bytes)); }
  // DECISION's U)pdate A)dd, at its row prompt.
  void AddRow() {
    Send("d");
    ASSERT_TRUE(Settle("Press any key"));
    Send("x");
    ASSERT_TRUE(Settle("MAIN MENU"));
    Send("ua");
    ASSERT_TRUE(Settle("Enter Row no: ["));
  }

  ScratchDir dir_;
  PtyProgram program_;
  std::optional<PtyScreen> pty_;
};

// CR LF, as a terminal in new-line mode sends Enter, is one Enter when the
// two come in one read or the LF comes within the Escape delay: the next
// prompt is not answered with an empty entry.
TEST_F(PtyKeys, CrLfIsOneEnter) {
  AddRow();
  Send("2\r\n");
  ASSERT_TRUE(Settle("Enter Reference: ["));
  EXPECT_FALSE(pty_->Shows("Enter Task")) << pty_->Text();
  Send("R2\r");
  std::this_thread::sleep_for(5ms);
  Send("\n");
  ASSERT_TRUE(Settle("Enter Task: ["));
  EXPECT_FALSE(pty_->Shows("Enter For")) << pty_->Text();
  Send("Line ends\r\n");
  ASSERT_TRUE(Settle("Enter For: ["));
  Send("AB\r\nCD\r\n");
  ASSERT_TRUE(Settle("  2 R2  Line ends"));
  EXPECT_TRUE(pty_->Shows("MAIN MENU")) << pty_->Text();
}

// A character whose bytes come far apart (a slow link) is one character: the
// lead byte waits up to a second, well past the 25 ms Escape delay.
TEST_F(PtyKeys, ACharacterSplitAcrossASlowLinkIsOneCharacter) {
  AddRow();
  Send("2\r");
  ASSERT_TRUE(Settle("Enter Reference: ["));
  Send("\r");
  ASSERT_TRUE(Settle("Enter Task: ["));
  Send("Gr\xc3");
  std::this_thread::sleep_for(400ms);
  Send("\xbc\xc3");
  std::this_thread::sleep_for(300ms);
  Send("\x9f\xe2\x82");
  std::this_thread::sleep_for(300ms);
  Send("\xac!");
  EXPECT_TRUE(Settle("Enter Task: [Gr\xc3\xbc\xc3\x9f\xe2\x82\xac!")) << pty_->Text();
  // A second is the limit: after it the lead byte is a stray byte of its
  // own, and the entry goes on with what comes next.
  Send("\xc3");
  std::this_thread::sleep_for(1300ms);
  Send("\xb6x");
  // Each stray byte shows as a "?".
  EXPECT_TRUE(Settle("Enter Task: [Gr\xc3\xbc\xc3\x9f\xe2\x82\xac!??x")) << pty_->Text();
}

}  // namespace
}  // namespace korveda::testing
