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
};

/// DECISION, BUDGET, SCHEDULE and REGISTER.
std::vector<AppBench> BenchApps();

/// The 20 characters typed into the field.
inline constexpr const char* kFieldText = "Check the drawings 2";
/// A key that no menu lists.
inline constexpr const char* kUnlistedKey = "z";
/// Data file references.
inline constexpr const char* kSparseRef = "SPAR";
inline constexpr const char* kFullRef = "FULL";

/// Writes SPAR (a few short rows) and FULL (every slot filled to its widths) for every application.
void WriteDataFiles(const std::string& directory, const std::vector<AppBench>& apps);

/// From the title screen: each application's measured actions in turn (its
/// steps are labelled "<name>: <action>"), then in each application every
/// page move each way on SPAR and on FULL (grouped "<name> <ref>"), then the
/// end of the program.
std::vector<Step> MeasuredSteps(const std::vector<AppBench>& apps);

/// A session with a full table loaded in every application, then the end.
std::vector<Step> FullTableSession(const std::vector<AppBench>& apps);

/// Paging, menus, a field entry and a load, over and over in each
/// application, until at least `keys` keys; then the end of the program.
std::vector<Step> MixedSteps(const std::vector<AppBench>& apps, std::size_t keys);

/// The title screen, then Q)uit and the key of the closing message.
std::vector<Step> StartAndQuit();

/// What the peer spreadsheet (Debian's sc) is given: a sheet as full as a
/// page of ours and the same kinds of action, each key as the bytes typed.
struct PeerAction {
  std::string label;
  std::vector<std::string> keys;
};
/// Writes a sheet of 200 rows and 8 columns of labels and numbers; returns its path.
std::string WritePeerSheet(const std::string& directory);
/// Half-page moves down and up, the range menu opened and left, a 20-character entry.
std::vector<PeerAction> PeerActions();
/// The same actions over and over until at least `keys` keys.
std::vector<std::string> PeerMixedKeys(std::size_t keys);
/// The keys that end the peer after a changed sheet (quit, do not save).
std::vector<std::string> PeerQuit();

}  // namespace korveda::bench
