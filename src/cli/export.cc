#include "cli/export.h"

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "cli/data_files.h"
#include "cli/table.h"

namespace korveda::cli {

bool StartsAsFormula(std::string_view text) {
  // Quotes already in front count too, so that the import's removal of one quote is undone exactly.
  const std::size_t first = text.find_first_not_of('\'');
  return first != std::string_view::npos && std::string_view("=+-@\t\r").find(text[first]) != std::string_view::npos;
}

std::string CsvText(std::string_view text) { return CsvField(StartsAsFormula(text) ? "'" + std::string(text) : text); }

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string ExportCsv(const AppProfile& profile, const FileContents& contents) {
  const std::vector<Column> columns = TableColumns(profile);
  std::string out;
  auto line = [&](const auto& field_of) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) out += ',';
      out += field_of(columns[i]);
    }
    out += "\r\n";
  };
  line([](const Column& column) { return CsvField(column.name); });
  for (const Row& row : contents.rows)
    line([&](const Column& column) {
      const std::string text = FieldText(row, column);
      // An amount is a number; only a text can be taken for a formula.
      return column.kind == Column::Kind::Amount ? text : CsvText(text);
    });
  return out;
}

std::string ExportJson(const AppProfile& profile, const FileContents& contents, int& replaced) {
  using Json = nlohmann::ordered_json;
  auto text = [&](std::string_view value) { return ValidUtf8(value, replaced); };
  Json doc;
  doc["application"] = std::string(profile.title);
  doc["reference"] = text(contents.file_ref);
  doc["description"] = text(contents.description);
  doc["updated"] = IsoDate(contents.date);
  Json rows = Json::array();
  const std::vector<Column> columns = TableColumns(profile);
  for (const Row& row : contents.rows) {
    Json object = Json::object();
    for (const Column& column : columns) {
      if (column.kind != Column::Kind::Amount) {
        object[column.name] = text(FieldText(row, column));
        continue;
      }
      // The whole number the data file holds, as a JSON number.
      const double whole = std::round(row.amount[column.index]);
      if (std::fabs(whole) < 9007199254740992.0) {
        object[column.name] = static_cast<std::int64_t>(whole);
      } else {
        object[column.name] = whole;
      }
    }
    rows.push_back(std::move(object));
  }
  doc["rows"] = std::move(rows);
  if (profile.extra.count > 0) {
    Json keys = Json::array();
    for (const std::string& key : contents.extra) keys.push_back(text(key));
    doc["keys"] = std::move(keys);
  }
  return JsonForTerminals(doc.dump(2, ' ', false, Json::error_handler_t::replace)) + "\n";
}

int RunExport(const Options& options) {
  const std::string& path = options.operands[0];
  Classified classified;
  const auto contents = ReadTable(path, classified);
  if (!contents) return 1;
  std::string bytes;
  if (options.format == "json") {
    int replaced = 0;
    bytes = ExportJson(*classified.profile, *contents, replaced);
    if (replaced > 0)
      Complain(path + ": " + std::to_string(replaced) +
               " byte(s) that are no UTF-8 character written as U+FFFD (JSON holds only UTF-8); "
               "an import of this export will not give back the same file");
  } else {
    bytes = ExportCsv(*classified.profile, *contents);
  }
  return WriteOutput(options.output, bytes) ? 0 : 1;
}

}  // namespace korveda::cli
