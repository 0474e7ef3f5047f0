/*
 * Builds the key scripts the benchmark plays and the files those scripts load. BenchApps describes
 * the applications, and the step builders turn that description into one continuous session, so a
 * step starts on the screen the step before it left. WriteDataFiles must have run on the program's
 * directory before a script that loads SPAR or FULL is played. A step with a label is a measured
 * action; one without only moves the session along. The Peer functions do the same for the sc
 * spreadsheet, with raw bytes in place of key names.
 */
#include "bench/scenarios.h"

#include <fstream>

#include "apps/suite_apps.h"
#include "base/utf8.h"
#include "table/data_file.h"
#include "table/dataset.h"

namespace korveda::bench {

namespace {

// Plain ASCII words, so in FullText the byte count from size() is also the character count.
const char* const kWords[] = {"pump",   "valve", "survey", "drawing", "site",  "frame", "cable",  "roof",
                              "steel",  "brick", "panel",  "report",  "check", "order", "review", "plan",
                              "gutter", "door",  "stair",  "lintel",  "duct",  "slab",  "fence",  "gate"};
constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];

// A text of exactly `width` characters that differs from row to row.
std::string FullText(int row, std::size_t field, int width) {
  // The row number leads, so rows differ even where the words repeat. Row 1, field 0, width 10
  // takes words 5 and 6, grows to "1 frame cable" and is cut to "1 frame ca".
  std::string text = std::to_string(row);
  for (std::size_t i = 0; static_cast<int>(text.size()) < width; ++i) {
    text += ' ';
    text += kWords[(static_cast<std::size_t>(row) * 5 + field * 3 + i) % kWordCount];
  }
  return utf8::Take(text, static_cast<std::size_t>(width));
}

// A short text, as a table that was just started holds.
std::string ShortText(int row, std::size_t field, int width) {
  // Row and field are simply added, so row 1 field 1 and row 2 field 0 both hold "survey". The
  // text is cut to the width but not filled up to it.
  return utf8::Take(kWords[(static_cast<std::size_t>(row) + field) % kWordCount], static_cast<std::size_t>(width));
}

std::string DataFile(const AppProfile& profile, bool full) {
  DataSet data;
  data.file_ref = full ? kFullRef : kSparseRef;
  data.description = full ? "Every slot in use" : "A few rows";
  data.update_date = {2026, 12, 1};
  data.row_count = full ? profile.capacity : 4;
  // Rows are numbered from 1, so slot 0 stays a placeholder and the vector needs capacity + 1
  // entries. The sparse table fills rows 1 to 4 and leaves the rest as placeholders.
  data.rows.assign(static_cast<std::size_t>(profile.capacity) + 1, PlaceholderRow(profile));
  for (int r = 1; r <= data.row_count; ++r) {
    Row& row = data.rows[static_cast<std::size_t>(r)];
    for (std::size_t f = 0; f < row.text.size(); ++f) {
      const int width = profile.text_widths[f];
      row.text[f] = full ? FullText(r, f, width) : ShortText(r, f, width);
    }
    for (std::size_t a = 0; a < row.amount.size(); ++a) {
      // The remainder keeps full amounts below 99999 and scattered: row 1 gives 7919 in the first
      // amount and 12649 in the second. Sparse amounts are round, such as 3000 for row 2, second
      // amount.
      row.amount[a] = full ? static_cast<double>((r * 7919 + static_cast<int>(a) * 104729) % 99999)
                           : 1000.0 * static_cast<double>(r + static_cast<int>(a));
    }
    // A bar of eight cells that starts further right on every row.
    const int start = (r * 3) % 30;
    // Row 1 fills columns 3 to 10 of a full table, and row 10 starts at column 0 again. Looping
    // over the grid itself cuts off a bar that would run past its end.
    for (std::size_t c = 0; c < row.grid.size(); ++c) {
      const int column = static_cast<int>(c);
      if (column >= start && column < start + (full ? 8 : 3)) row.grid[c] = full ? "XX" : "X ";
    }
  }
  data.key_texts.assign(static_cast<std::size_t>(profile.key_texts.count), std::string(profile.key_texts.placeholder));
  for (std::size_t i = 0; i < data.key_texts.size(); ++i) {
    data.key_texts[i] = utf8::PadTo(
        full ? FullText(static_cast<int>(i) + 1, 9, profile.key_texts.width) : "XX stage " + std::to_string(i),
        static_cast<std::size_t>(profile.key_texts.width));
  }
  return WriteDataFile(profile, data);
}

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// For SPAR this is "FLSPAR<ret> n": the file menu, its load entry, the reference, Enter, then a
// space and an n.
std::string Load(const std::string& ref) { return "FL" + ref + "<ret> n"; }

std::string Label(const AppBench& app, const std::string& action) { return app.name + ": " + action; }

std::string MenuName(const AppBench& app, char letter) {
  switch (letter) {
    case 'F':
      return "F)ile";
    case 'D':
      return "D)isplay";
    case 'U':
      return "U)pdate";
    case 'S':
      return "S)ort";
    case 'P':
      return "P)rint";
    default:
      return app.name + " " + std::string(1, letter);
  }
}

// BUDGET prints its totals on any print-menu key but M)enu: only M leaves that menu without printing.
std::string LeaveKey(const AppBench& app, char menu) {
  return menu == 'P' && app.name == "BUDGET" ? "M" : kUnlistedKey;
}

// Expects the suite menu on the screen. Without labels the same two keys are sent but not
// reported, so a later pass does not repeat the measurement.
void Enter(const AppBench& app, std::vector<Step>& steps, bool label) {
  steps.push_back({label ? Label(app, "help page, from the suite menu") : "", std::string(1, app.letter)});
  steps.push_back({label ? Label(app, "first page after the help page") : "", " "});
}

// After the Q, an n is sent up to four times until the suite menu is back, so the next Enter finds
// the menu it expects.
void Leave(std::vector<Step>& steps) { steps.push_back({"", "Q", Until::SuiteMenu, "n"}); }

void End(std::vector<Step>& steps) { steps.push_back({"", "Q "}); }

}  // namespace

std::vector<AppBench> BenchApps() {
  // Name, key and profile come from the suite's table of applications.
  const auto from = [](char key, AppBench bench) {
    // The empty name, zero letter and null profile in the list below are overwritten here; only
    // the menus, the field keys and the page moves are given by hand. The profile is pointed to,
    // not owned.
    const SuiteApp& app = SuiteAppFor(key);
    bench.name = std::string(app.name);
    bench.letter = app.key;
    bench.profile = &app.profile();
    return bench;
  };
  return {
      from('D', {"", 0, nullptr, "FDUSP", "UT7<ret>"}),
      from('B', {"", 0, nullptr, "FDUSP", "UHG7<ret>"}),
      from('S', {"",
                 0,
                 nullptr,
                 "FDUP",
                 "UHD7<ret>",
                 {{"D)isplay R)ight (grid columns S to 9)", "DR"}, {"D)isplay L)eft (grid columns A to R)", "DL"}}}),
      from('R', {"", 0, nullptr, "FDUSP", "UDD7<ret>"}),
  };
}

void WriteDataFiles(const std::string& directory, const std::vector<AppBench>& apps) {
  for (const AppBench& app : apps) {
    const std::string ext(app.profile->data_extension);
    // Both files of an application have fixed names, so only the extension keeps one application's
    // data apart from another's in the shared directory.
    Put(directory + "/" + kSparseRef + ext, DataFile(*app.profile, false));
    Put(directory + "/" + kFullRef + ext, DataFile(*app.profile, true));
  }
}

std::vector<Step> MeasuredSteps(const std::vector<AppBench>& apps) {
  std::vector<Step> steps;
  for (const AppBench& app : apps) {
    Enter(app, steps, true);
    steps.push_back({Label(app, "load of a sparse table"), Load(kSparseRef)});
    // Down, up, up, down: the moves cancel out, so the actions that follow start on the page the
    // load showed.
    steps.push_back({Label(app, "D)isplay D)own"), "DD", Until::Nothing});
    steps.push_back({Label(app, "D)isplay U)p"), "DU", Until::Nothing});
    steps.push_back({Label(app, "D)isplay U)p across the wrap"), "DU", Until::Nothing});
    steps.push_back({Label(app, "D)isplay D)own across the wrap"), "DD", Until::Nothing});
    for (const auto& [label, keys] : app.page_moves) steps.push_back({Label(app, label), keys, Until::Nothing});
    steps.push_back({Label(app, "main menu, unlisted key"), kUnlistedKey, Until::Nothing});
    for (const char menu : app.menus) {
      // The label names the key really used, so BUDGET's print menu reads "left with M" while the
      // others read "an unlisted key".
      const std::string leave = LeaveKey(app, menu);
      steps.push_back({Label(app, MenuName(app, menu) + " opened, left with " +
                                      (leave == kUnlistedKey ? std::string("an unlisted key") : leave)),
                       std::string(1, menu) + leave, Until::AppMainMenu, kUnlistedKey});
    }
    // The prompt is opened in an unlabelled step so that the next one measures nothing but the
    // echo of the typed characters. Enter is kept apart for the same reason.
    steps.push_back({"", app.field_open});
    steps.push_back({Label(app, "field entry: 20 characters echoed"), kFieldText});
    steps.push_back({Label(app, "field entry: Enter, row and menu redrawn"), "<ret>", Until::AppMainMenu, "<ret>"});
    steps.push_back({Label(app, "load of a full table"), Load(kFullRef)});
    steps.push_back({Label(app, "D)isplay D)own on the full table"), "DD"});
    steps.push_back({Label(app, "D)isplay U)p across the wrap, full table"), "DU"});
    Leave(steps);
  }
  // Then every page move each way on both tables of every application: the
  // actions above are left exactly as they were, so their bytes compare.
  for (const AppBench& app : apps) {
    Enter(app, steps, false);
    for (const char* ref : {kSparseRef, kFullRef}) {
      const std::string group = app.name + " " + ref;
      steps.push_back({"", Load(ref)});
      // One move per page position, so with the wrap a walk ends where it began. Top rows from 1
      // to 91 with 15 rows a page would give 90 / 15 + 1 = 7 moves.
      const int pages = (app.profile->last_top_row - app.profile->first_top_row) / app.profile->page_rows + 1;
      for (int page = 1; page <= pages; ++page)
        steps.push_back({group + ": D)isplay D)own, move " + std::to_string(page), "DD", Until::Nothing, "", group});
      for (int page = 1; page <= pages; ++page)
        steps.push_back({group + ": D)isplay U)p, move " + std::to_string(page), "DU", Until::Nothing, "", group});
      for (const auto& [label, keys] : app.page_moves)
        steps.push_back({group + ": " + label, keys, Until::Nothing, "", group});
    }
    Leave(steps);
  }
  End(steps);
  return steps;
}

std::vector<Step> FullTableSession(const std::vector<AppBench>& apps) {
  std::vector<Step> steps;
  for (const AppBench& app : apps) {
    Enter(app, steps, false);
    steps.push_back({"", Load(kFullRef)});
    steps.push_back({"", "DDDU"});
    Leave(steps);
  }
  End(steps);
  return steps;
}

std::vector<Step> MixedSteps(const std::vector<AppBench>& apps, std::size_t keys) {
  std::vector<Step> steps;
  std::size_t count = 1;
  // Rounded up so that the shares together reach the total: 1000 keys over 4 applications give 251
  // each. The test for an empty list avoids a division by zero.
  const std::size_t share = apps.empty() ? keys : keys / apps.size() + 1;
  for (const AppBench& app : apps) {
    Enter(app, steps, false);
    count += 2;
    // The share is counted from here, so the keys that entered the application do not use it up.
    const std::size_t until = count + share;
    while (count < until) {
      std::vector<Step> cycle = {{"", "DD"}, {"", "DU"}, {"", kUnlistedKey}};
      for (const char menu : app.menus)
        cycle.push_back({"", std::string(1, menu) + LeaveKey(app, menu), Until::AppMainMenu, kUnlistedKey});
      cycle.push_back({"", app.field_open + kFieldText + "<ret>", Until::AppMainMenu, "<ret>"});
      cycle.push_back({"", "DU"});
      cycle.push_back({"", "DD"});
      // Loading last undoes the field entry above, so every pass after the first starts from the
      // same full table.
      cycle.push_back({"", Load(kFullRef)});
      for (Step& step : cycle) {
        // Counted before the step is moved from. Whole cycles are added, so the share may be
        // exceeded but is not cut short in the middle of a menu or an entry.
        count += ParseKeys(step.keys).size();
        steps.push_back(std::move(step));
      }
    }
    Leave(steps);
    count += 2;
  }
  End(steps);
  return steps;
}

std::vector<Step> StartAndQuit() { return {{"", "Q "}}; }

std::string WritePeerSheet(const std::string& directory) {
  std::string sheet;
  for (int row = 0; row < 200; ++row) {
    for (int column = 0; column < 8; ++column) {
      const std::string cell = std::string(1, static_cast<char>('A' + column)) + std::to_string(row);
      // Even columns hold labels and odd ones numbers: A0 becomes "pump 0" and B0 becomes 4730.
      if (column % 2 == 0) {
        sheet += "label " + cell + " = \"" + kWords[static_cast<std::size_t>(row + column) % kWordCount] + " " +
                 std::to_string(row) + "\"\n";
      } else {
        sheet += "let " + cell + " = " + std::to_string((row * 7919 + column * 104729) % 99999) + "\n";
      }
    }
  }
  const std::string path = directory + "/FULL.sc";
  Put(path, sheet);
  return path;
}

std::vector<PeerAction> PeerActions() {
  std::vector<std::string> typed;
  // One string per character, so that each is sent as a key of its own and echoed singly.
  for (const char c : std::string(kFieldText)) typed.emplace_back(1, c);
  // The order matters: the last three actions open an entry, type into it and close it.
  return {{"page move down (J)", {"J"}},
          {"page move up (K)", {"K"}},
          {"range menu opened (r), left with ^G", {"r", "\x07"}},
          {"cell entry opened (<)", {"<"}},
          {"cell entry: 20 characters echoed", typed},
          {"cell entry: Enter, cell and status redrawn", {"\r"}}};
}

std::vector<std::string> PeerMixedKeys(std::size_t keys) {
  std::vector<std::string> mixed;
  const std::vector<PeerAction> actions = PeerActions();
  while (mixed.size() < keys) {
    for (const PeerAction& action : actions) mixed.insert(mixed.end(), action.keys.begin(), action.keys.end());
    // The moves cancel out, down against up and right against left. With the 26 keys of the
    // actions a round is 34 keys, so a request for 100 returns 102.
    for (const char* move : {"J", "J", "K", "K", "j", "l", "k", "h"}) mixed.emplace_back(move);
  }
  return mixed;
}

std::vector<std::string> PeerQuit() { return {"q", "n"}; }

}  // namespace korveda::bench
