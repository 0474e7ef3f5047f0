// What the benchmark does in each application: the keys of the measured
// actions, the mixed script for the CPU figure, and the data files it loads.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "bench/model.h"
#include "framework/profile.h"

namespace korveda::bench {

struct AppBench {
  std::string name;
  /// The suite main menu key that starts it.
  char letter;
  const AppProfile* profile;
  /// Main menu keys of the menus opened and left with an unlisted key.
  std::string menus;
  /// Keys from the main menu to one text field's prompt.
  std::string field_open;
  /// Further page moves of the application's own display menu: label, keys.
  std::vector<std::pair<std::string, std::string>> page_moves = {};
  /// False for an application that only takes part in the memory and CPU runs.
  bool in_byte_table = true;
};

/// DECISION, BUDGET, SCHEDULE and REGISTER.
std::vector<AppBench> BenchApps();

/// The 18 characters typed into the field.
inline constexpr const char* kFieldText = "Check the drawings";
/// A key that no menu lists.
inline constexpr const char* kUnlistedKey = "z";
/// Data file references.
inline constexpr const char* kSparseRef = "SPAR";
inline constexpr const char* kFullRef = "FULL";

/// Writes SPAR (a few short rows) and FULL (every slot filled to its widths) for every application.
void WriteDataFiles(const std::string& directory, const std::vector<AppBench>& apps);

/// From the title screen: each application's measured actions in turn (its
/// steps are labelled "<name>: <action>"), then the end of the program.
std::vector<Step> MeasuredSteps(const std::vector<AppBench>& apps);

/// A session with a full table loaded in every application, then the end.
std::vector<Step> FullTableSession(const std::vector<AppBench>& apps);

/// Paging, menus, a field entry and a load, over and over in each
/// application, until at least `keys` keys; then the end of the program.
std::vector<Step> MixedSteps(const std::vector<AppBench>& apps, std::size_t keys);

/// The title screen, then Q)uit and the key of the closing message.
std::vector<Step> StartAndQuit();

}  // namespace korveda::bench
