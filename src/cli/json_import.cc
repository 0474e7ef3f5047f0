// A JSON export read into a table, with the line of every key noted so that a
// refusal can name it.
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "cli/import_fields.h"
#include "cli/table.h"

namespace korveda::cli {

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

  // The counter belongs to the caller and is shared by every copy of the iterator, so a line end
  // counts once only as long as a single copy walks the bytes.
  LineCountingIterator(const char* at, int* line) : at_(at), line_(line) {}
  reference operator*() const { return *at_; }
  LineCountingIterator& operator++() {
    // The count rises when a line feed is passed, so the line feed itself still belongs to the
    // line it ends.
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

  // The parser calls these as it reads. A false from one of them stops it at once without a call
  // to parse_error, so the refusal already in error stands.
  bool null() { return Add(nullptr); }
  bool boolean(bool value) { return Add(value); }
  bool number_integer(Json::number_integer_t value) { return Add(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return Add(value); }
  bool number_float(Json::number_float_t value, const std::string&) { return Add(value); }
  bool string(std::string& value) { return Add(value); }
  // JSON text has no binary values; the parser's interface asks for the method all the same.
  bool binary(Json::binary_t& value) { return Add(Json::binary(value)); }
  bool start_object(std::size_t) { return Open(Json::object()); }
  bool start_array(std::size_t) { return Open(Json::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(std::string& name) {
    // The value of an earlier key is in place by the time the next key arrives, so every earlier
    // member is seen here. Without the check a later value would silently replace the first.
    if (open_.back()->contains(name)) {
      error = "line " + std::to_string(*line_) + ": " + Quoted(name) + " a second time";
      return false;
    }
    key_ = name;
    // A column in the first row is noted as /rows/0/ and its name, the same path JsonImport puts
    // together when it refuses that field.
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
  // A text, number or null inside a list gets no entry, only its list does.
  std::map<std::string, int> lines;
  std::string error;

  // As in a JSON pointer, a/b becomes a~1b and a~b becomes a~0b, so a slash in a name is not taken
  // for a step down. Names from the document must go through here before a lookup in lines, or the
  // note is missed.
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
      // The size before the push is the index of the new element: the first row gets /rows/0.
      path = paths_.back() + "/" + std::to_string(parent.size());
      // Growing the list may move its earlier elements, but those are closed by now, so no pointer
      // in open_ is left dangling.
      parent.push_back(std::move(value));
      return &parent.back();
    }
    path = paths_.back() + "/" + Escaped(key_);
    // key_ still names this member, because keys nested inside the value arrive only after the
    // value has its place.
    parent[key_] = std::move(value);
    return &parent[key_];
  }
  // Refused as soon as the document holds more than any export can, so that
  // an input costs memory in proportion to what an export holds at most.
  bool Counted() {
    // Counted before it is stored: with a limit of 10 the tenth value passes and the eleventh
    // never reaches the document.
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
    // Tested before the new level is pushed: the document finds 0 open, its rows 1, a row 2. A
    // list or object inside a row finds 3 and is refused.
    if (open_.size() >= static_cast<std::size_t>(kImportDepth)) {
      error = "line " + std::to_string(*line_) + ": lists and objects nested deeper than the " +
              std::to_string(kImportDepth) + " levels of an export";
      return false;
    }
    std::string path;
    Json* placed = Place(std::move(value), path);
    // A list or object under a key keeps the line key() noted, even if its bracket stands on a
    // later line. The document itself and the elements of a list have no key and are noted here.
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
  // The containers still being read, outermost first, as pointers into root. paths_ holds the path
  // of each at the same index, so the two must grow and shrink together.
  std::vector<Json*> open_;
  std::vector<std::string> paths_;
  std::string key_;
};

// Checks the finished document against the profile and fills the contents, stopping at the first
// refusal. It keeps references only, so the builder, the settings and the error text must outlive
// it.
class JsonImport {
 public:
  JsonImport(const AppProfile& profile, const ImportSettings& settings, const LineNotingBuilder& built,
             std::string& error)
      : profile_(profile), settings_(settings), lines_(built.lines), error_(error) {}

  bool Read(const Json& doc, FileContents& contents) {
    if (!doc.is_object()) return Fail("", "the export is not a JSON object");
    // Members come sorted by name, not in the order of the file, so of several unknown keys the
    // first by name is the one refused.
    for (const auto& [name, value] : doc.items()) {
      (void)value;
      if (name != "application" && name != "reference" && name != "description" && name != "updated" &&
          name != "rows" && !(name == "keys" && profile_.key_texts.count > 0))
        return Fail("/" + LineNotingBuilder::Escaped(name), "unknown key " + Quoted(name));
    }
    // A document without this key is accepted; one that names another application is not.
    if (doc.contains("application")) {
      const Json& application = doc["application"];
      if (!application.is_string() || application.get<std::string>() != profile_.title)
        return Fail("/application",
                    "\"application\" is not " + Quoted(profile_.title) + ", the application of the file to make");
    }
    // The table is named by the file it goes to, never by the file it came from: a save would write that one.
    std::string reference = settings_.default_reference, description, exported_reference;
    // Only the type is checked: the text read here goes no further.
    if (doc.contains("reference") && !Text(doc, "reference", exported_reference)) return false;
    // With --description the document's own may be missing or of any type; without it the key is
    // required.
    if (!settings_.description && !Text(doc, "description", description)) return false;
    if (!ReadDate(doc, contents.date)) return false;
    if (!Rows(doc, contents)) return false;
    if (!Keys(doc, contents)) return false;
    return HeaderValues(settings_, reference, description, contents, error_);
  }

 private:
  // Without a note for the path the message goes out with no line. The empty path is the document
  // itself, so a missing key is reported at the line where the document begins. The result is
  // false in every case, for callers to return directly.
  bool Fail(const std::string& path, const std::string& message) {
    const auto found = lines_.find(path);
    error_ = (found != lines_.end() ? "line " + std::to_string(found->second) + ": " : std::string()) + message;
    return false;
  }

  // The name goes into the path unescaped, so callers must pass names without ~ or /.
  bool Text(const Json& doc, const std::string& name, std::string& out) {
    if (!doc.contains(name)) return Fail("", "no " + Quoted(name));
    if (!doc[name].is_string()) return Fail("/" + name, Quoted(name) + " is not a text");
    out = doc[name].get<std::string>();
    return true;
  }

  // Each part takes one to five digits and no calendar check is made. For 2024-3-07 the parts end
  // at positions 4, 6 and 9, the last being the end of the text, which gives 2024, 3 and 7.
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
    // Kept from row to row: an entry is read only after the current row has set it, since a
    // missing column is refused first.
    std::vector<std::string> paths(columns.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const std::string row_path = "/rows/" + std::to_string(r);
      // r counts from 0, so with a capacity of 50 the row at index 49 is the last one taken.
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
        // The builder catches a repeated name, but a key and its heading are two names for one
        // column and meet only here.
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
          // Null is refused for an amount, unlike in the other columns.
          if (!value.is_number()) return Fail(path, where + ": " + value.dump() + " is not a number");
          row.amount[column.index] = value.get<double>();
          continue;
        }
        std::optional<std::string> plain;
        // In a numeric column 15 becomes the text "15". The numbers 15.0 and -1 fit no branch and
        // are refused, as is 15 in a column that is not numeric.
        if (column.numeric && value.is_number_integer() && value.get<long>() >= 0) {
          plain = std::to_string(value.get<long>());
        } else if (value.is_string()) {
          plain = value.get<std::string>();
        } else if (!value.is_null()) {
          return Fail(path,
                      where + (column.numeric ? " is not a whole number, a text or null" : " is not a text or null"));
        }
        // Null leaves plain empty: there is no width to check, and HeldValue is told that there is
        // no value.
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

  // The list must have exactly the profile's count, with null standing for a text that has no
  // value. Refusals name the line of "keys", as its elements have none noted.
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

// Works in two passes: the parser feeds the builder, which makes the document and the line notes,
// then JsonImport turns both into contents. On false the contents may be partly filled.
bool ImportJson(const AppProfile& profile, std::string_view bytes, const ImportSettings& settings,
                FileContents& contents, std::string& error) {
  // Rows and key texts are appended later, so they must start out empty.
  contents = FileContents{};
  // The iterators advance this and the builder reads it, so it has to outlive both.
  int line = 1;
  // Every field of every row, the rows and their objects, the key texts and
  // the few values of the header, twice over.
  const std::size_t columns = TableColumns(profile).size();
  // With 50 rows of 14 columns and no key texts this is 50 * 15 + 8 = 758, and the builder is
  // allowed 1516.
  const std::size_t most = static_cast<std::size_t>(profile.capacity) * (columns + 1) +
                           static_cast<std::size_t>(profile.key_texts.count) + 8;
  LineNotingBuilder builder(&line, 2 * most);
  const LineCountingIterator first(bytes.data(), &line), last(bytes.data() + bytes.size(), &line);
  // False for bad syntax and for a refusal by the builder alike; either way the reason is in
  // builder.error.
  if (!Json::sax_parse(first, last, &builder)) {
    error = builder.error;
    return false;
  }
  return JsonImport(profile, settings, builder, error).Read(builder.root, contents);
}

}  // namespace korveda::cli
