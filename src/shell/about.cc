/*
 * Draws the suite's information pages and the menu that picks among them. A choice runs a page
 * function, which clears the lower screen, writes in a smaller window and returns once a key is
 * pressed. The pages share one Console, whose current window carries over from call to call, so
 * each starts with BeginPage. The applications page leaves its text standing; the other four clear
 * the lower screen on leaving.
 */
#include "shell/about.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "shell/shell_windows.h"

namespace korveda {

namespace {

// 80 columns by 23 lines; it encloses the two windows below, so clearing it wipes whatever either
// of them holds.
constexpr Area kLowerScreen{1, 3, 80, 25};
/// 51 columns by 19 lines.
constexpr Area kPageArea{15, 4, 65, 22};
/// 59 columns by 11 lines, below the registration page's address.
constexpr Area kBenefitsWindow{12, 15, 70, 25};

using Lines = std::initializer_list<std::string_view>;

// Title, underline and one empty line, in the PageArea of a cleared lower screen.
void BeginPage(Console& console, std::string_view title, std::string_view underline) {
  // ClearWindow acts on the current window, so the lower screen comes first and the page area is
  // selected only after the wipe.
  console.SetWindow(kLowerScreen);
  console.ClearWindow();
  console.SetWindow(kPageArea);
  console.BrightText();
  console.WriteLine(title);
  console.NormalText();
  console.WriteLine(underline);
  console.WriteLine();
}

// One paragraph as continuous text: every line but the last is filled with
// blanks to the window's edge, so the console's wrap starts the next one.
// The last line must stay short of the edge, or the wrap and the line end
// would leave an empty line between them.
void WriteParagraph(Console& console, Lines lines) {
  // Lines still to write, the current one included; an empty list writes just the line end.
  std::size_t left = lines.size();
  for (std::string_view line : lines) {
    console.WriteText(line);
    if (--left > 0) {
      // Counted in characters, not bytes, since a UTF-8 character may take several. A line of 49
      // in the 51-column page area gets 2 blanks; one that fills or exceeds the width gets none,
      // and the signed type keeps the difference from wrapping round.
      const int blanks = console.WindowWidth() - static_cast<int>(utf8::CharCount(line));
      if (blanks > 0) console.WriteText(std::string(static_cast<std::size_t>(blanks), ' '));
    }
  }
  console.WriteLine();
}

void EmptyLines(Console& console, int count) {
  for (int i = 0; i < count; ++i) console.WriteLine();
}

void AwaitKey(Console& console) {
  // No line end follows, so the prompt can stand on a window's last line. Which key is pressed
  // makes no difference.
  console.WriteText("Press any key to continue...");
  console.ReadKeyStroke();
}

void EndTermsPage(Console& console) {
  // Widened first because the registration page ends in its own window, and clearing that alone
  // would leave the address above it on screen. The lower screen stays current afterwards.
  console.SetWindow(kLowerScreen);
  console.ClearWindow();
}

}  // namespace

// Built on the first call and kept until the program ends, so the reference returned stays valid.
// The page functions serve as actions directly, as each takes the Console.
const MenuTable<Console>& AboutMenuTable() {
  // M)enu and every other key close the menu at once.
  static const MenuTable<Console> menu{
      "ABOUT MENU",
      {"A)pplications     C)opyright", "S)hareware        W)arranty", "R)egistration     M)enu"},
      {{'A', ShowApplicationsPage},
       {'C', ShowCopyrightPage},
       {'S', ShowSharewarePage},
       {'W', ShowWarrantyPage},
       {'R', ShowRegistrationPage},
       {'M', [](Console&) {}}}};
  return menu;
}

// The console goes in twice: to draw the menu and as the object the chosen action receives.
void AboutMenu(Console& console) { RunMenu(console, kSuiteMenuArea, AboutMenuTable(), console); }

void ShowApplicationsPage(Console& console) {
  BeginPage(console, "APPLICATIONS:", "~~~~~~~~~~~~ ");
  // These 51 characters fill the page area's width exactly, so the wrap and the line end together
  // leave an empty line below. With it the text takes 18 of the 19 lines and the key prompt lands
  // on the last, which leaves no room for another line.
  console.WriteLine("This program comprises the following applications:-");
  console.WriteLine("    BUDGET   - a cost application");
  console.WriteLine("               for budgetary control");
  console.WriteLine();
  console.WriteLine("    SCHEDULE - a programming application");
  console.WriteLine("               for barcharts and schedules");
  console.WriteLine();
  console.WriteLine("    REGISTER - a drawing office application");
  console.WriteLine("               for listing a project's drawings");
  console.WriteLine();
  console.WriteLine("    DECISION - a decision making application");
  console.WriteLine("               for recording actions and tasks");
  EmptyLines(console, 2);
  AwaitKey(console);
}

void ShowCopyrightPage(Console& console) {
  BeginPage(console, "COPYRIGHT:", "~~~~~~~~~ ");
  WriteParagraph(console, {
                              "Copyright (c) 2026 KORVEDA developers. KORVEDA is",
                              "free software under the MIT licence. Registered or",
                              "not, every copy may be used, copied, modified,",
                              "merged, published, distributed, sublicensed and",
                              "sold without charge, provided that the copyright",
                              "notice and the licence's permission notice go with",
                              "all copies or substantial portions of it.",
                          });
  EmptyLines(console, 2);
  AwaitKey(console);
  EndTermsPage(console);
}

void ShowWarrantyPage(Console& console) {
  BeginPage(console, "WARRANTY:", "~~~~~~~~ ");
  WriteParagraph(console, {
                              "KORVEDA is provided \"as is\", without warranty of",
                              "any kind. It is your own responsibility to decide",
                              "whether it is fit for your purpose and to check",
                              "the results it gives.",
                          });
  EmptyLines(console, 1);
  WriteParagraph(console, {
                              "In no event shall the authors or copyright holders",
                              "be liable for any claim, damages or other",
                              "liability arising from the suite or its use.",
                          });
  EmptyLines(console, 1);
  WriteParagraph(console, {
                              "Unregistered copies carry no warranty either:",
                              "registration is voluntary and changes nothing in",
                              "these terms.",
                          });
  EmptyLines(console, 2);
  AwaitKey(console);
  EndTermsPage(console);
}

void ShowSharewarePage(Console& console) {
  BeginPage(console, "SHAREWARE:", "~~~~~~~~~ ");
  WriteParagraph(console, {
                              "KORVEDA is not shareware that asks to be paid for",
                              "after a trial: it is free software. You may try",
                              "it, keep it, change it and share it with others,",
                              "without paying anything and for as long as you",
                              "like.",
                          });
  EmptyLines(console, 1);
  WriteParagraph(console, {
                              "Please pass on copies freely, together with the",
                              "MIT licence notice, so that others may use the",
                              "suite on the same terms.",
                          });
  EmptyLines(console, 1);
  AwaitKey(console);
  EndTermsPage(console);
}

void ShowRegistrationPage(Console& console) {
  BeginPage(console, "REGISTRATION:", "~~~~~~~~~~~~ ");
  WriteParagraph(console, {
                              "Registration is voluntary and costs nothing: the",
                              "sum to send is nothing at all. To let the",
                              "developers know the suite is in use, write to:",
                          });
  // Name and address: no person, and nothing that needs a stamp.
  console.WriteLine("    KORVEDA developers");
  console.WriteLine("    The project's issue tracker");
  console.WriteLine("    Subject: Registration");
  console.WriteLine("    (there is no postal address:");
  console.WriteLine("    nothing need be posted or paid)");

  // The 3 heading, 3 paragraph and 5 address lines end on screen row 14, and this window starts on
  // row 15. It is wider than the page area because its longest line has 58 characters. Its text
  // and 2 empty lines take 9 of the 11 lines, and the prompt the tenth.
  console.SetWindow(kBenefitsWindow);
  console.WriteLine("Registered or not, every user of KORVEDA has:");
  console.WriteLine();
  console.WriteLine("1. The whole suite, with nothing held back.");
  console.WriteLine("2. The right to use, copy, change and pass it on under the");
  console.WriteLine("   MIT licence, without charge.");
  console.WriteLine("3. The source code, to build, read and improve.");
  console.WriteLine("4. No fee to pay, no reminder screens and no time limit.");
  EmptyLines(console, 2);
  AwaitKey(console);
  EndTermsPage(console);
}

}  // namespace korveda
