/*
 * Builds the fixed frame of an HTML page and turns texts into HTML. PageStart opens the document
 * with the policy and the style sheet, the caller adds the body, and PageEnd closes what PageStart
 * opened. Texts go through HtmlText, directly or by way of Isolated; the policy and the page share
 * kStyle, so the two cannot drift apart.
 */
#include "cli/html_writing.h"

#include "cli/data_files.h"
#include "cli/sha256.h"

namespace korveda::cli {

namespace {

// Screen and paper alike: tables scroll sideways on a narrow screen rather
// than squeeze; on paper each table starts a sheet, its heading rows repeat
// on every sheet and no row is split. The paper's size is the printer's.
constexpr std::string_view kStyle = R"(
:root { color-scheme: light; }
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; font-size: 15px; line-height: 1.35;
  color: #111; background: #fff; margin: 1rem; }
h1 { font-size: 1.6em; margin: 0 0 .3em; }
h2 { font-size: 1.3em; margin: 1.2em 0 .3em; }
h3 { font-size: 1.05em; margin: 1em 0 .3em; }
p, ul, dl { margin: .3em 0; }
dl.about { display: grid; grid-template-columns: max-content auto; gap: .1em 1em; }
dl.about dt { font-weight: bold; }
dl.about dd { margin: 0; overflow-wrap: anywhere; }
.scroll { overflow-x: auto; max-width: 100%; }
table { border-collapse: collapse; margin: .4em 0 1em; }
caption { text-align: left; font-weight: bold; padding: .2em 0; }
th, td { border: 1px solid #aaa; padding: .15em .45em; text-align: left; vertical-align: top; }
thead th { background: #e8e8e8; }
tbody th[scope="rowgroup"] { background: #f4f4f4; }
.number { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
th.number { text-align: right; }
td.code { font-family: "DejaVu Sans Mono", monospace; white-space: pre; }
figure.chart { margin: .5em 0 1em; }
figure.chart svg { display: block; }
figcaption { font-size: .9em; color: #333; margin-top: .3em; }
.problem { overflow-wrap: anywhere; }
@page { margin: 14mm 12mm; }
@media print {
  body { margin: 0; font-size: 9.5pt; }
  section.table + section.table { break-before: page; }
  h2, h3, caption { break-after: avoid; }
  thead { display: table-header-group; }
  tr, dl.about { break-inside: avoid; }
  .scroll { overflow: visible; }
  figure.chart svg { width: 100%; height: auto; }
}
)";

}  // namespace

// An empty result means that the character may stand as it is.
std::string_view CharacterReference(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\'':
      return "&#39;";
    default:
      return {};
  }
}

std::string HtmlText(std::string_view text) {
  // Control characters become visible backslash text first, then the markup characters are
  // replaced: an ESC byte followed by < comes out as \033&lt;.
  const std::string shown = Escaped(text);
  std::string out;
  out.reserve(shown.size());
  // Going byte by byte does not break UTF-8: the five characters are ASCII, and the bytes of a
  // longer character are all 0x80 or above.
  for (const char c : shown) {
    const std::string_view reference = CharacterReference(c);
    if (reference.empty())
      out += c;
    else
      out += reference;
  }
  return out;
}

// The bdi element keeps right-to-left text from reordering what stands next to it.
std::string Isolated(std::string_view text) { return "<bdi>" + HtmlText(text) + "</bdi>"; }

std::string_view ReportStyleSheet() { return kStyle; }

std::string ReportSecurityPolicy() {
  // The hash admits one inline style element, with exactly these bytes; even a space added between
  // the style tags would make a browser drop the sheet. base-uri and form-action are named because
  // they do not fall back to default-src.
  return "default-src 'none'; style-src 'sha256-" + Base64(Sha256(kStyle)) + "'; base-uri 'none'; form-action 'none'";
}

// The policy stands ahead of the style element because a policy in a meta element governs only
// what follows it.
std::string PageStart(std::string_view title) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
         ReportSecurityPolicy() +
         "\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>" +
         HtmlText(title) + "</title>\n<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n";
}

std::string_view PageEnd() { return "</body>\n</html>\n"; }

}  // namespace korveda::cli
