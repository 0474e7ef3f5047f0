#include "console/terminal_caps.h"

#include <stdexcept>

namespace korveda {

namespace {

// The calls into terminfo, defined at the end of the file: its header
// defines every capability's long name as a macro, which would rename the
// fields filled here.
bool SetUp(const char* type, int fd);
void Release();
std::string Cap(const char* name);
bool Flag(const char* name);
std::vector<std::string> StringNames();
const char* Expand(const char* format, int first, int second);

}  // namespace

// Cuts from "$<" through the next ">", so "ab$<5>c" gives "abc": i moves from 2 to the ">" at 5
// and the loop steps past it. A "$<" that is never closed stays as text.
std::string WithoutPadding(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
      const std::size_t end = text.find('>', i + 2);
      if (end != std::string::npos) {
        i = end;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// An absent capability expands to nothing. The result is copied at once because the next expansion
// reuses terminfo's buffer. Parameters count from 0 where the format has %i: the built-in
// cursor_address with 4 and 9 gives ESC [5;10H.
std::string ExpandCap(const std::string& format, int first, int second) {
  if (format.empty()) return {};
  const char* text = Expand(format.c_str(), first, second);
  return text ? std::string(text) : std::string();
}

TerminalCaps LoadTerminalCaps(const char* type, int fd) {
  if (!SetUp(type, fd)) {
    throw std::runtime_error(std::string("cannot use the terminal type \"") + (type ? type : "") + "\"");
  }
  TerminalCaps caps;
  caps.clear_screen = Cap("clear");
  caps.clear_to_line_end = Cap("el");
  caps.carriage_return = Cap("cr");
  caps.cursor_down = Cap("cud1");
  caps.cursor_up = Cap("cuu1");
  caps.cursor_right = Cap("cuf1");
  caps.cursor_left = Cap("cub1");
  caps.cursor_home = Cap("home");
  caps.bold = Cap("bold");
  caps.attributes_off = Cap("sgr0");
  caps.enter_full_screen = Cap("smcup");
  caps.leave_full_screen = Cap("rmcup");
  caps.cursor_normal = Cap("cnorm");
  caps.cursor_invisible = Cap("civis");
  caps.keypad_on = Cap("smkx");
  caps.keypad_off = Cap("rmkx");
  caps.margins_on = Cap("smam");
  caps.margins_off = Cap("rmam");
  caps.insert_char = Cap("ich1");
  caps.cursor_address = Cap("cup");
  caps.column_address = Cap("hpa");
  caps.row_address = Cap("vpa");
  caps.right_by = Cap("cuf");
  caps.left_by = Cap("cub");
  caps.down_by = Cap("cud");
  caps.up_by = Cap("cuu");
  caps.erase_chars = Cap("ech");
  caps.insert_chars = Cap("ich");
  caps.auto_margins = Flag("am");
  caps.late_wrap = Flag("xenl");
  caps.paste_on = Cap("BE");
  caps.paste_off = Cap("BD");
  caps.paste_start = Cap("PS");
  caps.paste_end = Cap("PE");
  std::vector<std::string> key_names;
  for (const std::string& name : StringNames())
    if (name.size() >= 2 && name[0] == 'k') key_names.push_back(name);
  // The extended names of modified keys: kLFT is shift-left, kLFT5 ctrl-left.
  for (const char* base : {"kUP", "kDN", "kLFT", "kRIT", "kHOM", "kEND", "kNXT", "kPRV", "kDC", "kIC"}) {
    key_names.emplace_back(base);
    for (int modifier = 3; modifier <= 7; ++modifier) key_names.push_back(base + std::to_string(modifier));
  }
  // The extended names of the keypad's operator, point and zero keys.
  for (const char* keypad : {"kpADD", "kpSUB", "kpMUL", "kpDIV", "kpDOT", "kpCMA", "kpZRO"})
    key_names.emplace_back(keypad);
  for (const std::string& name : key_names) {
    std::string bytes = Cap(name.c_str());
    if (!bytes.empty()) caps.keys.emplace_back(name, std::move(bytes));
  }
  // The strings are copies: the description itself is not kept.
  Release();
  return caps;
}

}  // namespace korveda

#include <term.h>

namespace korveda {
namespace {

bool SetUp(const char* type, int fd) {
  int error = 0;
  return setupterm(type, fd, &error) == 0;
}

void Release() {
  if (cur_term != nullptr) del_curterm(cur_term);
}

// An absent capability reads as null, a cancelled one as (char*)-1.
std::string Cap(const char* name) {
  const char* text = tigetstr(name);
  if (text == nullptr || text == reinterpret_cast<const char*>(-1)) return {};
  return WithoutPadding(text);
}

// tigetflag gives 0 for an absent flag and -1 for a name that is no flag; both read as false.
bool Flag(const char* name) { return tigetflag(name) > 0; }

std::vector<std::string> StringNames() {
  std::vector<std::string> names;
  for (int i = 0; strnames[i] != nullptr; ++i) names.emplace_back(strnames[i]);
  return names;
}

const char* Expand(const char* format, int first, int second) { return tiparm(format, first, second); }

}  // namespace
}  // namespace korveda
