// The console operations every screen is built from: windows on the 80x25
// screen, a cursor relative to the current window, bright and normal text,
// wrap at the window's right edge and scroll at its bottom line.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "console/area.h"
#include "console/keys.h"
#include "console/screen.h"

namespace korveda {

class Console {
 public:
  Console(KeySource& keys, Clock& clock) : keys_(keys), clock_(clock) {}

  /// 1-based screen columns and rows; ignored unless 1 <= left <= right <= 80
  /// and 1 <= top <= bottom <= 25. The cursor goes to the window's (1, 1).
  void SetWindow(int left, int top, int right, int bottom);
  void SetWindow(const Area& area) { SetWindow(area.left, area.top, area.right, area.bottom); }
  /// Blanks the window in the current attribute; cursor to (1, 1).
  void ClearWindow();
  /// Blanks from the cursor to the window's right edge; the cursor stays.
  void ClearToLineEnd();
  /// Window-relative; ignored when outside the window.
  void MoveCursor(int column, int row);

  /// Writes at the cursor, right-aligned in width characters when the text is shorter.
  void WriteText(std::string_view text, int width = 0);
  void WriteNumber(long number, int width = 0);
  /// Ends the line: cursor to the start of the next window line, scrolling at the bottom.
  void WriteLine();
  /// WriteText then WriteLine.
  void WriteLine(std::string_view text);
  /// Until the next line end, text stops at the window's right edge: what
  /// would pass it is left out, and a character in the last column does not
  /// wrap, so the line ends where it stands and never pushes the ones below.
  void CutAtEdge() { cut_ = true; }

  void BrightText() { bright_ = true; }
  void NormalText() { bright_ = false; }
  bool IsBright() const { return bright_; }

  /// Waits for one key, no echo. A paste that arrives here is dropped whole,
  /// so that pasted text never runs menu choices.
  Key ReadKeyStroke();
  /// Reads a line with echo at the cursor (at most 126 characters; Backspace,
  /// Escape and Enter edit and end it) and returns its first n characters.
  /// Pasted text is taken up to its first line end, which ends the entry; the
  /// rest of that paste is dropped.
  std::string ReadEntry(std::size_t n);

  /// Runs before every wait for a key or an entry: all that was typed before
  /// has been acted on there.
  void BeforeKeyWait(std::function<void()> hook) { before_key_wait_ = std::move(hook); }

  /// Puts the screen on the terminal now, without waiting for a key.
  void Present() { keys_.Present(screen_); }
  /// Forgets the keys typed ahead (see KeySource::DropPendingKeys).
  void DropPendingKeys() { keys_.DropPendingKeys(); }

  Date TodayDate() { return clock_.Today(); }

  const Screen& screen() const { return screen_; }
  /// Window-relative cursor.
  int CursorColumn() const { return column_; }
  int CursorRow() const { return row_; }
  int WindowWidth() const { return right_ - left_ + 1; }
  int WindowHeight() const { return bottom_ - top_ + 1; }

  static constexpr std::size_t kEntryLimit = 126;

 private:
  void Put(CellText one_char);
  void Advance();
  void NewLine();
  void ScrollUp();
  void SyncCursor();
  void StepBack();
  Key NextKey();

  KeySource& keys_;
  Clock& clock_;
  Screen screen_;
  int left_ = 1, top_ = 1, right_ = kScreenColumns, bottom_ = kScreenRows;
  int column_ = 1, row_ = 1;
  bool bright_ = false;
  bool cut_ = false;
  /// A cut line has a character in the window's last column.
  bool at_edge_ = false;
  // Between a paste's start and end keys; and whether the rest of it is dropped.
  bool in_paste_ = false;
  bool dropping_paste_ = false;
  std::function<void()> before_key_wait_;
};

}  // namespace korveda
