#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "terminal/terminal_caps.h"
#include "terminal/terminal_setup.h"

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
      {"Escape then a digit",
       {"\x1b"
        "1 plan"},
       "<esc>1 plan"},
      {"Escape then SS3 and a byte that ends no sequence", {"\x1bO office"}, "<esc>O office"},
      {"Escape then CSI and a control byte", {"\x1b[1\t"}, "<esc>[1<tab>"},
      {"too long a parameter run is typed text",
       {"\x1b[" + std::string(40, '1') + "A"},
       "<esc>[" + std::string(40, '1') + "A"},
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
      {"SS3 with a letter that ends no key", {"\x1bOZ"}, "<unknown>"},
      {"the Linux console's F1 to F5", {"\x1b[[A\x1b[[E"}, "<f1><f5>"},
      {"the Linux console form with another letter", {"\x1b[[F"}, "<unknown>"},
      {"a key string of the terminal's own",
       {"\x1b[11^\x1b"
        "OM\x1b[a"},
       "<f1><ret><s-up>",
       Wait::None,
       RxvtLike()},
      {"the same bytes without that terminal", {"\x1b[11^\x1b[a"}, "<c-f1><unknown>"},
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

// The application keypad types the operators its keys show; its digits and
// point come in this form only with NumLock off (urxvt and st), and are the
// cursor and editing keys on them, which type nothing.
TEST(KeyDecoder, TheKeypadTypesItsOperatorsAndNoDigitWithNumLockOff) {
  ExpectKeys({
      {"operators and comma", {"\x1bOj\x1bOk\x1bOl\x1bOm\x1bOo"}, "*+,-/"},
      {"equals and Enter", {"\x1bOX\x1bOM"}, "=<ret>"},
      {"with a modifier it types the same", {"\x1bO5k\x1bO2j\x1bO1;5M"}, "+*<ret>"},
      {"a keypad form across chunks", {"\x1b", "O", "m"}, "-"},
      {"the digits with NumLock off",
       {"\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy\x1bOn"},
       "<ins><end><down><pgdn><left><beg><right><home><up><pgup><del>"},
      {"an amount typed with NumLock on, then a key with it off", {"1205", "\x1bOk", ".15", "\x1bOx"}, "1205+.15<up>"},
      {"the middle key without NumLock", {"\x1bOE\x1b[E\x1b[1;5E\x1b[G"}, "<beg><beg><c-beg><beg>"},
      {"the digits without NumLock are cursor keys", {"\x1bOH\x1bOA\x1b[5~\x1b[2~"}, "<home><up><pgup><ins>"},
      {"SS3 with a letter past the keypad's", {"\x1bOz"}, "<unknown>"},
  });
}

// What the keypad's keys send in urxvt and st, with NumLock off and on, read
// through each terminal's own description as the program reads it: with it
// off no digit key types anything, with it on the digits and the point are
// typed; the keypad numeric (as the program keeps it) and, where another
// program left it so, in application mode.
TEST(KeyDecoder, TheKeypadOfUrxvtAndStTypesDigitsOnlyWithNumLockOn) {
  struct Sent {
    const char* term;
    const char* what;
    std::string bytes;
    std::string typed;
  };
  // NumLock off: KP_Up KP_Home KP_Begin KP_End KP_Insert KP_Delete KP_Prior
  // KP_Add KP_Enter; on: KP_8 KP_5 KP_0 KP_Decimal KP_Add KP_Enter. The
  // bytes each terminal sent for these keys under Xvfb (urxvt sends nothing
  // for KP_Begin in numeric mode).
  const std::vector<Sent> sent = {
      {"rxvt-unicode-256color", "NumLock off, numeric", "\x1b[A\x1b[7~\x1b[8~\x1b[2~\x1b[3~\x1b[5~+\r", "+<ret>"},
      {"rxvt-unicode-256color", "NumLock on, numeric", "850.+\r", "850.+<ret>"},
      {"rxvt-unicode-256color", "NumLock off, application", "\x1bOx\x1bOw\x1bOu\x1bOq\x1bOp\x1bOn\x1bOy\x1bOk\x1bOM",
       "+<ret>"},
      {"rxvt-unicode-256color", "NumLock on, application", "850.\x1bOk\x1bOM", "850.+<ret>"},
      {"st-256color", "NumLock off, numeric", "\x1b[A\x1b[H\x1b[E\x1b[4~\x1b[4h\x1b[P\x1b[5~+\r", "+<ret>"},
      {"st-256color", "NumLock on, numeric", "850.+\r", "850.+<ret>"},
      {"st-256color", "NumLock off, application", "\x1bOx\x1b[H\x1b[E\x1b[4~\x1b[2~\x1b[3~\x1b[5~+\r", "+<ret>"},
      {"st-256color", "NumLock on, application", "850.+\r", "850.+<ret>"},
      {"xterm-256color", "NumLock off", "\x1bOA\x1bOH\x1bOE\x1bOF\x1b[2~\x1b[3~\x1b[5~", ""},
  };
  for (const Sent& s : sent) {
    SCOPED_TRACE(std::string(s.term) + ", " + s.what);
    const TerminalCaps caps = LoadTerminalCaps(s.term, -1);
    ASSERT_TRUE(caps.stand_in.empty()) << "no terminfo entry for " << s.term << " (apt-get install ncurses-term)";
    KeyDecoder decoder(DecoderSetup(caps, BracketedPaste(caps)));
    std::vector<Key> keys = decoder.Feed(s.bytes);
    for (Key& key : decoder.Flush()) keys.push_back(std::move(key));
    std::string typed;
    for (const Key& key : keys) {
      if (key.kind == KeyKind::Char || key.kind == KeyKind::Enter) typed += key.ToScript();
      EXPECT_TRUE(key.kind != KeyKind::Escape) << "an Escape in " << Script(keys);
    }
    EXPECT_EQ(typed, s.typed) << Script(keys);
  }
}

// A whole control sequence the decoder does not know is one key that does
// nothing, whatever its parameters, intermediates and final byte: mouse
// reports, other keyboard protocols, the function keys of other terminals.
TEST(KeyDecoder, AnUnknownSequenceIsOneUnknownKey) {
  ExpectKeys({
      {"rxvt's shift-Up, then a y/n answer", {"\x1b[an"}, "<unknown>n"},
      {"an SGR mouse report", {"\x1b[<0;10;5M\x1b[<0;10;5m"}, "<unknown><unknown>"},
      {"an SGR mouse report across chunks", {"\x1b[<0;1", "0;5", "M", "q"}, "<unknown>q"},
      {"an X10 mouse report and its three bytes", {"\x1b[M !!\x1b[M\xff\xc3\xa9y"}, "<unknown><unknown>y"},
      {"an X10 mouse report across chunks", {"\x1b[M", " ", "!", "!q"}, "<unknown>q"},
      {"kitty's keys in its own protocol",
       {"\x1b[97u\x1b[97;5u\x1b[57376u\x1b[1;5:3A"},
       "<unknown><unknown><unknown><unknown>"},
      {"a private-mode sequence", {"\x1b[?25h\x1b[>0;1c"}, "<unknown><unknown>"},
      {"parameters and intermediates", {"\x1b[1 q\x1b[12;3x\x1b[2$y"}, "<unknown><unknown><s-ins>y"},
      {"a word that starts like CSI", {"\x1b[draft] plan"}, "<unknown>raft] plan"},
      {"a word that starts like SS3", {"\x1bOffice"}, "<unknown>fice"},
      {"a focus report", {"\x1b[I\x1b[O"}, "<unknown><unknown>"},
      {"an unknown SS3 with a modifier", {"\x1bO5z"}, "<unknown>"},
      {"an open sequence is flushed as typed", {"\x1b[<0;1"}, "<esc>[<0;1", Wait::Key},
  });
}

// The function keys as xterm, rxvt, kitty (in xterm's forms) and the Linux
// console send them: each one key of its name.
TEST(KeyDecoder, TheFunctionKeysOfXtermRxvtKittyAndTheLinuxConsole) {
  ExpectKeys({
      {"xterm's F1-F4, F5-F12",
       {"\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"},
       "<f1><f2><f3><f4><f5><f6><f7><f8><f9><f10><f11><f12>"},
      {"xterm's shifted and control F-keys", {"\x1b[1;2P\x1b[15;5~\x1b[1;3S"}, "<s-f1><c-f5><a-f4>"},
      {"rxvt's F1-F5", {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~"}, "<f1><f2><f3><f4><f5>"},
      {"rxvt's shifted, control and control-shift keys",
       {"\x1b[23$\x1b[11^\x1b[7$\x1b[3^\x1b[2@"},
       "<s-f11><c-f1><s-home><c-del><s-c-ins>"},
      {"rxvt's shift and control cursor keys", {"\x1b[a\x1b[b\x1bOa\x1bOd"}, "<unknown><unknown><unknown><unknown>"},
      {"kitty's F-keys in xterm's forms", {"\x1b[P\x1b[Q\x1b[13~\x1b[S\x1b[1;5P"}, "<f1><f2><f3><f4><c-f1>"},
      {"the Linux console's F1-F5 and F6", {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E\x1b[17~"}, "<f1><f2><f3><f4><f5><f6>"},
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
