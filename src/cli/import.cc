#include "cli/import.h"

#include <cstdio>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "cli/data_files.h"
#include "cli/export.h"
#include "cli/table.h"
#include "console/utf8.h"
#include "framework/amount.h"
#include "framework/io_result.h"

namespace korveda::cli {

namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A text for a field of the given width: cut with --cut, refused when too long
// or when it holds what a line of a data file cannot (a line end, byte 26).
bool Fit(std::string& text, int width, bool cut, const std::string& where, std::string& error) {
  if (text.find_first_of("\r\n\x1a") != std::string::npos) {
    error = where + ": holds a line feed, a carriage return or byte 26, which a data file cannot hold";
    return false;
  }
  const std::size_t have = utf8::CharCount(text);
  if (have <= static_cast<std::size_t>(width)) return true;
  if (cut) {
    text = utf8::Take(text, static_cast<std::size_t>(width));
    return true;
  }
  error = where + ": " + std::to_string(have) + " characters where the field holds " + std::to_string(width) +
          " (--cut cuts it)";
  return false;
}

bool HeaderValues(const ImportSettings& settings, std::string reference, std::string description,
                  FileContents& contents, std::string& error) {
  if (settings.reference) reference = *settings.reference;
  if (settings.description) description = *settings.description;
  if (!Fit(reference, 4, settings.cut, "reference " + Quoted(reference), error)) return false;
  if (!Fit(description, 30, settings.cut, "description " + Quoted(description), error)) return false;
  contents.file_ref = reference;
  contents.description = description;
  return true;
}

std::string RowLimit(const AppProfile& profile) {
  return "more rows than the " + std::to_string(profile.capacity) + " the table holds";
}

// ---------------------------------------------------------------- CSV

struct ParsedField {
  std::string text;
  int line;
};

struct CsvRecord {
  int line = 0;
  /// The fields kept; `count` counts them all.
  std::vector<ParsedField> fields;
  std::size_t count = 0;
};

// One record at a time, so that what an input costs is one record and the
// rows taken so far, however many fields or lines it holds.
class CsvReader {
 public:
  explicit CsvReader(std::string_view bytes) : bytes_(bytes) {
    // A spreadsheet's byte order mark is no part of the first heading.
    if (bytes_.substr(0, 3) == "\xEF\xBB\xBF") bytes_.remove_prefix(3);
  }

  /// The next record with at most `keep` of its fields kept; false at the
  /// end of the input, and after a refusal in `error`.
  bool Next(CsvRecord& record, std::size_t keep, std::string& error) {
    while (pos_ < bytes_.size() && (bytes_[pos_] == '\n' || bytes_.substr(pos_, 2) == "\r\n")) {
      // An empty line holds no record.
      pos_ += bytes_[pos_] == '\n' ? 1 : 2;
      ++line_;
    }
    if (pos_ >= bytes_.size()) return false;
    record.line = line_;
    record.fields.clear();
    record.count = 0;
    for (;;) {
      ParsedField field{{}, line_};
      if (!Field(field, record.count + 1, error)) return false;
      if (record.fields.size() < keep) record.fields.push_back(std::move(field));
      ++record.count;
      if (pos_ < bytes_.size() && bytes_[pos_] == ',') {
        ++pos_;
        continue;
      }
      // The record ends at its line end or at the end of the input.
      if (pos_ < bytes_.size()) pos_ += bytes_[pos_] == '\n' ? 1 : 2;
      ++line_;
      return true;
    }
  }

 private:
  bool AtFieldEnd() const {
    return pos_ >= bytes_.size() || bytes_[pos_] == ',' || bytes_[pos_] == '\n' || bytes_.substr(pos_, 2) == "\r\n";
  }
  std::string Where(int line, std::size_t column) const {
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
  }

  bool Field(ParsedField& field, std::size_t column, std::string& error) {
    if (pos_ < bytes_.size() && bytes_[pos_] == '"') {
      const int opened = line_;
      ++pos_;
      for (;;) {
        if (pos_ >= bytes_.size()) {
          error = Where(opened, column) + ": a quoted field that never ends";
          return false;
        }
        const char c = bytes_[pos_++];
        if (c == '"') {
          if (pos_ < bytes_.size() && bytes_[pos_] == '"') {
            field.text += '"';
            ++pos_;
            continue;
          }
          break;
        }
        if (c == '\n') ++line_;
        field.text += c;
      }
      if (!AtFieldEnd()) {
        error = Where(line_, column) + ": text after the closing quote of a field";
        return false;
      }
      return true;
    }
    while (!AtFieldEnd()) {
      if (bytes_[pos_] == '"') {
        error = Where(line_, column) + ": a quote inside a field that does not start with one";
        return false;
      }
      field.text += bytes_[pos_++];
    }
    return true;
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

}  // namespace

bool ImportCsv(const AppProfile& profile, std::string_view bytes, const ImportSettings& settings,
               FileContents& contents, std::string& error) {
  contents = FileContents{};
  error.clear();
  CsvReader reader(bytes);
  const std::vector<Column> columns = TableColumns(profile);
  CsvRecord header;
  // One field more than the table has columns is enough to show what is wrong with the header.
  if (!reader.Next(header, columns.size() + 1, error)) {
    if (error.empty()) error = "line 1: no header row";
    return false;
  }
  // Which column each field of a row goes to, by the header's names.
  std::vector<const Column*> field_column;
  for (std::size_t f = 0; f < header.fields.size(); ++f) {
    const std::string name = Trimmed(header.fields[f].text);
    const std::string where = "line " + std::to_string(header.fields[f].line) + ", column " + std::to_string(f + 1);
    const Column* found = nullptr;
    // Today's keys or the screen headings, in any case: older exports name the columns by their headings.
    for (const Column& column : columns)
      if (NamesColumn(column, name)) found = &column;
    if (!found) {
      error = where + ": unknown column " + Quoted(name) + " (the columns are " + ColumnNames(columns) + ")";
      return false;
    }
    for (const Column* seen : field_column)
      if (seen == found) {
        error = where + ": column " + Quoted(name) + " a second time";
        return false;
      }
    field_column.push_back(found);
  }
  for (const Column& column : columns) {
    bool present = false;
    for (const Column* seen : field_column) present = present || seen == &column;
    if (!present) {
      error = "line " + std::to_string(header.line) + ": no column " + Quoted(column.key);
      return false;
    }
  }
  CsvRecord record;
  for (int r = 1; reader.Next(record, field_column.size(), error); ++r) {
    if (r > profile.capacity) {
      error = "line " + std::to_string(record.line) + ": " + RowLimit(profile);
      return false;
    }
    if (record.count != field_column.size()) {
      error = "line " + std::to_string(record.line) + ": " + std::to_string(record.count) +
              " fields where the header has " + std::to_string(field_column.size());
      return false;
    }
    Row row = PlaceholderRow(profile);
    for (std::size_t f = 0; f < record.fields.size(); ++f) {
      const Column& column = *field_column[f];
      std::string text = std::move(record.fields[f].text);
      const std::string where = "line " + std::to_string(record.fields[f].line) + ", column " + std::to_string(f + 1) +
                                " (" + column.key + ")";
      if (column.kind == Column::Kind::Amount) {
        // An empty amount is none: 0, as a new row holds.
        const auto amount = Trimmed(text).empty() ? std::optional<Amount>(0) : ParseDecimal(Trimmed(text));
        if (!amount) {
          error = where + ": " + Quoted(text) + " is not a number";
          return false;
        }
        row.amount[column.index] = *amount;
        continue;
      }
      // An empty field is the never-entered mark.
      std::optional<std::string> plain;
      if (!text.empty()) {
        // The quote the export put in front of a text a spreadsheet would run.
        if (text[0] == '\'' && StartsAsFormula(text)) text.erase(0, 1);
        if (!Fit(text, column.width, settings.cut, where, error)) return false;
        plain = std::move(text);
      }
      (column.kind == Column::Kind::Text ? row.text : row.grid)[column.index] = HeldValue(plain, column.width);
    }
    contents.rows.push_back(std::move(row));
  }
  if (!error.empty()) return false;
  contents.row_count = static_cast<int>(contents.rows.size());
  contents.date = settings.today;
  contents.key_texts.assign(static_cast<std::size_t>(profile.key_texts.count),
                            std::string(profile.key_texts.placeholder));
  return HeaderValues(settings, settings.default_reference, "", contents, error);
}

// ---------------------------------------------------------------- JSON

namespace {

using Json = nlohmann::json;

// Reads bytes for the JSON parser and counts the lines it has passed.
class LineCountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  LineCountingIterator(const char* at, int* line) : at_(at), line_(line) {}
  reference operator*() const { return *at_; }
  LineCountingIterator& operator++() {
    if (*at_ == '\n') ++*line_;
    ++at_;
    return *this;
  }
  LineCountingIterator operator++(int) {
    LineCountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const LineCountingIterator& other) const { return at_ == other.at_; }
  bool operator!=(const LineCountingIterator& other) const { return at_ != other.at_; }

 private:
  const char* at_;
  int* line_;
};

// Builds the document and notes the line of every key and of every object
// and array, by its JSON pointer, so that a refusal can name the line.
class LineNotingBuilder {
 public:
  /// `max_values`: the most values (texts, numbers, lists and objects) the document may hold.
  LineNotingBuilder(const int* line, std::size_t max_values) : line_(line), max_values_(max_values) {}

  bool null() { return Add(nullptr); }
  bool boolean(bool value) { return Add(value); }
  bool number_integer(Json::number_integer_t value) { return Add(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return Add(value); }
  bool number_float(Json::number_float_t value, const std::string&) { return Add(value); }
  bool string(std::string& value) { return Add(value); }
  bool binary(Json::binary_t& value) { return Add(Json::binary(value)); }
  bool start_object(std::size_t) { return Open(Json::object()); }
  bool start_array(std::size_t) { return Open(Json::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(std::string& name) {
    if (open_.back()->contains(name)) {
      error = "line " + std::to_string(*line_) + ": " + Quoted(name) + " a second time";
      return false;
    }
    key_ = name;
    lines[paths_.back() + "/" + Escaped(name)] = *line_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& problem) {
    error = problem.what();
    // The library's own prefix ("[json.exception.parse_error.101] ") says nothing to a user.
    if (const std::size_t end = error.find("] "); error.rfind("[json.exception.", 0) == 0 && end != std::string::npos)
      error.erase(0, end + 2);
    return false;
  }

  Json root;
  std::map<std::string, int> lines;
  std::string error;

  static std::string Escaped(std::string_view name) {
    std::string out;
    for (const char c : name) out += c == '~' ? std::string("~0") : c == '/' ? std::string("~1") : std::string(1, c);
    return out;
  }

 private:
  // Puts the value where the parser stands; the pointer of its place.
  Json* Place(Json value, std::string& path) {
    if (open_.empty()) {
      root = std::move(value);
      path.clear();
      return &root;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      path = paths_.back() + "/" + std::to_string(parent.size());
      parent.push_back(std::move(value));
      return &parent.back();
    }
    path = paths_.back() + "/" + Escaped(key_);
    parent[key_] = std::move(value);
    return &parent[key_];
  }
  // Refused as soon as the document holds more than any export can, so that
  // an input costs memory in proportion to what an export holds at most.
  bool Counted() {
    if (++values_ <= max_values_) return true;
    error = "line " + std::to_string(*line_) + ": more values than any export of this table holds";
    return false;
  }
  bool Add(Json value) {
    if (!Counted()) return false;
    std::string path;
    Place(std::move(value), path);
    return true;
  }
  bool Open(Json value) {
    if (!Counted()) return false;
    if (open_.size() >= static_cast<std::size_t>(kImportDepth)) {
      error = "line " + std::to_string(*line_) + ": lists and objects nested deeper than the " +
              std::to_string(kImportDepth) + " levels of an export";
      return false;
    }
    std::string path;
    Json* placed = Place(std::move(value), path);
    if (!lines.count(path)) lines[path] = *line_;
    open_.push_back(placed);
    paths_.push_back(path);
    return true;
  }
  bool Close() {
    open_.pop_back();
    paths_.pop_back();
    return true;
  }

  const int* line_;
  std::size_t max_values_;
  std::size_t values_ = 0;
  std::vector<Json*> open_;
  std::vector<std::string> paths_;
  std::string key_;
};

class JsonImport {
 public:
  JsonImport(const AppProfile& profile, const ImportSettings& settings, const LineNotingBuilder& built,
             std::string& error)
      : profile_(profile), settings_(settings), lines_(built.lines), error_(error) {}

  bool Read(const Json& doc, FileContents& contents) {
    if (!doc.is_object()) return Fail("", "the export is not a JSON object");
    for (const auto& [name, value] : doc.items()) {
      (void)value;
      if (name != "application" && name != "reference" && name != "description" && name != "updated" &&
          name != "rows" && !(name == "keys" && profile_.key_texts.count > 0))
        return Fail("/" + LineNotingBuilder::Escaped(name), "unknown key " + Quoted(name));
    }
    if (doc.contains("application")) {
      const Json& application = doc["application"];
      if (!application.is_string() || application.get<std::string>() != profile_.title)
        return Fail("/application",
                    "\"application\" is not " + Quoted(profile_.title) + ", the application of the file to make");
    }
    // The table is named by the file it goes to, never by the file it came from: a save would write that one.
    std::string reference = settings_.default_reference, description, exported_reference;
    if (doc.contains("reference") && !Text(doc, "reference", exported_reference)) return false;
    if (!settings_.description && !Text(doc, "description", description)) return false;
    if (!ReadDate(doc, contents.date)) return false;
    if (!Rows(doc, contents)) return false;
    if (!Keys(doc, contents)) return false;
    return HeaderValues(settings_, reference, description, contents, error_);
  }

 private:
  bool Fail(const std::string& path, const std::string& message) {
    const auto found = lines_.find(path);
    error_ = (found != lines_.end() ? "line " + std::to_string(found->second) + ": " : std::string()) + message;
    return false;
  }

  bool Text(const Json& doc, const std::string& name, std::string& out) {
    if (!doc.contains(name)) return Fail("", "no " + Quoted(name));
    if (!doc[name].is_string()) return Fail("/" + name, Quoted(name) + " is not a text");
    out = doc[name].get<std::string>();
    return true;
  }

  bool ReadDate(const Json& doc, korveda::Date& date) {
    std::string text;
    if (!Text(doc, "updated", text)) return false;
    // YYYY-MM-DD; a file's impossible date (0/0/0 from a file that ends early) comes in the same digits.
    long parts[3] = {};
    std::size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
      const std::size_t start = pos;
      while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
      const bool separator_ok = i == 2 ? pos == text.size() : pos < text.size() && text[pos] == '-';
      if (pos == start || pos - start > 5 || !separator_ok ||
          !ParseWholeNumber(text.substr(start, pos - start), parts[i]) || parts[i] > 65535)
        return Fail("/updated", "\"updated\" is not a date YYYY-MM-DD: " + Quoted(text));
      ++pos;
    }
    date = {static_cast<int>(parts[0]), static_cast<int>(parts[1]), static_cast<int>(parts[2])};
    return true;
  }

  bool Rows(const Json& doc, FileContents& contents) {
    if (!doc.contains("rows")) return Fail("", "no \"rows\"");
    const Json& rows = doc["rows"];
    if (!rows.is_array()) return Fail("/rows", "\"rows\" is not a list");
    const std::vector<Column> columns = TableColumns(profile_);
    std::vector<std::string> paths(columns.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const std::string row_path = "/rows/" + std::to_string(r);
      if (static_cast<int>(r) >= profile_.capacity) return Fail(row_path, RowLimit(profile_));
      const Json& object = rows[r];
      if (!object.is_object()) return Fail(row_path, "row " + std::to_string(r + 1) + " is not an object");
      // Each member to its column, by key or heading in any case.
      std::vector<const Json*> value_of(columns.size(), nullptr);
      for (const auto& [name, value] : object.items()) {
        const std::string path = row_path + "/" + LineNotingBuilder::Escaped(name);
        std::size_t found = columns.size();
        for (std::size_t c = 0; c < columns.size(); ++c)
          if (NamesColumn(columns[c], name)) found = c;
        if (found == columns.size())
          return Fail(path, "unknown column " + Quoted(name) + " (the columns are " + ColumnNames(columns) + ")");
        if (value_of[found] != nullptr) return Fail(path, "column " + Quoted(columns[found].key) + " a second time");
        value_of[found] = &value;
        paths[found] = path;
      }
      Row row = PlaceholderRow(profile_);
      for (std::size_t c = 0; c < columns.size(); ++c) {
        const Column& column = columns[c];
        if (value_of[c] == nullptr)
          return Fail(row_path, "row " + std::to_string(r + 1) + " has no column " + Quoted(column.key));
        const Json& value = *value_of[c];
        const std::string& path = paths[c];
        const std::string where = "row " + std::to_string(r + 1) + ", column " + Quoted(column.key);
        if (column.kind == Column::Kind::Amount) {
          if (!value.is_number()) return Fail(path, where + ": " + value.dump() + " is not a number");
          row.amount[column.index] = value.get<double>();
          continue;
        }
        std::optional<std::string> plain;
        if (column.numeric && value.is_number_integer() && value.get<long>() >= 0) {
          plain = std::to_string(value.get<long>());
        } else if (value.is_string()) {
          plain = value.get<std::string>();
        } else if (!value.is_null()) {
          return Fail(path,
                      where + (column.numeric ? " is not a whole number, a text or null" : " is not a text or null"));
        }
        if (plain) {
          std::string problem;
          if (!Fit(*plain, column.width, settings_.cut, where, problem)) return Fail(path, problem);
        }
        (column.kind == Column::Kind::Text ? row.text : row.grid)[column.index] = HeldValue(plain, column.width);
      }
      contents.rows.push_back(std::move(row));
    }
    contents.row_count = static_cast<int>(contents.rows.size());
    return true;
  }

  bool Keys(const Json& doc, FileContents& contents) {
    const int count = profile_.key_texts.count;
    if (count == 0) return true;
    if (!doc.contains("keys")) return Fail("", "no \"keys\"");
    const Json& keys = doc["keys"];
    if (!keys.is_array() || keys.size() != static_cast<std::size_t>(count))
      return Fail("/keys", "\"keys\" is not a list of " + std::to_string(count) + " texts");
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::string where = "key text " + std::to_string(i + 1);
      if (keys[i].is_null()) {
        contents.key_texts.push_back(HeldKey(profile_, std::nullopt));
        continue;
      }
      if (!keys[i].is_string()) return Fail("/keys", where + " is not a text or null");
      std::string text = keys[i].get<std::string>();
      std::string problem;
      if (!Fit(text, profile_.key_texts.width, settings_.cut, where, problem)) return Fail("/keys", problem);
      contents.key_texts.push_back(HeldKey(profile_, text));
    }
    return true;
  }

  const AppProfile& profile_;
  const ImportSettings& settings_;
  const std::map<std::string, int>& lines_;
  std::string& error_;
};

}  // namespace

bool ImportJson(const AppProfile& profile, std::string_view bytes, const ImportSettings& settings,
                FileContents& contents, std::string& error) {
  contents = FileContents{};
  int line = 1;
  // Every field of every row, the rows and their objects, the key texts and
  // the few values of the header, twice over.
  const std::size_t columns = TableColumns(profile).size();
  const std::size_t most = static_cast<std::size_t>(profile.capacity) * (columns + 1) +
                           static_cast<std::size_t>(profile.key_texts.count) + 8;
  LineNotingBuilder builder(&line, 2 * most);
  const LineCountingIterator first(bytes.data(), &line), last(bytes.data() + bytes.size(), &line);
  if (!Json::sax_parse(first, last, &builder)) {
    error = builder.error;
    return false;
  }
  return JsonImport(profile, settings, builder, error).Read(builder.root, contents);
}

// ---------------------------------------------------------------- the command

namespace {

std::string TooLarge(const std::string& name) {
  return name + ": more than the " + std::to_string(kImportLimit) +
         " bytes an import reads (no export of a table comes near it); nothing written";
}

// At most kImportLimit bytes: what does not fit is not read at all.
bool ReadInput(const std::string& path, std::string& bytes) {
  if (path == "-") {
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
      if (got > kImportLimit - bytes.size()) {
        Complain(TooLarge("standard input"));
        return false;
      }
      bytes.append(buffer, got);
    }
    if (std::ferror(stdin)) {
      Complain("standard input: disk read error");
      return false;
    }
    return true;
  }
  const Location where = Locate(path);
  FileSystem files(where.directory);
  const int code = files.ReadFile(where.name, bytes, kImportLimit);
  if (code == kInvalidFormat) {
    // The one refusal of ReadFile's own: a file larger than its limit.
    Complain(TooLarge(path));
    return false;
  }
  if (code != kOk) {
    Complain(path + ": " + std::string(IoResultText(code)));
    return false;
  }
  return true;
}

bool LooksLikeJson(const std::string& path, std::string_view bytes) {
  if (EndsWithIgnoringCase(path, ".json")) return true;
  if (EndsWithIgnoringCase(path, ".csv")) return false;
  const std::size_t first = bytes.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && (bytes[first] == '{' || bytes[first] == '[');
}

}  // namespace

int RunImport(const Options& options) {
  const std::string& in = options.operands[0];
  const Location target = Locate(options.to);
  const auto classified = Classify(target.name);
  if (!classified || classified->kind != FileKind::Data) {
    Complain(options.to + ": --to names a data file (.BUD, .SHD, .REG or .ACT)");
    return 1;
  }
  const AppProfile& profile = *classified->profile;
  const std::string reference = target.name.substr(0, target.name.size() - profile.data_extension.size());
  if (utf8::CharCount(reference) > 4) {
    // The File menu takes a reference of 4 characters: a longer name could never be loaded or saved.
    Complain(options.to + ": the reference " + Quoted(reference) + " has " +
             std::to_string(utf8::CharCount(reference)) + " characters where a reference holds 4; nothing written");
    return 1;
  }
  std::string bytes;
  if (!ReadInput(in, bytes)) return 1;

  ImportSettings settings;
  settings.cut = options.cut;
  settings.reference = options.reference;
  settings.description = options.description;
  settings.default_reference = reference;
  SystemClock clock;
  settings.today = clock.Today();
  FileContents contents;
  std::string error;
  const bool json = LooksLikeJson(in, bytes);
  if (!(json ? ImportJson(profile, bytes, settings, contents, error)
             : ImportCsv(profile, bytes, settings, contents, error))) {
    Complain((in == "-" ? std::string("standard input") : in) + ": " + error + "; nothing written");
    return 1;
  }

  FileSystem files(target.directory);
  TableStore store(files, profile);
  // A running copy that holds the table would otherwise save over the import, or the import over its work.
  if (const int code = store.Lock(target.name); code != kOk) {
    // Who holds it, as the lock file says; without a holder, something else is at the lock file's name.
    const std::string holder = store.TakeLockHolder();
    Complain(options.to + ": " + std::string(IoResultText(code)) +
             (holder.empty() ? std::string(" (its lock cannot be had)")
                             : " (another copy of the program holds it: " + holder + ")") +
             "; nothing written");
    return 1;
  }
  std::optional<std::string> existing;
  if (files.Exists(target.name)) {
    existing = target.name;
  } else {
    existing = files.FindIgnoringCase(target.name);
  }
  if (existing && !options.force) {
    Complain(options.to + ": " + *existing +
             " is there already; nothing written (--force makes it the backup and writes the new file)");
    return 1;
  }
  return WriteOverTable(store, options.to, target.name, settings.default_reference, contents, existing.has_value()) ? 0
                                                                                                                    : 1;
}

bool WriteOverTable(TableStore& store, const std::string& shown, const std::string& name, const std::string& reference,
                    const FileContents& contents, bool existing) {
  const DataSet table = ToDataSet(store.profile(), contents);
  if (existing) {
    // The File menu's backup: the old data file becomes the backup, replacing the old backup.
    const int code = store.MoveToBackup(reference);
    if (code != kOk) {
      Complain(shown + ": the old file could not be made the backup: " + std::string(IoResultText(code)) +
               "; nothing written");
      return false;
    }
  }
  const int code = store.WriteAs(table, name);
  if (code != kOk) {
    Complain(shown + ": " + std::string(IoResultText(code)) + (existing ? "; the old file is the backup now" : ""));
    return false;
  }
  return true;
}

}  // namespace korveda::cli
