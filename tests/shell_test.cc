// The program shell through whole runs of the program: the title screen and
// the suite main menu, Q)uit, the About menu and its pages.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "shell/about.h"
#include "shell/suite.h"

namespace korveda {
namespace {

using testing::Session;

using testing::kSuiteTitleLine;

// Screens as Session::Screen() gives them: 25 lines, trailing blanks removed.
// The title text ends on row 16 (every shell screen but the pages shows it);
// rows 17 to 20 stay empty above the menu.
const std::string kTitleText = kSuiteTitleLine + R"(

    A complete set of applications for project control...


    The program has been designed to cater for as many projects as there is
    available disk space.  Past projects can be archived off into another
    directory should you wish.

    For details about registration and the concept of shareware select the
    'ABOUT' option below:

    To select an option from any menu press the indicated key shown.  For
    example, press [a] - for the A)bout option.  You can use upper or lower
    case letters.  To add new data into any application you first type the
    data then press the [Enter] key.
)";

// kTitleText ends with the newline of row 16, so the newline that opens this literal makes row 17
// empty. Three more empty lines fill rows 18 to 20, which puts "MAIN MENU" on row 21 and the
// notice on row 25. Adding or dropping a blank line here shifts every row the tests below count
// on.
const std::string kTitleAndMenu = kTitleText + R"(



    MAIN MENU
    A)bout        R)egister
    B)udget       D)ecision
    S)chedule     Q)uit
                                                         MIT licence - free
)";
// The title, "MAIN MENU" and the notice.
constexpr const char* kTitleAndMenuBright = "1:5-25 21:5-13 25:58-75";

// Same layout as the main menu, with the heading on row 21 and three rows of choices below it.
// Only rows 21 to 24 differ from kTitleAndMenu, because the About menu is drawn over the title
// screen without changing the text above.
const std::string kAboutMenu = kTitleText + R"(



    ABOUT MENU
    A)pplications     C)opyright
    S)hareware        W)arranty
    R)egistration     M)enu
                                                         MIT licence - free
)";

// One more empty line than in the menus: rows 17 to 21 are blank and the message takes rows 22 to
// 24. The heading row 21 is therefore empty, which is why the bright runs expected with this
// screen name only rows 1 and 25.
const std::string kClosingMessage = kTitleText + R"(




    Program completed...
    Thank you!
    Press any key
                                                         MIT licence - free
)";

// The first body line fills the page's 51 columns exactly, so the cursor has
// already wrapped when its line ends: an empty line follows it, and the key
// prompt lands on the page's last line.
const std::string kApplicationsPage = kSuiteTitleLine + R"(


              APPLICATIONS:
              ~~~~~~~~~~~~

              This program comprises the following applications:-

                  BUDGET   - a cost application
                             for budgetary control

                  SCHEDULE - a programming application
                             for barcharts and schedules

                  REGISTER - a drawing office application
                             for listing a project's drawings

                  DECISION - a decision making application
                             for recording actions and tasks


              Press any key to continue...



)";

// The heading is on row 4 and the prompt on row 16, followed by nine empty rows up to row 25. The
// notice that the menus show on row 25 is gone while a page is up.
const std::string kCopyrightPage = kSuiteTitleLine + R"(


              COPYRIGHT:
              ~~~~~~~~~

              Copyright (c) 2026 KORVEDA developers. KORVEDA is
              free software under the MIT licence. Registered or
              not, every copy may be used, copied, modified,
              merged, published, distributed, sublicensed and
              sold without charge, provided that the copyright
              notice and the licence's permission notice go with
              all copies or substantial portions of it.


              Press any key to continue...









)";

// The prompt is on row 21 here. Its 28 characters start in column 15 and end in column 42, so the
// cursor waits in column 43.
const std::string kWarrantyPage = kSuiteTitleLine + R"(


              WARRANTY:
              ~~~~~~~~

              KORVEDA is provided "as is", without warranty of
              any kind. It is your own responsibility to decide
              whether it is fit for your purpose and to check
              the results it gives.

              In no event shall the authors or copyright holders
              be liable for any claim, damages or other
              liability arising from the suite or its use.

              Unregistered copies carry no warranty either:
              registration is voluntary and changes nothing in
              these terms.


              Press any key to continue...




)";

// Only one empty row separates the text from the prompt on row 17, unlike the two on the other
// pages.
const std::string kSharewarePage = kSuiteTitleLine + R"(


              SHAREWARE:
              ~~~~~~~~~

              KORVEDA is not shareware that asks to be paid for
              after a trial: it is free software. You may try
              it, keep it, change it and share it with others,
              without paying anything and for as long as you
              like.

              Please pass on copies freely, together with the
              MIT licence notice, so that others may use the
              suite on the same terms.

              Press any key to continue...








)";

// From row 15 on the text starts in column 12 instead of 15. The prompt on row 24 does so too, so
// its 28 characters leave the cursor in column 40, not 43 as on the other pages.
const std::string kRegistrationPage = kSuiteTitleLine + R"(


              REGISTRATION:
              ~~~~~~~~~~~~

              Registration is voluntary and costs nothing: the
              sum to send is nothing at all. To let the
              developers know the suite is in use, write to:
                  KORVEDA developers
                  The project's issue tracker
                  Subject: Registration
                  (there is no postal address:
                  nothing need be posted or paid)
           Registered or not, every user of KORVEDA has:

           1. The whole suite, with nothing held back.
           2. The right to use, copy, change and pass it on under the
              MIT licence, without charge.
           3. The source code, to build, read and improve.
           4. No fee to pay, no reminder screens and no time limit.


           Press any key to continue...

)";

/// The bright cells as runs "row:first-last", left to right, top to bottom.
std::string BrightRuns(const Screen& screen) {
  // Works from the marks of each row, where '#' stands for a bright cell. A run never crosses a
  // row end, so bright text on two rows gives two runs, and a screen with no bright cell gives an
  // empty string.
  std::string out;
  for (int row = 1; row <= kScreenRows; ++row) {
    const std::string marks = screen.BrightMarks(row);
    // No step in the loop header: either the skip below or the scan over a run moves c on.
    // Stepping here as well would skip cells.
    for (std::size_t c = 0; c < marks.size();) {
      if (marks[c] != '#') {
        ++c;
        continue;
      }
      const std::size_t first = c;
      while (c < marks.size() && marks[c] == '#') ++c;
      if (!out.empty()) out += ' ';
      // first is a zero-based index and needs one added to become a column. c has stopped one past
      // the run, which already equals the one-based last column: marks at indexes 4 to 24 leave
      // first = 4 and c = 25, giving "1:5-25" for row 1.
      out += std::to_string(row) + ":" + std::to_string(first + 1) + "-" + std::to_string(c);
    }
  }
  return out;
}

std::string BrightRuns(Session& session) { return BrightRuns(session.platform().console.screen()); }

// An empty screen in the form of Session::Screen() and ShellRig::ScreenText(): every row is
// trimmed to nothing and keeps just its newline.
std::string BlankScreen() { return std::string(kScreenRows, '\n'); }

/// Stand-ins for the four applications: each notes its call, covers the
/// whole screen in bright text, leaves bright text on in a small window and
/// waits for one key, so the shell has everything to undo when it returns.
struct FakeApplications {
  // Lower-case names in the order of the calls, so a test can check both which application ran and
  // that no other did.
  std::vector<std::string> calls;

  // The returned function keeps a pointer to this object and writes to its calls, so the object
  // must stay alive and in place as long as the function may be called.
  SuiteApplications Get() {
    return [this](Platform& platform, const SuiteApp& app) {
      std::string name(app.name);
      // Plain letter arithmetic, right only for names made of the capitals A to Z: "BUDGET"
      // becomes "budget". A space, digit or small letter in a name would be turned into another
      // character.
      for (char& c : name) c = static_cast<char>(c - 'A' + 'a');
      calls.push_back(name);
      Console& console = platform.console;
      console.SetWindow(1, 1, 80, 25);
      console.BrightText();
      console.ClearWindow();
      for (int row = 1; row <= kScreenRows; ++row) {
        console.MoveCursor(1, row);
        // One short of the 80 columns, so that the cursor does not wrap at the end of a row while
        // the screen is being filled.
        console.WriteText(std::string(79, 'X'));
      }
      // Left in force on return, together with bright text. A shell that did not set its own
      // window and text style again would repaint inside these 21 by 3 cells, and the screen and
      // bright checks would fail.
      console.SetWindow(30, 10, 50, 12);
      // Takes one key from the script, so a test must supply it after the menu letter. When the
      // script is empty, InputEnded leaves through here and the shell never gets control back.
      console.ReadKeyStroke();
    };
  }
};

/// The shell on a console of its own, for runs with stand-in applications
/// and for calling its parts directly: the keys are a script, used up in turn.
struct ShellRig {
  // Members are built in the order they are declared, and later ones are given earlier ones: the
  // console takes keys and clock, files takes the path of dir, and platform takes console, printer
  // and files. Keep that order when adding or moving a member.
  testing::ScratchDir dir;
  ScriptKeys keys{std::string_view{}};
  FixedClock clock{{2026, 12, 22}};
  Console console{keys, clock};
  CapturePrinter printer;
  FileSystem files{dir.path()};
  Platform platform{console, printer, files};
  FakeApplications fakes;

  /// Runs the program on the keys; the exit code, or nothing when the keys ran out first.
  std::optional<int> Run(std::string_view script) {
    // Keys are added to what is left of the script. Each call starts the program from its
    // beginning, whereas a Session carries on from the wait where its last Run stopped.
    keys.Add(script);
    try {
      return RunSuite(platform, fakes.Get());
    } catch (const InputEnded&) {
      // Running out of keys is the normal way to stop the program at a prompt. The console keeps
      // what it showed at that moment, so the screen, cursor and bright cells can be checked
      // afterwards.
      return std::nullopt;
    }
  }

  // Gives the same form as Session::Screen(), with trailing blanks removed and a newline after
  // each of the 25 rows, so both can be compared with the same expected screens.
  std::string ScreenText() const {
    std::string out;
    for (int row = 1; row <= kScreenRows; ++row) {
      std::string line = console.screen().Line(row);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line + "\n";
    }
    return out;
  }
  std::string Bright() const { return BrightRuns(console.screen()); }
  int CursorColumn() const { return console.screen().cursor_column; }
  int CursorRow() const { return console.screen().cursor_row; }
};

TEST(SuiteShell, StartsWithTheTitleScreenAndWaitsAtTheMainMenu) {
  Session session;
  // An empty script runs the program up to its first wait. That wait counts although no key
  // answers it, hence the 1 expected from Waits() below.
  session.Run("");
  EXPECT_EQ(session.Screen(), kTitleAndMenu);
  EXPECT_EQ(BrightRuns(session), kTitleAndMenuBright);
  // Just after "MAIN MENU " in the menu area.
  EXPECT_EQ(session.CursorColumn(), 15);
  EXPECT_EQ(session.CursorRow(), 21);
  EXPECT_EQ(session.keys().Waits(), 1u);
  EXPECT_FALSE(session.ended());
}

TEST(SuiteShell, EachLetterInEitherCaseStartsItsApplicationAndTheWholeScreenIsRepainted) {
  const struct {
    const char* key;
    const char* application;
  } cases[] = {{"b", "budget"},   {"B", "budget"},   {"s", "schedule"}, {"S", "schedule"},
               {"r", "register"}, {"R", "register"}, {"d", "decision"}, {"D", "decision"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    ShellRig rig;
    // The key, then the one key the application waits for.
    EXPECT_FALSE(rig.Run(std::string(c.key) + "z").has_value());
    EXPECT_EQ(rig.fakes.calls, std::vector<std::string>{c.application});
    EXPECT_EQ(rig.ScreenText(), kTitleAndMenu);
    EXPECT_EQ(rig.Bright(), kTitleAndMenuBright);
    EXPECT_EQ(rig.CursorColumn(), 15);
    EXPECT_EQ(rig.CursorRow(), 21);
    // The menu letter, the application's key, and the wait back at the main menu that finds the
    // script empty.
    EXPECT_EQ(rig.keys.Waits(), 3u);
  }
}

TEST(SuiteShell, LeavingARealApplicationRepaintsTheTitleScreen) {
  // Its help page, Q)uit, no save, and the key after "Function completed".
  for (const char* key : {"d", "r"}) {
    SCOPED_TRACE(key);
    Session session;
    session.Run(key);
    // Shows that the real application has taken over the screen, so the match with the title
    // screen further down is a true return and not a screen that never changed.
    EXPECT_NE(session.Screen(), kTitleAndMenu);
    session.Run("xqnx");
    EXPECT_EQ(session.Screen(), kTitleAndMenu);
    EXPECT_EQ(BrightRuns(session), kTitleAndMenuBright);
    EXPECT_EQ(session.CursorColumn(), 15);
    EXPECT_EQ(session.CursorRow(), 21);
  }
}

// Two waits for one key mean that the key was used up by the menu and nothing else asked for input
// before the menu waited again. This also holds for "é" and the named keys, which count as one
// keystroke each.
TEST(SuiteShell, KeysThatAreNoMenuLetterOnlyRedraw) {
  for (const char* key : {"5", "<ret>", "<esc>", "<up>", "<f1>", "<bs>", "<tab>", " ", "x", "m", "é", ")"}) {
    SCOPED_TRACE(key);
    ShellRig rig;
    EXPECT_FALSE(rig.Run(key).has_value());
    EXPECT_TRUE(rig.fakes.calls.empty());
    EXPECT_EQ(rig.ScreenText(), kTitleAndMenu);
    EXPECT_EQ(rig.Bright(), kTitleAndMenuBright);
    EXPECT_EQ(rig.CursorColumn(), 15);
    EXPECT_EQ(rig.CursorRow(), 21);
    EXPECT_EQ(rig.keys.Waits(), 2u);
  }
}

TEST(SuiteShell, KeysThatAreNoMenuLetterLeaveTheRealProgramAtItsMainMenu) {
  Session session;
  for (const char* key : {"5", "<ret>", "<esc>", "<up>", "<f1>"}) {
    SCOPED_TRACE(key);
    session.Run(key);
    EXPECT_EQ(session.Screen(), kTitleAndMenu);
    EXPECT_EQ(BrightRuns(session), kTitleAndMenuBright);
    EXPECT_EQ(session.CursorColumn(), 15);
    EXPECT_EQ(session.CursorRow(), 21);
  }
  // One session serves all five keys: each answers the wait left open by the run before it, and
  // the sixth wait is still open.
  EXPECT_EQ(session.keys().Waits(), 6u);
  EXPECT_FALSE(session.ended());
}

TEST(SuiteShell, QuitShowsTheClosingMessageAndWaitsForAKey) {
  for (const char* key : {"q", "Q"}) {
    SCOPED_TRACE(key);
    Session session;
    session.Run(key);
    EXPECT_EQ(session.Screen(), kClosingMessage);
    // Session::Screen() drops trailing blanks, so the untrimmed line is checked as well: the two
    // cells after the 13 characters of the message, columns 18 and 19, must be blank.
    EXPECT_EQ(session.Line(24).substr(4, 15), "Press any key  ");
    EXPECT_EQ(BrightRuns(session), "1:5-25 25:58-75");
    EXPECT_EQ(session.CursorColumn(), 19);  // after "Press any key "
    EXPECT_EQ(session.CursorRow(), 24);
    EXPECT_FALSE(session.ended());
  }
}

TEST(SuiteShell, AnyKeyAfterQuitEndsWithABlankScreenAndExitCodeZero) {
  for (const char* key : {"x", "q", "<ret>", "<f1>", "<esc>"}) {
    SCOPED_TRACE(key);
    Session session;
    session.Run("q").Run(key);
    EXPECT_TRUE(session.ended());
    EXPECT_EQ(session.exit_code(), 0);
    EXPECT_EQ(session.Screen(), BlankScreen());
    EXPECT_EQ(BrightRuns(session), "");
    EXPECT_EQ(session.CursorColumn(), 1);
    EXPECT_EQ(session.CursorRow(), 1);
    // No key was asked for after the one that closed the message.
    EXPECT_EQ(session.keys().Waits(), 2u);
  }
}

// Calls the menu loop directly because a whole run ends with a blank screen, which hides this last
// repaint. The q asks to quit and the x closes the message; both must be used up.
TEST(SuiteShell, TheMenuLoopRedrawsTheTitleScreenOnceMoreBeforeItEnds) {
  ShellRig rig;
  rig.keys.Add("qx");
  bool quit_requested = false;
  SuiteMainMenu(rig.platform, rig.fakes.Get(), quit_requested);
  EXPECT_TRUE(quit_requested);
  EXPECT_EQ(rig.ScreenText(), kTitleAndMenu);
  EXPECT_EQ(rig.Bright(), kTitleAndMenuBright);
  EXPECT_EQ(rig.keys.Remaining(), 0u);
}

TEST(SuiteShell, OnlyQuitEndsTheMenuLoop) {
  ShellRig rig;
  rig.keys.Add("ambzx");
  bool quit_requested = false;
  EXPECT_THROW(SuiteMainMenu(rig.platform, rig.fakes.Get(), quit_requested), InputEnded);
  EXPECT_FALSE(quit_requested);
  EXPECT_EQ(rig.fakes.calls, std::vector<std::string>{"budget"});
  EXPECT_EQ(rig.keys.Waits(), 6u);
}

TEST(SuiteShell, AQuitAfterOtherChoicesStillEndsWithExitCodeZero) {
  ShellRig rig;
  EXPECT_EQ(rig.Run("5aaxbzacxq."), 0);
  EXPECT_EQ(rig.fakes.calls, std::vector<std::string>{"budget"});
  EXPECT_EQ(rig.ScreenText(), BlankScreen());
  EXPECT_EQ(rig.keys.Remaining(), 0u);
}

TEST(AboutMenu, OpensOverTheTitleScreenWithItsCursorAfterTheTitle) {
  for (const char* key : {"a", "A"}) {
    SCOPED_TRACE(key);
    Session session;
    session.Run(key);
    EXPECT_EQ(session.Screen(), kAboutMenu);
    EXPECT_EQ(BrightRuns(session), "1:5-25 21:5-14 25:58-75");
    EXPECT_EQ(session.CursorColumn(), 16);  // after "ABOUT MENU "
    EXPECT_EQ(session.CursorRow(), 21);
  }
}

TEST(AboutMenu, MenuAndEveryUnlistedKeyCloseItAtOnce) {
  // B and Q are suite menu letters: here they must neither start BUDGET nor quit.
  for (const char* key : {"m", "M", "x", "b", "q", "1", "<ret>", "<esc>", "<up>", "<f1>", "é"}) {
    SCOPED_TRACE(key);
    ShellRig rig;
    EXPECT_FALSE(rig.Run(std::string("a") + key).has_value());
    EXPECT_TRUE(rig.fakes.calls.empty());
    EXPECT_EQ(rig.ScreenText(), kTitleAndMenu);
    EXPECT_EQ(rig.Bright(), kTitleAndMenuBright);
    EXPECT_EQ(rig.CursorColumn(), 15);
    EXPECT_EQ(rig.CursorRow(), 21);
    // The a, the key that closes the menu, and the open wait at the main menu. A key handed on to
    // the main menu would show up as a call, another screen or another count.
    EXPECT_EQ(rig.keys.Waits(), 3u);
  }
}

// What one About page must look like while it waits, plus its function for calling it without the
// menus. The key must be a small letter, since the test derives the capital from it.
struct PageCase {
  const char* key;
  std::string screen;
  const char* bright;  // the old title on row 1 and the page title
  int cursor_column, cursor_row;
  void (*show)(Console&);
  // True when the page wipes everything below row 1 after its key, false when it returns with its
  // text still on the screen.
  bool clears_after;
};

// Copies the page texts when the program starts, so it must stay below them: constants in one
// source file are set up in the order they are written.
const PageCase kPages[] = {
    {"a", kApplicationsPage, "1:5-25 4:15-27", 43, 22, ShowApplicationsPage, false},
    {"c", kCopyrightPage, "1:5-25 4:15-24", 43, 16, ShowCopyrightPage, true},
    {"w", kWarrantyPage, "1:5-25 4:15-23", 43, 21, ShowWarrantyPage, true},
    {"s", kSharewarePage, "1:5-25 4:15-24", 43, 17, ShowSharewarePage, true},
    {"r", kRegistrationPage, "1:5-25 4:15-27", 40, 24, ShowRegistrationPage, true},
};

TEST(AboutPages, EachPageShowsOverTheLowerScreenAndOneKeyLeadsBackToTheSuiteMainMenu) {
  for (const PageCase& page : kPages) {
    for (const bool upper : {false, true}) {
      std::string key = page.key;
      if (upper) key[0] = static_cast<char>(key[0] - 'a' + 'A');
      SCOPED_TRACE(key);
      Session session;
      session.Run("a" + key);
      EXPECT_EQ(session.Screen(), page.screen);
      EXPECT_EQ(BrightRuns(session), page.bright);
      EXPECT_EQ(session.CursorColumn(), page.cursor_column);
      EXPECT_EQ(session.CursorRow(), page.cursor_row);
      // The main menu, the About menu and the page have each asked for one key, and the page's is
      // still open.
      EXPECT_EQ(session.keys().Waits(), 3u);

      session.Run("x");
      EXPECT_EQ(session.Screen(), kTitleAndMenu);
      EXPECT_EQ(BrightRuns(session), kTitleAndMenuBright);
      EXPECT_EQ(session.CursorColumn(), 15);
      EXPECT_EQ(session.CursorRow(), 21);
      EXPECT_EQ(session.keys().Waits(), 4u);

      // C is no choice at the suite main menu; at the About menu it would open a page.
      session.Run("c");
      EXPECT_EQ(session.Screen(), kTitleAndMenu);
    }
  }
}

// These keys carry no printable character, so a page that waited for one would ignore them and
// fall short of the fourth wait, the one at the main menu.
TEST(AboutPages, AKeyWithoutACharacterLeavesAPageToo) {
  for (const PageCase& page : kPages) {
    for (const char* key : {"<f1>", "<up>", "<ret>", "<esc>"}) {
      SCOPED_TRACE(std::string(page.key) + " left by " + key);
      ShellRig rig;
      EXPECT_FALSE(rig.Run(std::string("a") + page.key + key).has_value());
      EXPECT_EQ(rig.ScreenText(), kTitleAndMenu);
      EXPECT_EQ(rig.keys.Waits(), 4u);
    }
  }
}

// Calls each page function directly, since in a whole run the main menu repaints the screen at
// once and hides what the page left behind. Title and menu are drawn first so that there is
// something to clear.
TEST(AboutPages, TermsPagesClearTheLowerScreenAfterTheirKey) {
  for (const PageCase& page : kPages) {
    SCOPED_TRACE(page.key);
    ShellRig rig;
    ShowTitleScreen(rig.console);
    ShowSuiteMenu(rig.console);
    // The key must be in the script before the call, because the page waits inside the function
    // and would otherwise throw InputEnded.
    rig.keys.Add("x");
    page.show(rig.console);
    EXPECT_EQ(rig.keys.Waits(), 1u);
    if (page.clears_after) {
      // Row 1 survives with its bright title, and the other 24 rows are empty, so the page's own
      // heading on row 4 must be gone too.
      EXPECT_EQ(rig.ScreenText(), std::string("    KORVEDA   version 1.1\n") + std::string(kScreenRows - 1, '\n'));
      EXPECT_EQ(rig.Bright(), "1:5-25");
    } else {
      EXPECT_EQ(rig.ScreenText(), page.screen);
    }
    // Holds for both kinds of page: the bright style used for the heading must not leak into what
    // the caller writes next.
    EXPECT_FALSE(rig.console.IsBright());
  }
}

}  // namespace
}  // namespace korveda
