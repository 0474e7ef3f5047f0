#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace korveda {

void PrintTo(KeyDecoder::Wait wait, std::ostream* out) {
  static constexpr const char* kNames[] = {"None", "Key", "Character", "PasteEnd"};
  *out << kNames[static_cast<int>(wait)];
}

namespace {

std::string Script(const std::vector<Key>& keys) {
  std::string out;
  for (const Key& key : keys) out += key.ToScript();
  return out;
}

// A terminal whose keys are not all xterm forms (rxvt's F1, a keypad Enter).
KeyDecoderSetup RxvtLike() {
  KeyDecoderSetup setup;
  setup.keys = {{"\x1b[11^", Key::Function("f1")}, {"\x1bOM", Key::Enter()}, {"\x1b[a", Key::Function("s-up")}};
  return setup;
}

using Wait = KeyDecoder::Wait;

struct Case {
  const char* what;
  std::vector<std::string> chunks;
  // The keys in script notation; raw bytes stand for one-byte characters.
  std::string expected;
  // What the decoder waits for after the last chunk: the last keys come only
  // from a flush after that wait (the end of a paste after its quiet second).
  Wait wait = Wait::None;
  KeyDecoderSetup setup = {};
};

// The keys the chunks give, with the flush or paste end that a terminal
// calls after the wait; checks that the wait is the expected one.
std::vector<Key> DecodeAll(const Case& c) {
  KeyDecoder decoder(c.setup);
  std::vector<Key> keys;
  for (const std::string& chunk : c.chunks)
    for (Key& key : decoder.Feed(chunk)) keys.push_back(std::move(key));
  EXPECT_EQ(decoder.Waiting(), c.wait) << Script(keys);
  for (Key& key : c.wait == Wait::PasteEnd ? decoder.EndPaste() : decoder.Flush()) keys.push_back(std::move(key));
  EXPECT_EQ(decoder.Waiting(), Wait::None);
  EXPECT_FALSE(decoder.Holding());
  return keys;
}

void ExpectKeys(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Key> keys = DecodeAll(c);
    const std::vector<Key> expected = ParseKeys(c.expected);
    EXPECT_EQ(Script(keys), Script(expected));
    EXPECT_TRUE(keys == expected) << "same script, other kinds: " << Script(keys);
  }
}

TEST(KeyDecoder, TurnsTerminalBytesIntoKeys) {
  const std::vector<Case> cases = {
      {"a lone Escape waits for the delay", {"\x1b"}, "<esc>", Wait::Key},
      {"Escape then a letter answers at once", {"\x1bq"}, "<esc>q"},
      {"Escape then a word that starts like SS3", {"\x1bOffice move"}, "<esc>Office move"},
      {"Escape then a word that starts like CSI", {"\x1b[draft] plan"}, "<esc>[draft] plan"},
      {"Escape then an unknown CSI with parameters", {"\x1b[12;3x"}, "<esc>[12;3x"},
      {"a private-mode CSI is no key", {"\x1b[?25h"}, "<esc>[?25h"},
      {"too long a parameter run is typed text",
       {"\x1b[" + std::string(20, '1') + "A"},
       "<esc>[" + std::string(20, '1') + "A"},
      {"Escape then an open CSI: flushed as typed", {"\x1b[1;"}, "<esc>[1;", Wait::Key},
      {"Escape Escape then a cursor key", {"\x1b\x1b[A"}, "<esc><up>"},
      {"cursor keys, plain and with modifiers",
       {"\x1b[A\x1b[B\x1b[C\x1b[D\x1b[1;5A\x1b[1;2D\x1b[1;8C"},
       "<up><down><right><left><c-up><s-left><s-a-c-right>"},
      {"home and end in both forms", {"\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[7~\x1b[8~"}, "<home><end><home><end><home><end>"},
      {"editing and paging keys",
       {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[3;5~\x1b[Z"},
       "<ins><del><pgup><pgdn><c-del><btab>"},
      {"function keys",
       {"\x1b[11~\x1b[15~\x1b[17~\x1b[21~\x1b[24~\x1b[24;3~\x1b[1;2P"},
       "<f1><f5><f6><f10><f12><a-f12><s-f1>"},
      {"SS3 keys, also with an old-style modifier",
       {"\x1bOP\x1bOS\x1bOA\x1bOH\x1bO2R\x1bO5D"},
       "<f1><f4><up><home><s-f3><c-left>"},
      {"SS3 with a letter that ends no key", {"\x1bOZ"}, "<esc>OZ"},
      {"the Linux console's F1 to F5", {"\x1b[[A\x1b[[E"}, "<f1><f5>"},
      {"the Linux console form with another letter", {"\x1b[[F"}, "<esc>[[F"},
      {"a key string of the terminal's own",
       {"\x1b[11^\x1b"
        "OM\x1b[a"},
       "<f1><ret><s-up>",
       Wait::None,
       RxvtLike()},
      {"the same bytes without that terminal", {"\x1b[11^\x1b[a"}, "<esc>[11^<esc>[a"},
      {"a terminal key string across chunks", {"\x1b[1", "1^x"}, "<f1>x", Wait::None, RxvtLike()},
      {"an xterm key across chunks", {"\x1b", "[1;", "5", "A"}, "<c-up>"},
      {"Backspace as 8 and as 127", {"ab\b\x7f"}, "ab<bs><bs>"},
      {"tab and control characters are characters", {"\t\x01"}, "<tab>\x01"},
      {"UTF-8 characters",
       {"M\xc3\xbcller \xe2\x82\xac \xf0\x9f\x98\x80"},
       "M\xc3\xbcller \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"a two-byte character across chunks", {"M\xc3", "\xbcller"}, "M\xc3\xbcller"},
      {"a four-byte character over three chunks", {"\xf0\x9f", "\x98", "\x80!"}, "\xf0\x9f\x98\x80!"},
      {"stray bytes are kept one by one", {"\xff\xc3(\x80"}, "\xff\xc3(\x80"},
      {"an overlong form is three stray bytes", {"\xe0\x80\x80"}, "\xe0\x80\x80"},
      {"an encoded surrogate is three stray bytes", {"\xed\xa0\x80"}, "\xed\xa0\x80"},
      {"a character cut short is flushed as its bytes", {"a\xe2\x82"}, "a\xe2\x82", Wait::Character},
      {"a paste with line ends", {"\x1b[200~pasted text\rfcn\r\n\x1b[201~"}, "<paste>pasted text<ret>fcn<ret></paste>"},
      {"inside a paste control bytes are text",
       {"\x1b[200~a\x1b"
        "OA\b\x7f\x1b[201~",
        "\x7f"},
       "<paste>a\x1b"
       "OA\b\x7f</paste><bs>"},
      {"paste markers across chunks", {"\x1b[20", "0~ab\x1b[2", "01~", "c"}, "<paste>ab</paste>c"},
      {"a paste still open holds an end marker's start",
       {"\x1b[200~ab\x1b[20"},
       "<paste>ab\x1b[20</paste>",
       Wait::PasteEnd},
      {"UTF-8 inside a paste across chunks", {"\x1b[200~\xc3", "\xa9\x1b[201~"}, "<paste>\xc3\xa9</paste>"},
  };
  ExpectKeys(cases);
}

// The application keypad (xterm, VTE, rxvt, screen and tmux in keypad
// transmit mode) types what its keys show, with NumLock on or off; the
// NumLock-off digits are cursor and editing keys, and the middle one is the
// "begin" key, which types nothing.
TEST(KeyDecoder, TheKeypadTypesWhatItsKeysShow) {
  ExpectKeys({
      {"operators, point and comma", {"\x1bOj\x1bOk\x1bOl\x1bOm\x1bOn\x1bOo"}, "*+,-./"},
      {"digits 0 to 9", {"\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy"}, "0123456789"},
      {"equals and Enter", {"\x1bOX\x1bOM"}, "=<ret>"},
      {"an amount typed on it", {"1205", "\x1bOk", "\x1bOn", "\x1bOq\x1bOu"}, "1205+.15"},
      {"with a modifier it types the same", {"\x1bO5k\x1bO2j\x1bO1;5M"}, "+*<ret>"},
      {"a keypad form across chunks", {"\x1b", "O", "m"}, "-"},
      {"the middle key without NumLock", {"\x1bOE\x1b[E\x1b[1;5E\x1b[G"}, "<beg><beg><c-beg><beg>"},
      {"the digits without NumLock are cursor keys", {"\x1bOH\x1bOA\x1b[5~\x1b[2~"}, "<home><up><pgup><ins>"},
      {"SS3 with a letter past the keypad's", {"\x1bOz"}, "<esc>Oz"},
  });
}

// CR LF is the one Enter of a terminal in new-line mode when the LF comes
// with the CR or within the Escape delay; otherwise each is an Enter.
TEST(KeyDecoder, CrLfTogetherIsOneEnter) {
  ExpectKeys({
      {"CR LF in one chunk", {"2\r\n"}, "2<ret>"},
      {"the LF in the next chunk", {"2\r", "\nR"}, "2<ret>R"},
      {"a CR waits the Escape delay for its LF", {"2\r"}, "2<ret>", Wait::Key},
      {"CR and LF alone are each an Enter", {"x\ry\nz"}, "x<ret>y<ret>z"},
      {"LF CR is two", {"\n\r\n"}, "<ret><ret>"},
      {"CR CR LF is two", {"\r\r\n"}, "<ret><ret>"},
      {"LF LF is two", {"\r\n\n"}, "<ret><ret>"},
      {"in a paste too", {"\x1b[200~a\r\nb\x1b[201~"}, "<paste>a<ret>b</paste>"},
  });
  // Once the delay passed (the terminal flushed), an LF is an Enter of its own.
  KeyDecoder decoder;
  EXPECT_EQ(Script(decoder.Feed("2\r")), "2<ret>");
  EXPECT_EQ(decoder.Waiting(), Wait::Key);
  EXPECT_EQ(Script(decoder.Flush()), "");
  EXPECT_EQ(decoder.Waiting(), Wait::None);
  EXPECT_EQ(Script(decoder.Feed("\n")), "<ret>");
}

// A UTF-8 character's first bytes wait a character's time (a second), not
// the Escape delay; a key's first bytes wait the Escape delay.
TEST(KeyDecoder, ACharacterWaitsForItsBytesLongerThanAKey) {
  ExpectKeys({
      {"a lead byte alone", {"G\xc3"}, "G\xc3", Wait::Character},
      {"three of four bytes", {"\xf0\x9f\x98"}, "\xf0\x9f\x98", Wait::Character},
      {"the rest comes later", {"G\xc3", "\xb6"}, "G\xc3\xb6"},
      {"a byte that cannot go on ends the wait at once", {"\xc3", "x"}, "\xc3x"},
      {"Escape then a lead byte", {"\x1b\xc3"}, "<esc>\xc3", Wait::Character},
      {"the start of a key", {"\x1bO"}, "<esc>O", Wait::Key},
  });
}

// A paste ends at its end marker when the marker is the last of what came
// in one read; bytes that came with it in the same read were pasted too (the
// marker was in the pasted text). A paste without its end ends on quiet.
TEST(KeyDecoder, APasteAlwaysEnds) {
  ExpectKeys({
      {"no end marker: the terminal ends it after a quiet second",
       {"\x1b[200~harmless text"},
       "<paste>harmless text</paste>",
       Wait::PasteEnd},
      {"an end marker inside the pasted text",
       {"\x1b[200~harmless text \x1b[201~ fcn\x1b[201~"},
       "<paste>harmless text  fcn</paste>"},
      {"an end marker with bytes after it in the same read",
       {"\x1b[200~ab\x1b[201~fcn"},
       "<paste>abfcn</paste>",
       Wait::PasteEnd},
      {"keys in the next read are keys", {"\x1b[200~ab\x1b[201~", "fcn"}, "<paste>ab</paste>fcn"},
      {"an open marker at the end of the text", {"\x1b[200~ab\x1b[2"}, "<paste>ab\x1b[2</paste>", Wait::PasteEnd},
  });
  KeyDecoder decoder;
  EXPECT_EQ(Script(decoder.EndPaste()), "") << "no paste open";
  EXPECT_EQ(Script(decoder.Feed("\x1b[200~x\x1b")), "<paste>x");
  EXPECT_EQ(Script(decoder.EndPaste()), "\x1b</paste>");
  EXPECT_FALSE(decoder.InPaste());
  EXPECT_EQ(Script(decoder.Feed("\x1bOA")), "<up>");
}

// Until the last byte of a key arrives nothing comes out, and the decoder
// says it is waiting, so that the terminal gives the rest its time.
TEST(KeyDecoder, HoldsAKeyUntilItIsWholeAndTracksThePaste) {
  KeyDecoder decoder;
  EXPECT_EQ(Script(decoder.Feed("x\x1b[1")), "x");
  EXPECT_TRUE(decoder.Holding());
  EXPECT_EQ(Script(decoder.Feed(";5")), "");
  EXPECT_TRUE(decoder.Holding());
  EXPECT_EQ(Script(decoder.Feed("B")), "<c-down>");
  EXPECT_FALSE(decoder.Holding());

  EXPECT_EQ(Script(decoder.Feed("\x1b[200~q")), "<paste>q");
  EXPECT_TRUE(decoder.InPaste());
  // A lone ESC inside a paste is text once flushed, and the paste goes on.
  EXPECT_EQ(Script(decoder.Feed("\x1b")), "");
  EXPECT_EQ(Script(decoder.Flush()), "\x1b");
  EXPECT_TRUE(decoder.InPaste());
  EXPECT_EQ(Script(decoder.Feed("\x1b[201~")), "</paste>");
  EXPECT_FALSE(decoder.InPaste());
  EXPECT_EQ(Script(decoder.Feed("\x1bOA")), "<up>");
}

TEST(KeyDecoder, UsesTheTerminalsOwnPasteMarkers) {
  KeyDecoderSetup setup;
  setup.paste_start = "\x1b[P<";
  setup.paste_end = "\x1b[P>";
  KeyDecoder decoder(setup);
  EXPECT_EQ(Script(decoder.Feed("\x1b[P<a\rb\x1b[P>")), "<paste>a<ret>b</paste>");
  EXPECT_EQ(Script(decoder.Feed("c")), "c");
}

}  // namespace
}  // namespace korveda
