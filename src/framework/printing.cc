// The print menu's screens: "Printing data... " and, when the job could not
// be printed, "Printer not ready" with the reason. What goes on paper is the
// print-out's.
#include <algorithm>
#include <vector>

#include "base/utf8.h"
#include "framework/application.h"

namespace korveda {

namespace {

// The reason on at most `count` lines of `width` characters, broken between
// words; a reason longer than that ends at a word with "...".
std::vector<std::string> ReasonLines(std::string_view reason, std::size_t width, std::size_t count) {
  auto trim = [](std::string_view& text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  };
  // The longest start of `text` that fits `room` characters and ends before a blank, or the
  // first `room` characters of a word longer than that.
  auto fitting = [](std::string_view text, std::size_t room) {
    const std::string next = utf8::Take(text, room + 1);
    if (utf8::CharCount(next) <= room) return next;
    const std::size_t blank = next.rfind(' ');
    if (blank == std::string::npos || blank == 0) return utf8::Take(text, room);
    std::string_view line(next.data(), blank);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    return std::string(line);
  };
  std::vector<std::string> lines;
  std::string_view rest = reason;
  trim(rest);
  while (!rest.empty() && lines.size() < count) {
    if (lines.size() + 1 == count && utf8::CharCount(rest) > width) {
      lines.push_back(fitting(rest, width - 3) + "...");
      break;
    }
    const std::string line = fitting(rest, width);
    lines.push_back(line);
    rest.remove_prefix(line.size());
    trim(rest);
  }
  return lines;
}

}  // namespace

Menu PrintMenu(const AppProfile& profile) {
  Menu menu{"PRINT MENU", profile.print_menu_lines, {FirstPageChoice()}};
  for (const PrintKey& key : profile.print_keys)
    menu.choices.push_back({key.key, [choice = key.choice](Application& a) { a.Print(choice); }});
  // Every key but M ends the page, also one that prints no table.
  menu.otherwise = [](Application& a) { a.Print(PrintChoice::ClosingLinesOnly); };
  return menu;
}

void Application::PrintFromMenu() { RunMenu(print_menu_); }

void Application::Print(PrintChoice choice) {
  if (choice != PrintChoice::ClosingLinesOnly) {
    SetWindow(kMenuArea);
    console().ClearWindow();
    console().WriteText("Printing data... ");
  }
  // Printing pads the printed rows in the table, as showing them does.
  PadPrinted(table_, choice, view_);
  const PrintOut out = MakePrintOut(table_, choice, view_);
  // A slow spooler must not leave the user without a sign of work.
  const PrintOutcome outcome = SendPrintOut(platform_.printer, out, table_, [this] { console().Present(); });
  if (outcome.printed) return;
  SetWindow(kMenuArea);
  console().ClearWindow();
  console().WriteText("Printer not ready");
  const std::size_t width = static_cast<std::size_t>(console().WindowWidth());
  const std::vector<std::string> lines = ReasonLines(outcome.reason, width, 2);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    console().MoveCursor(1, static_cast<int>(i) + 2);
    console().WriteText(lines[i]);
  }
  // Keys typed while the spooler was waited for were meant for the menus
  // after a print; the first would take the message away unread.
  console().DropPendingKeys();
  const int pause_row = kMenuArea.top + 1 + static_cast<int>(std::max<std::size_t>(lines.size(), 1));
  SetWindow({kMenuArea.left, pause_row, kMenuArea.right, kMenuArea.bottom});
  PressAnyKey();
}

}  // namespace korveda
