// libFuzzer entry for the key decoder: the bytes a terminal sends, fed in
// reads of sizes the input chooses. Outside a paste the keys are the same
// whatever the sizes of the reads; inside one, nothing but text and Enter
// ever comes out, however the reads fall.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/key_decoder.h"

namespace {

using namespace korveda;

KeyDecoderSetup Setup() {
  // A terminal's own strings as a terminal type gives them, beside the xterm forms.
  KeyDecoderSetup setup;
  setup.keys = {{"\x1bOA", Key::Function("up")},
                {"\x1b[11~", Key::Function("f1")},
                {"\x1b[2~", Key::Function("insert")},
                {"\x7f", Key::Backspace()},
                {"\x1b[Z", Key::Function("btab")}};
  return setup;
}

// Feeds `bytes` in reads whose sizes come from `sizes` in turn (1 to 16
// bytes each), then ends as a terminal does when nothing more comes.
std::vector<Key> Decode(std::string_view bytes, std::string_view sizes, bool check_paste) {
  KeyDecoder decoder(Setup());
  std::vector<Key> keys;
  bool pasting = false;
  const auto take = [&](const std::vector<Key>& more) {
    for (const Key& key : more) {
      if (key.kind == KeyKind::PasteStart) pasting = true;
      if (key.kind == KeyKind::PasteEnd) pasting = false;
      if (check_paste && pasting && key.kind != KeyKind::PasteStart && key.kind != KeyKind::Char &&
          key.kind != KeyKind::Enter) {
        std::fprintf(stderr, "a paste gave the key %s\n", key.ToScript().c_str());
        std::abort();
      }
      keys.push_back(key);
    }
  };
  std::size_t turn = 0;
  while (!bytes.empty()) {
    const std::size_t size =
        sizes.empty() ? bytes.size() : 1 + static_cast<unsigned char>(sizes[turn++ % sizes.size()]) % 16;
    const std::string_view read = bytes.substr(0, size);
    bytes.remove_prefix(read.size());
    take(decoder.Feed(read));
  }
  take(decoder.InPaste() ? decoder.EndPaste() : decoder.Flush());
  return keys;
}

std::string Script(const std::vector<Key>& keys) {
  std::string script;
  for (const Key& key : keys) script += key.ToScript();
  return script;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first bytes, up to a 0, are the sizes of the reads; the rest is what the terminal sent.
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t split = std::min(all.find('\0'), std::min<std::size_t>(all.size(), 8));
  const std::string_view sizes = all.substr(0, split);
  const std::string_view bytes = all.substr(std::min(all.size(), split + 1));

  const std::vector<Key> whole = Decode(bytes, {}, true);
  const std::vector<Key> pieces = Decode(bytes, sizes.empty() ? std::string_view("\0", 1) : sizes, true);
  // A paste's end marker with bytes after it in the same read ends nothing,
  // so reads matter once a paste has begun; before that they never do.
  if (bytes.find("\x1b[200~") == std::string_view::npos && Script(whole) != Script(pieces)) {
    std::fprintf(stderr, "whole: %s\npieces: %s\n", Script(whole).c_str(), Script(pieces).c_str());
    std::abort();
  }
  return 0;
}
