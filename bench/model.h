// The program run in-process on planned keys: the screen it drew while each
// key was awaited. This is the model the terminal bytes are measured against.
#pragma once

#include <string>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"

namespace korveda::bench {

/// What a step waits for once its keys are used up.
enum class Until { Nothing, AppMainMenu, SuiteMenu };

/// A few keys that make one measured action (or an unmeasured one, with no label).
struct Step {
  std::string label;
  std::string keys;
  /// Further keys are sent, at most four, until the screen shows this menu again.
  Until until = Until::Nothing;
  std::string extra = "z";
  /// The moves summed up together ("DECISION FULL": every page move on that
  /// table); empty for an action reported on its own.
  std::string group = {};
};

struct Mark {
  std::string label;
  std::string group;
  std::size_t first = 0;  // index of the action's first key
  std::size_t end = 0;    // one past its last key
};

struct Recording {
  std::vector<Key> keys;
  /// screens[i] is the screen while key i was awaited; one more follows the last key.
  std::vector<Screen> screens;
  std::vector<Mark> marks;
};

/// Runs the whole program from its title screen in `directory` on the steps.
Recording RecordModel(const std::string& directory, const std::vector<Step>& steps, bool keep_screens = true);

/// Process CPU seconds of one in-process run of the program on the keys.
double ModelCpuSeconds(const std::string& directory, const std::vector<Key>& keys);

bool ShowsAppMainMenu(const Screen& screen);
bool ShowsSuiteMenu(const Screen& screen);

/// A cell looks changed when its character changed, or its brightness on a character that shows it.
bool VisiblyDiffers(const Cell& a, const Cell& b);

struct Change {
  int cells = 0;
  /// Runs of changed cells on one line.
  int runs = 0;
};
Change Difference(const Screen& before, const Screen& after);

/// Table rows the step brought onto the screen: lines that start with a row
/// number (as every row of a table page does) and show another row than before.
int RowsBroughtOn(const Screen& before, const Screen& after);

/// Bytes an unoptimised terminal layer sends for the screen: clear, then every
/// cell line by line with the bright switches, then the cursor.
std::size_t FullRepaintBytes(const Screen& screen);

/// The bytes a terminal sends for the key.
std::string TerminalBytes(const Key& key);

}  // namespace korveda::bench
