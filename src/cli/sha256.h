// SHA-256 (FIPS 180-4), for the hash a Content-Security-Policy names a
// page's own style sheet by.
#pragma once

#include <string>
#include <string_view>

namespace korveda::cli {

/// The 32 bytes of the digest.
std::string Sha256(std::string_view bytes);

/// The bytes in base64 (RFC 4648, with padding).
std::string Base64(std::string_view bytes);

}  // namespace korveda::cli
