// Writing HTML from other people's texts: every field escaped, its control
// characters shown as the list shows them, and the page's frame, whose
// security policy lets it load nothing and run nothing.
#pragma once

#include <string>
#include <string_view>

namespace korveda::cli {

/// The character reference markup (HTML and XML alike) writes for & < > " ',
/// or nothing for any other character.
std::string_view CharacterReference(char c);

/// The text as HTML character data or attribute value: control characters
/// and bytes that are no UTF-8 as Escaped shows them, then & < > " ' as
/// character references.
std::string HtmlText(std::string_view text);

/// The text in a <bdi>, so that a right-to-left mark or override in it
/// cannot turn the words around it.
std::string Isolated(std::string_view text);

/// The page's own style sheet, the only style it uses.
std::string_view ReportStyleSheet();

/// The Content-Security-Policy the page carries: nothing from anywhere, no
/// script, and only its own style sheet, named by its hash.
std::string ReportSecurityPolicy();

/// From <!DOCTYPE html> to the opening <body>, with the title.
std::string PageStart(std::string_view title);

/// The closing tags.
std::string_view PageEnd();

}  // namespace korveda::cli
