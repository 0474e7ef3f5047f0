// chart: SCHEDULE's bar chart as an SVG picture.
#pragma once

#include <string>
#include <string_view>

#include "cli/options.h"
#include "table/data_file.h"

namespace korveda::cli {

/// The picture: a title, the column letters over both halves of the grid side
/// by side, one band per row with its number, reference, description, by and
/// %, every coded cell a bar in its code's colour (class "bar", with
/// data-row, data-column and data-code), and the key texts and the codes as a
/// legend. `replaced` counts what XML cannot hold, drawn as U+FFFD.
std::string ChartSvg(const FileContents& contents, int& replaced);

/// The same picture as an <svg> element to stand inside a page (no XML
/// declaration), `alternative` its text alternative (its <title>, role img).
std::string ChartElement(const FileContents& contents, int& replaced, std::string_view alternative);

int RunChart(const Options& options);

}  // namespace korveda::cli
