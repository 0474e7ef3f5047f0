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

std::string ExportCsv(const AppProfile& profile, const FileContents& contents, const CsvStyle& style) {
  const std::vector<Column> columns = TableColumns(profile);
  const char* const line_end = style.crlf ? "\r\n" : "\n";
  std::string out;
  auto line = [&](const auto& field_of) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) out += ',';
      out += field_of(columns[i]);
    }
    out += line_end;
  };
  line([&](const Column& column) { return CsvField(ColumnName(column, style.headings)); });
  for (const Row& row : contents.rows)
    line([&](const Column& column) {
      // An amount is a number; only a text can be taken for a formula.
      if (column.kind == Column::Kind::Amount) return FieldText(row, column);
      // The never-entered mark is no value: an empty field.
      const auto plain = PlainValue(FieldText(row, column));
      return plain ? CsvText(*plain) : std::string();
    });
  return out;
}

namespace {

// A text of digits only, as SCHEDULE's % holds it.
bool AllDigits(std::string_view text) {
  return !text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::string ExportJson(const AppProfile& profile, const FileContents& contents, int& replaced, bool headings) {
  using Json = nlohmann::ordered_json;
  auto text = [&](std::string_view value) { return ValidUtf8(value, replaced); };
  Json doc;
  doc["application"] = std::string(profile.title);
  // The writer pads a reference on the left to 4 characters.
  const std::size_t first = contents.file_ref.find_first_not_of(' ');
  doc["reference"] = text(first == std::string::npos ? std::string() : contents.file_ref.substr(first));
  doc["description"] = text(contents.description);
  doc["updated"] = IsoDate(contents.date);
  Json rows = Json::array();
  const std::vector<Column> columns = TableColumns(profile);
  for (const Row& row : contents.rows) {
    Json object = Json::object();
    for (const Column& column : columns) {
      const std::string& name = ColumnName(column, headings);
      if (column.kind != Column::Kind::Amount) {
        const auto plain = PlainValue(FieldText(row, column));
        if (!plain) {
          object[name] = nullptr;
        } else if (column.numeric && AllDigits(*plain)) {
          object[name] = std::stol(*plain);
        } else {
          object[name] = text(*plain);
        }
        continue;
      }
      // The whole number the data file holds, as a JSON number.
      const double whole = std::round(row.amount[column.index]);
      if (std::fabs(whole) < 9007199254740992.0) {
        object[name] = static_cast<std::int64_t>(whole);
      } else {
        object[name] = whole;
      }
    }
    rows.push_back(std::move(object));
  }
  doc["rows"] = std::move(rows);
  if (profile.key_texts.count > 0) {
    Json keys = Json::array();
    for (const std::string& key : contents.key_texts) {
      const auto plain = PlainValue(key);
      keys.push_back(plain ? Json(text(*plain)) : Json(nullptr));
    }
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
    bytes = ExportJson(*classified.profile, *contents, replaced, options.headings);
    if (replaced > 0)
      Complain(path + ": " + std::to_string(replaced) +
               " byte(s) that are no UTF-8 character written as U+FFFD (JSON holds only UTF-8); "
               "an import of this export will not give back the same file");
  } else {
    if (classified.profile->key_texts.count > 0) {
      // CSV is one table of rows: a description, a date and key texts have no
      // place in it that a spreadsheet or sc would not take for a row.
      Complain(path + ": a " + std::string(classified.profile->title) +
               " table's description, date and key texts do not fit in CSV; nothing written "
               "(--format json keeps everything)");
      return 1;
    }
    bytes = ExportCsv(*classified.profile, *contents, {options.headings, options.crlf});
  }
  return WriteOutput(options.output, bytes) ? 0 : 1;
}

}  // namespace korveda::cli
