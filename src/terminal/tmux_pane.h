// What tmux says of the pane the program runs in, when a too small pane has
// a cause the user can mend in tmux itself: its status line, or a split.
#pragma once

#include <optional>
#include <string_view>

namespace korveda {

/// The sizes tmux gives the pane and its window, and the lines its status
/// line takes from the terminal.
struct TmuxPane {
  int window_columns = 0, window_rows = 0;
  int pane_columns = 0, pane_rows = 0;
  int status_lines = 0;
};

/// What to tell the user of a pane smaller than `columns` x `rows`.
enum class TmuxHint {
  None,        // the terminal itself is too small
  StatusLine,  // without the status line the window would be large enough
  SplitPane,   // the window is shared with other panes
};

/// The facts from display-message's answer to kTmuxPaneFormat; nothing
/// when it is not such an answer.
std::optional<TmuxPane> ParseTmuxPane(std::string_view said);
inline constexpr std::string_view kTmuxPaneFormat =
    "#{window_width} #{window_height} #{pane_width} #{pane_height} #{status}";

/// Asks the tmux server the TMUX environment variable names about the pane
/// TMUX_PANE names; nothing outside tmux, or when tmux does not answer at
/// once.
std::optional<TmuxPane> AskTmux();

TmuxHint HintFor(const TmuxPane& pane, int columns, int rows);

}  // namespace korveda
