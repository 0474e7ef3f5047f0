#include "terminal/terminal_caps.h"

#include <algorithm>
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
int Number(const char* name);
std::vector<std::string> StringNames();
const char* Expand(const char* format, int first, int second);

}  // namespace

std::string WithoutPadding(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // At a complete mark, i moves to its '>' and the loop's own step passes it: "ab$<5>c" gives
  // "abc". A "$<" that is never closed is kept as ordinary text.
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

std::string ExpandCap(const std::string& format, int first, int second) {
  // An absent capability stays empty, so callers can test the result the same way as the format.
  if (format.empty()) return {};
  const char* text = Expand(format.c_str(), first, second);
  // Copied at once, because the next expansion may overwrite the storage that tiparm's result
  // points to.
  return text ? std::string(text) : std::string();
}

// Looks for each kind anywhere in the name, so "xterm-ghostty" gives "xterm-256color" and
// "tmux-direct" gives "screen". The dash in "st-" keeps a bare "st" inside some other name from
// matching.
std::string StandInType(const std::string& type) {
  for (const char* kind : {"xterm", "kitty", "alacritty", "foot", "st-", "putty", "ghostty", "wezterm"})
    if (type.find(kind) != std::string::npos) return "xterm-256color";
  for (const char* kind : {"screen", "tmux"})
    if (type.find(kind) != std::string::npos) return "screen";
  return {};
}

TerminalCaps BuiltInCaps(const std::string& type) {
  TerminalCaps caps;
  const bool xterm = type == "xterm-256color";
  // The empty result is recognised by its missing cursor_address, so each type built below has to
  // set that string.
  if (!xterm && type != "screen") return caps;
  caps.clear_screen = xterm ? "\x1b[H\x1b[2J" : "\x1b[H\x1b[J";
  caps.clear_to_line_end = "\x1b[K";
  caps.carriage_return = "\r";
  caps.cursor_down = "\n";
  caps.cursor_up = xterm ? "\x1b[A" : "\x1bM";
  caps.cursor_right = "\x1b[C";
  caps.cursor_left = "\b";
  caps.cursor_home = "\x1b[H";
  caps.bold = "\x1b[1m";
  caps.attributes_off = xterm ? "\x1b(B\x1b[m" : "\x1b[m\x0f";
  caps.enter_full_screen = "\x1b[?1049h";
  caps.leave_full_screen = "\x1b[?1049l";
  caps.cursor_normal = xterm ? "\x1b[?12l\x1b[?25h" : "\x1b[34h\x1b[?25h";
  caps.cursor_invisible = "\x1b[?25l";
  caps.keypad_on = "\x1b[?1h\x1b=";
  caps.keypad_off = "\x1b[?1l\x1b>";
  // For "screen" these fields stay empty, which readers take as the terminal having no such
  // string.
  if (xterm) {
    caps.margins_on = "\x1b[?7h";
    caps.margins_off = "\x1b[?7l";
    caps.erase_chars = "\x1b[%p1%dX";
    caps.paste_on = "\x1b[?2004h";
    caps.paste_off = "\x1b[?2004l";
    caps.paste_start = "\x1b[200~";
    caps.paste_end = "\x1b[201~";
  }
  caps.scroll_forward = "\n";
  caps.scroll_reverse = "\x1bM";
  // %i adds one to both parameters, as the terminal counts from 1: row 4, column 9 expands to ESC
  // [ 5 ; 10 H.
  caps.cursor_address = "\x1b[%i%p1%d;%p2%dH";
  caps.column_address = "\x1b[%i%p1%dG";
  caps.row_address = "\x1b[%i%p1%dd";
  caps.right_by = "\x1b[%p1%dC";
  caps.left_by = "\x1b[%p1%dD";
  caps.down_by = "\x1b[%p1%dB";
  caps.up_by = "\x1b[%p1%dA";
  caps.insert_chars = "\x1b[%p1%d@";
  // Terminal falls back on this size when the tty reports none.
  caps.lines = 24;
  caps.columns = 80;
  caps.auto_margins = true;
  caps.late_wrap = true;
  // The arrows are in their ESC O form, which the terminal sends once keypad_on has switched it to
  // application mode.
  caps.keys = {{"kcuu1", "\x1bOA"},  {"kcud1", "\x1bOB"},  {"kcuf1", "\x1bOC"}, {"kcub1", "\x1bOD"},
               {"kich1", "\x1b[2~"}, {"kdch1", "\x1b[3~"}, {"kpp", "\x1b[5~"},  {"knp", "\x1b[6~"},
               {"kcbt", "\x1b[Z"},   {"kbs", "\x7f"},      {"kf1", "\x1bOP"},   {"kf2", "\x1bOQ"},
               {"kf3", "\x1bOR"},    {"kf4", "\x1bOS"},    {"kf5", "\x1b[15~"}, {"kf6", "\x1b[17~"},
               {"kf7", "\x1b[18~"},  {"kf8", "\x1b[19~"},  {"kf9", "\x1b[20~"}, {"kf10", "\x1b[21~"},
               {"kf11", "\x1b[23~"}, {"kf12", "\x1b[24~"}};
  // Home, End and the mouse prefix are where the two types' key strings differ; "kent" is given
  // for xterm only.
  if (xterm) {
    for (auto [name, bytes] : std::initializer_list<std::pair<const char*, const char*>>{
             {"khome", "\x1bOH"}, {"kend", "\x1bOF"}, {"kent", "\x1bOM"}, {"kmous", "\x1b[<"}})
      caps.keys.emplace_back(name, bytes);
  } else {
    for (auto [name, bytes] : std::initializer_list<std::pair<const char*, const char*>>{
             {"khome", "\x1b[1~"}, {"kend", "\x1b[4~"}, {"kmous", "\x1b[M"}})
      caps.keys.emplace_back(name, bytes);
  }
  return caps;
}

TerminalCaps LoadTerminalCaps(const char* type, int fd) {
  if (type == nullptr || *type == '\0')
    throw std::runtime_error("TERM is not set; run with TERM=xterm-256color or your terminal's type");
  std::string stand_in;
  if (!SetUp(type, fd)) {
    stand_in = StandInType(type);
    if (stand_in.empty() || !SetUp(stand_in.c_str(), fd)) {
      TerminalCaps own = BuiltInCaps(stand_in);
      if (own.cursor_address.empty())
        throw std::runtime_error(std::string("no terminfo entry for TERM=") + type +
                                 "; install ncurses-term or run with TERM=xterm-256color");
      own.stand_in = stand_in;
      own.built_in = true;
      return own;
    }
  }
  TerminalCaps caps;
  // Still empty when TERM's own entry was found, and then Terminal::Note has nothing to report.
  caps.stand_in = stand_in;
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
  caps.scroll_forward = Cap("ind");
  caps.scroll_reverse = Cap("ri");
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
  // tigetnum answers with a negative number for a missing capability; the fields promise 0 for
  // that.
  caps.lines = std::max(Number("lines"), 0);
  caps.columns = std::max(Number("cols"), 0);
  caps.paste_on = Cap("BE");
  caps.paste_off = Cap("BD");
  caps.paste_start = Cap("PS");
  caps.paste_end = Cap("PE");
  std::vector<std::string> key_names;
  // Collects the standard names that begin with 'k'. The extended ones are not in curses' table,
  // so they are added by hand below.
  for (const std::string& name : StringNames())
    if (name.size() >= 2 && name[0] == 'k') key_names.push_back(name);
  // The extended names of modified keys: kLFT is shift-left, kLFT5 ctrl-left.
  for (const char* base : {"kUP", "kDN", "kLFT", "kRIT", "kHOM", "kEND", "kNXT", "kPRV", "kDC", "kIC"}) {
    key_names.emplace_back(base);
    // The bare name already stands for shift, modifier 2, so the suffixes start at 3: "kUP" is
    // followed by "kUP3" to "kUP7".
    for (int modifier = 3; modifier <= 7; ++modifier) key_names.push_back(base + std::to_string(modifier));
  }
  // The extended names of the keypad's operator, point and zero keys.
  for (const char* keypad : {"kpADD", "kpSUB", "kpMUL", "kpDIV", "kpDOT", "kpCMA", "kpZRO"})
    key_names.emplace_back(keypad);
  for (const std::string& name : key_names) {
    std::string bytes = Cap(name.c_str());
    // Keys the entry does not describe are left out, so no key is listed with an empty byte
    // string.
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
  // With an error pointer given, setupterm returns on failure; with a null one it would print a
  // message and exit the program.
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

// tigetflag gives 0 for an absent flag and -1 for a name that is not a boolean, and both count as
// false.
bool Flag(const char* name) { return tigetflag(name) > 0; }

int Number(const char* name) { return tigetnum(name); }

std::vector<std::string> StringNames() {
  std::vector<std::string> names;
  // strnames is curses' own table of string capability names, ended by a null pointer.
  for (int i = 0; strnames[i] != nullptr; ++i) names.emplace_back(strnames[i]);
  return names;
}

// Both parameters are always passed; a format that uses only %p1 ignores the second.
const char* Expand(const char* format, int first, int second) { return tiparm(format, first, second); }

}  // namespace
}  // namespace korveda
