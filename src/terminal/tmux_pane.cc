#include "terminal/tmux_pane.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/child_run.h"

namespace korveda {

namespace {

// tmux answers from its server at once; a server that does not is not
// waited for, and the message goes without the hint.
constexpr std::chrono::milliseconds kTmuxLimit{500};

// The next blank-separated word of the text.
std::string_view NextWord(std::string_view& text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return text = {};
  text.remove_prefix(start);
  const std::size_t end = std::min(text.find(' '), text.size());
  const std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  return word;
}

bool ReadCount(std::string_view word, int& value) {
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  return error == std::errc() && end == word.data() + word.size() && value >= 0;
}

}  // namespace

std::optional<TmuxPane> ParseTmuxPane(std::string_view said) {
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.remove_suffix(1);
  TmuxPane pane;
  for (int* count : {&pane.window_columns, &pane.window_rows, &pane.pane_columns, &pane.pane_rows})
    if (!ReadCount(NextWord(said), *count) || *count == 0) return std::nullopt;
  // The status option: on, off, or the number of its lines (2 to 5).
  const std::string_view status = NextWord(said);
  if (status == "on") {
    pane.status_lines = 1;
  } else if (status == "off") {
    pane.status_lines = 0;
  } else if (!ReadCount(status, pane.status_lines)) {
    return std::nullopt;
  }
  if (!NextWord(said).empty()) return std::nullopt;
  return pane;
}

std::optional<TmuxPane> AskTmux() {
  const char* server = std::getenv("TMUX");
  if (server == nullptr || *server == '\0') return std::nullopt;
  std::vector<std::string> arguments = {"display-message", "-p"};
  const char* pane = std::getenv("TMUX_PANE");
  if (pane != nullptr && *pane != '\0') arguments.insert(arguments.end(), {"-t", pane});
  arguments.emplace_back(kTmuxPaneFormat);
  const ChildRun run = RunChild("tmux", arguments, {}, kTmuxLimit);
  if (!run.Succeeded()) return std::nullopt;
  return ParseTmuxPane(run.said);
}

TmuxHint HintFor(const TmuxPane& pane, int columns, int rows) {
  // Zoomed, a pane has the whole window.
  if (pane.pane_columns < pane.window_columns || pane.pane_rows < pane.window_rows) return TmuxHint::SplitPane;
  if (pane.status_lines > 0 && pane.window_columns >= columns && pane.window_rows + pane.status_lines >= rows)
    return TmuxHint::StatusLine;
  return TmuxHint::None;
}

}  // namespace korveda
