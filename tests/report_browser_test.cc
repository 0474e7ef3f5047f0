// The report in a real browser: headless Chromium with every request sent to
// a loopback listener that must see none, the rendered DOM, the print-out at
// A4 and Letter (pdfinfo, pdftotext), and the boxes of the laid-out page at
// desktop and phone width, measured by a script put into a copy of the page.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "apps/budget/totals.h"
#include "cli/sha256.h"
#include "cli/table.h"
#include "command_line_run.h"
#include "harness.h"
#include "real_program.h"
#include "report_fixture.h"
#include "text.h"

namespace korveda::testing {
namespace {

// Every request Chromium could make goes to a proxy on the loopback: this
// listener, which notes each request's first line and closes it unanswered,
// so that nothing waits on it.
class Listener {
 public:
  // Binding with the port left at zero lets the kernel choose a free one, and getsockname reads it
  // back for port(). The thread starts last, because Serve uses fd_ from its first turn.
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd_, 64) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      ADD_FAILURE() << "no loopback listener";
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  // The order matters: the flag ends Serve's loop, the join waits until the thread has let go of
  // fd_, and only then is the socket closed. The wait can last a poll of 100 ms, or a second if a
  // client has connected and sent nothing.
  ~Listener() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  int port() const { return port_; }
  /// The first line of each request that came since the last call.
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The exchange empties the list under the same lock that Serve takes to append, so no request
    // is lost or handed out twice between two calls.
    return std::exchange(requests_, {});
  }

 private:
  // Clients are served one at a time on the listener's own thread. The poll's time limit is what
  // lets the loop look at stop_ again when nobody connects.
  void Serve() {
    while (!stop_) {
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      const int client = accept(fd_, nullptr, nullptr);
      if (client < 0) continue;
      // Without this limit of one second, a client that connects and stays silent would hold up
      // both the next client and the destructor's join. Such a client is still noted, as an empty
      // string.
      const timeval wait{1, 0};
      setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      char buffer[512];
      const ssize_t got = recv(client, buffer, sizeof buffer, 0);
      const std::string text(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
      close(client);
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(text.substr(0, text.find('\r')));
    }
  }

  int fd_ = -1;
  int port_ = 0;
  // Atomic because the destructor sets it on one thread while Serve reads it on another, outside
  // the mutex.
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// One run of the browser: flags go into the shell line unquoted, so that several split into words
// and their paths must hold no blanks; page is an absolute path, made a file URL; out is empty
// until RunChromium fills it with what the run wrote to standard output.
struct Launch {
  std::string flags;
  std::string page;
  std::string out;
};

// Headless Chromium runs, all at once, each with a profile of its own and the network only through the listener.
void RunChromium(const std::string& chromium, const Listener& listener, std::vector<Launch>& launches) {
  // Holds the profiles and the captured outputs. The outputs are read back into the launches
  // before this goes out of scope.
  ScratchDir work;
  std::string script;
  for (std::size_t i = 0; i < launches.size(); ++i) {
    const std::string n = std::to_string(i);
    // Each command ends in "&" and so runs in the background, with timeout bounding it at 120
    // seconds. Separate profiles matter because Chromium locks the one it uses. The "<-loopback>"
    // entry takes away the built-in rule that loopback addresses skip the proxy, and the resolver
    // rule fails every name looked up directly, sparing only the proxy's own address.
    script += "timeout 120 " + Quote(chromium) +
              " --headless --no-sandbox --disable-gpu --no-first-run --no-default-browser-check"
              " --disable-background-networking --disable-component-update --disable-sync --disable-extensions"
              " --user-data-dir=" +
              Quote(work.path() + "/profile" + n) +
              " --proxy-server=http://127.0.0.1:" + std::to_string(listener.port()) +
              " --proxy-bypass-list='<-loopback>'" + " --host-resolver-rules='MAP * ~NOTFOUND, EXCLUDE 127.0.0.1'" +
              " " + launches[i].flags + " " + Quote("file://" + launches[i].page) + " >" +
              Quote(work.path() + "/out" + n) + " 2>/dev/null &\n";
  }
  // The final "wait" keeps the shell from returning until the background runs have ended; without
  // it the outputs would be read half written.
  Shell(script + "wait");
  for (std::size_t i = 0; i < launches.size(); ++i)
    launches[i].out = ReadFile(work.path() + "/out" + std::to_string(i));
}

// A copy of the page with something of the test's own before </head> or </body>.
std::string Copy(std::string page, const std::string& head, const std::string& body) {
  // The first </head> and the last </body> are taken, so that a like piece of text inside the body
  // does not draw the insertion away from the page's end. A page lacking either tag makes insert
  // throw std::out_of_range.
  page.insert(page.find("</head>"), head);
  page.insert(page.rfind("</body>"), body);
  return page;
}

// The page's policy, allowing one more style sheet: the test's paper size.
std::string WithPaper(const std::string& page, const std::string& size) {
  // This one string is both the element's content and the input of the hash below. A policy hash
  // covers the exact text between the style tags, so even an added blank on one side alone would
  // make the browser ignore the sheet.
  const std::string style = "@page { size: " + size + "; }";
  std::string copy = Copy(page, "<style>" + style + "</style>", "");
  const std::string policy = "style-src ";
  // The hash goes in directly after the directive's name, ahead of the sources already listed, so
  // those stay in force.
  copy.insert(copy.find(policy) + policy.size(), "'sha256-" + cli::Base64(cli::Sha256(style)) + "' ");
  return copy;
}

// Cuts from the start of the meta tag through its first '>', which relies on the policy's text
// holding no '>' itself. A page without the tag makes erase throw.
std::string WithoutPolicy(std::string page) {
  const std::size_t start = page.find("<meta http-equiv=\"Content-Security-Policy\"");
  page.erase(start, page.find('>', start) + 1 - start);
  return page;
}

// Text of markup: tags left out, character references read.
std::string TextOf(const std::string& html) {
  std::string text;
  for (std::size_t i = 0; i < html.size(); ++i) {
    if (html[i] == '<') {
      i = html.find('>', i);
      continue;
    }
    text += html[i];
  }
  // "&amp;" has to come last. The field text "&lt;" stands in markup as "&amp;lt;": the first pass
  // finds nothing in it, and the last turns it into "&lt;", as it should read. Taken first, it
  // would leave "&lt;" for a later pass to turn into "<". Moving on by the length of the
  // replacement keeps a character just written from being read again.
  for (const auto& [entity, c] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", "\xc2\xa0"}, {"&amp;", "&"}})
    for (std::size_t pos = 0; (pos = text.find(entity, pos)) != std::string::npos; pos += c.size())
      text.replace(pos, entity.size(), c);
  return text;
}

// The rendered page's table sections by their headings ("DECISION BIG").
std::map<std::string, std::string> Sections(const std::string& dom) {
  std::map<std::string, std::string> sections;
  for (std::size_t pos = 0; (pos = dom.find("<section class=\"table\"", pos)) != std::string::npos;) {
    const std::size_t end = dom.find("</section>", pos);
    const std::string section = dom.substr(pos, end - pos);
    const std::size_t h2 = section.find("<h2");
    // The 5 is the length of "</h2>", so the heading goes to TextOf with its closing tag complete.
    // Two sections with the same heading would fall together here, which the test notices by
    // comparing the number of sections with the number of tables.
    sections[TextOf(section.substr(h2, section.find("</h2>", h2) - h2 + 5))] = section;
    pos = end;
  }
  return sections;
}

// The rows of a section's tables: the row number heading each, and its cells' texts.
std::map<int, std::vector<std::string>> RowsOf(const std::string& section, const std::string& caption) {
  std::map<int, std::vector<std::string>> rows;
  // Reads the first table whose caption begins with the given text, up to its closing tag, so that
  // numbered rows of other tables in the section do not mix in.
  const std::size_t table = section.find("<caption>" + caption);
  const std::string part = section.substr(table, section.find("</table>", table) - table);
  const std::string head = "<th scope=\"row\" class=\"number\">";
  for (std::size_t pos = 0; (pos = part.find(head, pos)) != std::string::npos;) {
    const std::size_t end = part.find("</tr>", pos);
    const std::string row = part.substr(pos, end - pos);
    std::vector<std::string> cells;
    // The row number sits in a th and so is not among the cells: cells[0] is the first td. Each
    // piece starts at its opening tag, which TextOf drops along with tags nested in the cell.
    for (std::size_t td = 0; (td = row.find("<td", td)) != std::string::npos;) {
      const std::size_t close = row.find("</td>", td);
      cells.push_back(TextOf(row.substr(td, close - td)));
      td = close;
    }
    // The number shown is the key, whatever order the rows stand in, so the caller can look up row
    // r directly even where the page groups its rows. A heading without digits makes stoi throw.
    rows[std::stoi(TextOf(row.substr(0, row.find("</th>"))))] = cells;
    pos = end;
  }
  return rows;
}

// Counts occurrences that do not overlap. The text sought must not be empty, or the search would
// not advance.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t pos = 0; (pos = text.find(what, pos)) != std::string::npos; pos += what.size()) ++n;
  return n;
}

// The print-out: its page size and each sheet's text.
struct Printed {
  std::string size;
  std::vector<std::string> sheets;
};

// Two tools are set against each other: pdfinfo tells the page size and the number of pages, and
// pdftotext the text, in which a form feed ends each page. A failed print-out gives no sheets,
// which the callers' checks on the number of sheets catch.
Printed ReadPdf(const std::string& pdf) {
  const std::string pdfinfo = DebianTool("pdfinfo", "poppler-utils");
  const std::string pdftotext = DebianTool("pdftotext", "poppler-utils");
  Printed printed;
  const std::string info = Shell(Quote(pdfinfo) + " " + Quote(pdf));
  const std::size_t size = info.find("Page size:");
  if (size != std::string::npos) printed.size = info.substr(size, info.find('\n', size) - size);
  const std::size_t pages = info.find("Pages:");
  const int count = pages == std::string::npos ? 0 : std::stoi(info.substr(pages + 6));
  // With -layout, cells side by side on paper stay on one line of text, and the closing "-" sends
  // the text to standard output.
  const std::string text = Shell(Quote(pdftotext) + " -layout " + Quote(pdf) + " -");
  std::size_t start = 0;
  // What follows the last form feed is dropped, as it belongs to no page.
  for (std::size_t ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1)
    printed.sheets.push_back(text.substr(start, ff - start));
  EXPECT_EQ(static_cast<int>(printed.sheets.size()), count) << pdf;
  return printed;
}

// A sheet's first line that holds text, without the blanks around it.
std::string FirstLine(const std::string& sheet) {
  // A line of nothing but blanks is passed over, and a last line without a newline still counts.
  // An empty result therefore means a sheet with no text, which is how the test finds blank
  // sheets.
  for (std::size_t pos = 0; pos < sheet.size();) {
    std::size_t end = sheet.find('\n', pos);
    if (end == std::string::npos) end = sheet.size();
    const std::string line = sheet.substr(pos, end - pos);
    const std::size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos) return line.substr(first, line.find_last_not_of(' ') - first + 1);
    pos = end + 1;
  }
  return {};
}

// Measures the laid-out page: every text box inside its cell, no two cells
// of a row over each other, and nothing but the tables' and the chart's
// own boxes wider than the window.
constexpr const char* kLayoutCheck = R"(<script>
(function () {
  var outside = [], overlapping = [];
  var boxes = document.querySelectorAll('th, td, dt, dd, li, h1, h2, p, caption, figcaption');
  boxes.forEach(function (box) {
    var edge = box.getBoundingClientRect();
    var range = document.createRange();
    range.selectNodeContents(box);
    Array.prototype.forEach.call(range.getClientRects(), function (r) {
      if (r.width === 0 || r.height === 0) return;
      if (r.left < edge.left - 1 || r.right > edge.right + 1 || r.top < edge.top - 1 || r.bottom > edge.bottom + 1)
        outside.push(box.tagName + ' ' + box.textContent.slice(0, 40));
    });
  });
  document.querySelectorAll('tr').forEach(function (row) {
    var cells = Array.prototype.map.call(row.children, function (c) { return c.getBoundingClientRect(); });
    for (var i = 1; i < cells.length; ++i)
      if (cells[i].left < cells[i - 1].right - 2) overlapping.push(row.textContent.slice(0, 40));
  });
  var scrolling = 0;
  document.querySelectorAll('.scroll').forEach(function (s) { if (s.scrollWidth > s.clientWidth) ++scrolling; });
  var result = document.createElement('pre');
  result.id = 'layout';
  result.textContent = 'boxes=' + boxes.length + ' outside=' + outside.length + ' overlapping=' + overlapping.length +
      ' page=' + document.documentElement.scrollWidth + ' window=' + document.documentElement.clientWidth + ' scrolling=' + scrolling +
      ' amounts=' + getComputedStyle(document.querySelector('td.number')).textAlign + '|' +
      getComputedStyle(document.querySelector('td.number')).fontVariantNumeric +
      ' first=' + outside.slice(0, 3).join(' / ') + overlapping.slice(0, 3).join(' / ');
  document.body.appendChild(result);
})();
</script>)";

// Takes apart the line that kLayoutCheck leaves in the page, such as "boxes=4200 outside=0 ...
// first=". An empty map means that the script did not get to its end.
std::map<std::string, std::string> LayoutFigures(const std::string& dom) {
  const std::size_t start = dom.find("<pre id=\"layout\">");
  std::map<std::string, std::string> figures;
  if (start == std::string::npos) return figures;
  const std::string text = TextOf(dom.substr(start, dom.find("</pre>", start) - start));
  // The samples after " first=" are free text from the page and may hold blanks and '=' signs, so
  // they are cut off before the split into words and stored whole afterwards. The added blank ends
  // the last word, which the loop would otherwise miss.
  const std::string words = text.substr(0, text.find(" first=")) + " ";
  for (std::size_t pos = 0, blank; (blank = words.find(' ', pos)) != std::string::npos; pos = blank + 1) {
    const std::string word = words.substr(pos, blank - pos);
    const std::size_t eq = word.find('=');
    if (eq != std::string::npos) figures[word.substr(0, eq)] = word.substr(eq + 1);
  }
  figures["first"] = text.substr(text.find(" first=") + 7);
  return figures;
}

// Two projects are turned into reports by the program, then copies of the pages go through one
// batch of browser runs. The checks that follow read that batch's outputs and files, and a second
// run at the end proves the listener can see a request at all.
TEST(ReportInBrowser, EveryRowShownNothingRunNothingFetchedTotalsAsOnScreenAndPrintedSheetBySheet) {
  const std::string chromium = DebianTool("chromium", "chromium");
  ASSERT_FALSE(chromium.empty());
  ScratchDir dir, newcomer, pages;
  const auto tables = HostileProject();
  PutProject(dir, tables);
  // A file that is no table. It is not in tables, so it must add no section to the report, only
  // the message looked for further down.
  dir.Put("JUNK.ACT", "not\na table\n");
  PutProject(newcomer, NewcomerProject());
  const Result made = Korveda(dir, "report -o report.html");
  ASSERT_EQ(made.code, 0) << made.err;
  const Result small = Korveda(newcomer, "report -o report.html");
  ASSERT_EQ(small.code, 0) << small.err;
  const std::string page = dir.Get("report.html");
  const std::string newcomer_page = newcomer.Get("report.html");

  // The name ends in .invalid, a domain reserved never to exist, so a fetch could reach nothing
  // real; yet the proxy would be sent the full address and note it.
  const std::string canary = "<img src=\"http://canary.invalid/x.png\" alt=\"\">";
  pages.Put("page.html", page);
  pages.Put("canary.html", Copy(page, "", canary));
  pages.Put("a4.html", WithPaper(page, "A4"));
  pages.Put("letter.html", WithPaper(page, "letter"));
  pages.Put("newcomer-a4.html", WithPaper(newcomer_page, "A4"));
  pages.Put("newcomer-letter.html", WithPaper(newcomer_page, "letter"));
  // The policy is taken out of the layout copies so that it has no say over the script and the
  // style sheet added to them.
  pages.Put("layout.html", Copy(WithoutPolicy(page), "", kLayoutCheck));
  // Headless windows are 500 pixels wide at least: a phone's 390 is the page's own width.
  pages.Put("layout-phone.html", Copy(WithoutPolicy(page), "<style>html { width: 390px; }</style>", kLayoutCheck));
  const std::string& at = pages.path();
  // Later checks pick runs by position: 0 is the plain page, 1 the canary, 6 and 7 the layout at
  // desktop and phone width. A new launch belongs at the end, or those numbers must change with
  // it.
  std::vector<Launch> launches = {
      {"--dump-dom", at + "/page.html", {}},
      {"--dump-dom", at + "/canary.html", {}},
      {"--no-pdf-header-footer --print-to-pdf=" + at + "/a4.pdf", at + "/a4.html", {}},
      {"--no-pdf-header-footer --print-to-pdf=" + at + "/letter.pdf", at + "/letter.html", {}},
      {"--no-pdf-header-footer --print-to-pdf=" + at + "/newcomer-a4.pdf", at + "/newcomer-a4.html", {}},
      {"--no-pdf-header-footer --print-to-pdf=" + at + "/newcomer-letter.pdf", at + "/newcomer-letter.html", {}},
      {"--window-size=1280,900 --dump-dom", at + "/layout.html", {}},
      {"--window-size=390,844 --dump-dom", at + "/layout-phone.html", {}},
      {"--hide-scrollbars --window-size=1280,900 --screenshot=" + at + "/desktop.png", at + "/page.html", {}},
      {"--hide-scrollbars --window-size=390,844 --screenshot=" + at + "/phone.png", at + "/page.html", {}},
  };
  Listener listener;
  RunChromium(chromium, listener, launches);
  // Nothing asked for anything: not the page, not the canary its policy held back.
  // Chromium itself still calls its update and account services, whatever its flags say: those are its own.
  for (const std::string& request : listener.Requests())
    EXPECT_TRUE(request.find(".google.com") != std::string::npos ||
                request.find(".googleapis.com") != std::string::npos)
        << request;

  const std::string& dom = launches[0].out;
  // Needed before the counts of zero below, which an empty dump would also pass.
  ASSERT_NE(dom.find("</html>"), std::string::npos) << "no DOM from Chromium";
  // The canary's address in the dump shows that the element did reach the page, so the silence at
  // the listener is the policy's doing and not that of a failed insertion.
  EXPECT_NE(launches[1].out.find("canary.invalid"), std::string::npos);
  // Nothing ran and no field became an element.
  EXPECT_EQ(Count(dom, "<script"), 0u);
  // A field holding such markup comes out of the dump as "&lt;img", which this search does not
  // match; a hit means a real element.
  EXPECT_EQ(Count(dom, "<img"), 0u);
  EXPECT_EQ(dom.find("RAN</title>"), std::string::npos);
  EXPECT_NE(dom.find("<title>KORVEDA report: "), std::string::npos);

  const auto sections = Sections(dom);
  ASSERT_EQ(sections.size(), tables.size()) << dom.substr(0, 3000);
  for (const ProjectTable& table : tables) {
    const std::string title = std::string(table.profile->title) + " " + table.data.file_ref;
    ASSERT_TRUE(sections.count(title)) << title;
    const std::string& section = sections.at(title);
    // Columns of kind Cell are not compared here. The rest must stand in the same order as the
    // row's cells, since the two are matched by index.
    const std::vector<cli::Column> columns = [&] {
      std::vector<cli::Column> listed;
      for (const cli::Column& column : cli::TableColumns(*table.profile))
        if (column.kind != cli::Column::Kind::Cell) listed.push_back(column);
      return listed;
    }();
    const std::string caption = table.profile == &DecisionProfile()   ? "Actions"
                                : table.profile == &BudgetProfile()   ? "Rows"
                                : table.profile == &ScheduleProfile() ? "Rows"
                                                                      : "Drawings";
    const auto rows = RowsOf(section, caption);
    ASSERT_EQ(static_cast<int>(rows.size()), table.data.row_count) << title;
    // Rows count from 1 in the data as on the page, so rows[r] is the row headed r.
    for (int r = 1; r <= table.data.row_count; ++r) {
      ASSERT_TRUE(rows.count(r)) << title << " row " << r;
      const std::vector<std::string>& cells = rows.at(r);
      // More cells than columns are allowed and the extra ones are not compared; fewer would make
      // the loop below read past the end.
      ASSERT_GE(cells.size(), columns.size()) << title << " row " << r;
      for (std::size_t c = 0; c < columns.size(); ++c)
        EXPECT_EQ(cells[c], Shown(table.data.rows[static_cast<std::size_t>(r)], columns[c]))
            << title << " row " << r << " " << columns[c].key;
    }
    if (table.profile == &DecisionProfile() && table.data.row_count == 180) {
      // The open actions first: every row without a done mark before every row with one.
      const std::size_t last_open = section.rfind("<td>.</td>");
      EXPECT_EQ(last_open, std::string::npos) << "the never-entered mark is shown as nothing";
      const std::size_t done_group = section.find(">Done: 60<");
      ASSERT_NE(done_group, std::string::npos);
      // The first done mark in the whole section must be the first one after the "Done" heading. A
      // mark among the open actions would make the left side the smaller position.
      EXPECT_EQ(section.find("<td>Y</td>"), section.find("<td>Y</td>", done_group));
      EXPECT_NE(section.find(">Open: 120<"), std::string::npos);
    }
    if (table.profile == &ScheduleProfile()) {
      // Grid cells are two characters wide, and a dot with a blank or two blanks count as uncoded.
      // A row of "X ", ". " and "  " thus adds one, and the chart must have exactly one bar for
      // it.
      std::size_t coded = 0;
      for (int r = 1; r <= table.data.row_count; ++r)
        for (const std::string& cell : table.data.rows[static_cast<std::size_t>(r)].grid)
          coded += cell != ". " && cell != "  ";
      // Keeps the comparison below from passing on a nearly empty chart.
      EXPECT_GT(coded, 1000u);
      EXPECT_EQ(Count(section, "class=\"bar\""), coded);
      EXPECT_EQ(Count(section, "class=\"done\""), static_cast<std::size_t>(table.data.row_count));
      EXPECT_NE(section.find("<svg xmlns=\"http://www.w3.org/2000/svg\" xml:space=\"preserve\" role=\"img\""),
                std::string::npos);
      EXPECT_NE(section.find("<title>Bar chart of SCHEDULE BIG: 171 row(s)"), std::string::npos);
    }
    if (table.profile == &BudgetProfile()) {
      // The totals the screen shows for the same file.
      Session s;
      // The session gets a copy of the very file the report was made from, so both sets of totals
      // rest on the same data.
      s.dir().Put(table.file, dir.Get(table.file));
      s.Run("B " + Load("BIG"));
      const std::vector<std::string> panel = s.Lines(kTotalsValuesArea);
      std::vector<std::string> totals;
      for (std::size_t pos = 0; (pos = section.find("<td class=\"number total\">", pos)) != std::string::npos; ++pos)
        totals.push_back(TextOf(section.substr(pos, section.find("</td>", pos) - pos)));
      ASSERT_EQ(totals.size(), 4u);
      for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_GT(panel.size(), i);
        // The amount is the last word of the panel's line. With no blank in the line find_last_of
        // gives npos, and npos + 1 wraps to 0, so the whole line is taken.
        const std::string screen = panel[i].substr(panel[i].find_last_of(' ') + 1);
        EXPECT_EQ(totals[i], screen) << panel[i];
        // Two zeros would agree without showing that anything was added up.
        EXPECT_NE(screen, "0");
      }
    }
  }
  EXPECT_NE(dom.find("JUNK.ACT</bdi>: not a DECISION data file: line 2:"), std::string::npos);

  // Paper: the size asked for, no blank sheet, each table on a sheet of its
  // own with its heading rows on every sheet it runs on to.
  for (const auto& [pdf, size] :
       std::vector<std::pair<std::string, std::string>>{{"a4.pdf", "(A4)"}, {"letter.pdf", "(letter)"}}) {
    const Printed printed = ReadPdf(at + "/" + pdf);
    EXPECT_NE(printed.size.find(size), std::string::npos) << printed.size;
    ASSERT_GT(printed.sheets.size(), 20u) << pdf;
    EXPECT_LT(printed.sheets.size(), 80u) << pdf;
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < printed.sheets.size(); ++i) {
      const std::string first = FirstLine(printed.sheets[i]);
      EXPECT_FALSE(first.empty()) << pdf << ": sheet " << i + 1 << " is blank";
      for (const ProjectTable& table : tables)
        if (first == std::string(table.profile->title) + " " + table.data.file_ref) starts.push_back(i);
    }
    // One fewer than the tables, because the first table shares sheet 1 with the report's opening
    // and so is not that sheet's first line.
    EXPECT_EQ(starts.size(), tables.size() - 1) << pdf << ": each table after the first starts a sheet";
    EXPECT_NE(printed.sheets[0].find("DECISION BIG"), std::string::npos);
    // DECISION BIG runs from sheet 1 to the sheet before the next table's: its headings lead each of them.
    ASSERT_FALSE(starts.empty());
    // Indexes count from 0 and sheets from 1: if the next table starts at index 6, indexes 1 to 5
    // are checked, which are sheets 2 to 6.
    for (std::size_t i = 1; i < starts.front(); ++i)
      EXPECT_NE(FirstLine(printed.sheets[i]).find("Task or action to be completed"), std::string::npos)
          << pdf << " sheet " << i + 1 << ": " << FirstLine(printed.sheets[i]);
  }
  for (const auto& [pdf, size] : std::vector<std::pair<std::string, std::string>>{
           {"newcomer-a4.pdf", "(A4)"}, {"newcomer-letter.pdf", "(letter)"}}) {
    const Printed printed = ReadPdf(at + "/" + pdf);
    EXPECT_NE(printed.size.find(size), std::string::npos) << printed.size;
    // Four tables on four sheets: the first sheet opens with the project's title and carries the
    // DECISION table beneath it, so order[0] is searched for within the sheet while the others
    // must be first lines.
    ASSERT_EQ(printed.sheets.size(), 4u) << pdf;
    EXPECT_EQ(FirstLine(printed.sheets[0]), "Site works");
    const char* const order[] = {"DECISION JOB1", "BUDGET JOB1", "SCHEDULE JOB1", "REGISTER JOB1"};
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(FirstLine(printed.sheets[i]), order[i]) << pdf;
    EXPECT_NE(printed.sheets[0].find(order[0]), std::string::npos);
  }

  // The laid-out page at desktop and phone width.
  for (std::size_t i : {6u, 7u}) {
    const auto figures = LayoutFigures(launches[i].out);
    ASSERT_FALSE(figures.empty()) << "the layout check did not run";
    // Shows that the script measured the full tables, without which zero boxes outside would mean
    // little.
    EXPECT_GT(std::stoi(figures.at("boxes")), 4000);
    EXPECT_EQ(figures.at("outside"), "0") << figures.at("first");
    EXPECT_EQ(figures.at("overlapping"), "0") << figures.at("first");
    // Only the tables and the chart scroll sideways, never the page.
    EXPECT_EQ(figures.at("page"), figures.at("window"));
    EXPECT_EQ(figures.at("amounts"), "right|tabular-nums");
  }
  EXPECT_GE(std::stoi(LayoutFigures(launches[7].out).at("scrolling")), 5) << "at phone width the wide tables scroll";
  for (const auto& [png, width] :
       std::vector<std::pair<std::string, unsigned>>{{"desktop.png", 1280}, {"phone.png", 390}}) {
    const std::string shot = ReadFile(at + "/" + png);
    ASSERT_GT(shot.size(), 24u) << png;
    EXPECT_EQ(shot.substr(1, 3), "PNG");
    // The cast through unsigned char matters where char is signed: byte 134 would otherwise become
    // negative and spoil the bits joined to it.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(shot[i])); };
    // A PNG starts with 8 bytes of signature, then the first chunk's 4 bytes of length and 4 of
    // type, so the width lies at offset 16, highest byte first. For 390 the bytes are 0, 0, 1 and
    // 134: 1 << 8 is 256, and 256 + 134 = 390.
    EXPECT_EQ(byte(16) << 24 | byte(17) << 16 | byte(18) << 8 | byte(19), width) << png;
  }

  // The listener does see a request: a copy without the policy fetches the canary through it.
  pages.Put("open.html", Copy(WithoutPolicy(page), "", canary));
  // This runs apart from the first batch, after its requests were taken from the listener, so that
  // the fetch expected here cannot be mistaken for one made by the untouched page.
  std::vector<Launch> open = {{"--dump-dom", at + "/open.html", {}}};
  RunChromium(chromium, listener, open);
  const std::vector<std::string> requests = listener.Requests();
  // A browser sends a proxy the whole address in the request line, not just the path, hence the
  // exact text looked for.
  EXPECT_NE(std::find(requests.begin(), requests.end(), "GET http://canary.invalid/x.png HTTP/1.1"), requests.end());
}

}  // namespace
}  // namespace korveda::testing
