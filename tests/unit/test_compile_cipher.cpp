// Enciphered source strings.
#include <cstdlib>

#include "test_env.h"
#include "compile_harness.h"

namespace {

// Added to sum once per round; sum is a uint32_t, so it wraps modulo 2^32 over the 32 rounds.
constexpr uint32_t DELTA = 0x9E3779B9u;
// The key that encipher uses when the caller gives none. The tests expect the compiler to decipher
// with it when NYD_CIPHERKEY is unset or malformed.
constexpr uint32_t DEFAULTKEY[4] = {0x3a5c9e17u, 0x6b2d4f81u, 0xc4e7193bu, 0x58f0a26du};

// Shifts right by 5 as a signed value, so the sign bit fills the top five bits: 0x80000000 gives
// 0xFC000000, where an unsigned shift would give 0x04000000.
uint32_t asr5(uint32_t v) { return static_cast<uint32_t>(static_cast<int32_t>(v) >> 5); }

// Reads the four bytes at `at` as a little-endian word: bytes 01 02 03 04 give 0x04030201. The
// caller keeps at + 3 inside s.
uint32_t get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; i--) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

// Undoes get32: the low byte goes first, so put32 followed by get32 at the same offset gives v
// back.
void put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) s[at + i] = static_cast<char>(v >> (8 * i));
}

// The forward algorithm that enciphered sources are made with: XTEA with
// arithmetic shifts, key words 0 and 1 chained to each block's plain words;
// a trailing partial block stays plain.
std::string encipher(const std::string& plain, const uint32_t initialkey[4] = DEFAULTKEY) {
  // Works on a copy because key words 0 and 1 are replaced after every block, and the caller's
  // array, DEFAULTKEY included, must stay as given.
  uint32_t key[4] = {initialkey[0], initialkey[1], initialkey[2], initialkey[3]};
  // The four magic bytes that mark an enciphered text come first, so blocks are counted from
  // offset 4.
  std::string out = "\xC9\xCA\xCB\xCC" + plain;
  // Runs while 8 or more bytes remain. For 26 plain bytes (size 30) blocks start at 4, 12 and 20,
  // and bytes 28 and 29 stay plain.
  for (size_t at = 4; out.size() - at >= 8; at += 8) {
    // The plain words are kept apart from y and z because the next block's key is built from them,
    // not from the enciphered words.
    uint32_t py = get32(out, at), pz = get32(out, at + 4);
    uint32_t y = py, z = pz, sum = 0;
    // 32 rounds: y is mixed with the key word picked by sum & 3 before sum grows, and z with the
    // one picked by (sum >> 11) & 3 after.
    for (int n = 0; n < 32; n++) {
      y += (((z << 4) ^ asr5(z)) + z) ^ (sum + key[sum & 3]);
      sum += DELTA;
      z += (((y << 4) ^ asr5(y)) + y) ^ (sum + key[(sum >> 11) & 3]);
    }
    put32(out, at, y);
    put32(out, at + 4, z);
    // Chaining: the next block uses this block's plain words as key words 0 and 1, so each block
    // can be deciphered only after the one before it.
    key[0] = py;
    key[1] = pz;
  }
  return out;
}

class CompileCipher : public CompileTest {
 protected:
  void SetUp() override {
    CompileTest::SetUp();
    // Cleared on both sides of each test, so a key set by one test or by the environment never
    // reaches another.
    testenv_unset("NYD_CIPHERKEY");
  }
  void TearDown() override {
    testenv_unset("NYD_CIPHERKEY");
    CompileTest::TearDown();
  }
  // The two lines printed for an enciphered source of `size` bytes, magic included. A plain text
  // gets only the first line.
  std::string header(size_t size) {
    return "Compiler : check cipher size : " + std::to_string(size) + "\nCompiler : unciphering\n";
  }
};

TEST_F(CompileCipher, EncipheredSourceCompilesSilently) {
  // 26 bytes after the magic: three blocks and a plain tail of two bytes.
  std::string plain = "fun f x = x * 6;; fun g=1;;";
  std::string source = encipher(plain);
  ASSERT_NE(plain, source.substr(4));
  OK(source);
  // Only the two header lines appear: none of the "compiling string buffer" or per-declaration
  // type lines that a plain source prints.
  EXPECT_EQ(header(source.size()), out);
  EXPECT_EQ(42, calli("f", {7}));
}

TEST_F(CompileCipher, ErrorInAnEncipheredSourceIsSilent) {
  std::string source = encipher("fun f = nope;;\nfun g = 1;;");
  // The error still comes back as MTLERR_SN, but nothing past the header is printed: no message
  // and no source position.
  EXPECT_EQ(MTLERR_SN, compile(source, 1 | 2 | 8));
  EXPECT_EQ(header(source.size()), out);
}

TEST_F(CompileCipher, TextIsDecipheredInPlace) {
  std::string plain = "fun f = 1234;;  ";
  std::string source = encipher(plain);
  ASSERT_EQ(0, m->pushbinary(source.data(), static_cast<int>(source.size())));
  uint32_t text = m->get(0);  // kept below, since the compile drops its own copy
  ASSERT_EQ(0, m->push(c->getsystempackage()));
  ASSERT_EQ(0, m->push(text));
  ASSERT_EQ(0, c->gocompile(1));
  // The magic becomes four spaces, and the blocks are turned back into plain text inside the very
  // string that was handed to the compile.
  EXPECT_EQ("    " + plain, str(text));
  m->drop(2);
}

TEST_F(CompileCipher, MagicAloneIsAnEmptySource) {
  // Magic alone: no block and no tail, yet both header lines are printed.
  OK("\xC9\xCA\xCB\xCC");
  EXPECT_EQ(header(4), out);
}

TEST_F(CompileCipher, UncipherTouchesNothingPastTheText) {
  std::string plain = "0123456789abcdefXYZ";  // two blocks and three plain bytes
  std::string buffer = encipher(plain) + "\x01\x02\x03\x04";
  // size leaves out the four trailing bytes. They must come through untouched, while the 19 plain
  // bytes inside give two blocks and a three-byte tail.
  int size = static_cast<int>(buffer.size()) - 4;
  std::string printed = messages(8, [&] { EXPECT_EQ(0, c->uncipher(&buffer[0], size)); });
  EXPECT_EQ(header(static_cast<size_t>(size)), printed);
  EXPECT_EQ("    " + plain + "\x01\x02\x03\x04", buffer);
}

TEST_F(CompileCipher, PlainTextsAreLeftAlone) {
  // No magic, a three-byte prefix of the magic, and a wrong fourth byte. Each one returns -1,
  // stays unchanged and prints only the size line.
  for (std::string text : {std::string("fun f = 1;;"), std::string("\xC9\xCA\xCB"), std::string("\xC9\xCA\xCB\xCD abc")}) {
    std::string copy = text;
    std::string printed = messages(8, [&] { EXPECT_EQ(-1, c->uncipher(&copy[0], static_cast<int>(copy.size()))); });
    EXPECT_EQ(text, copy);
    EXPECT_EQ("Compiler : check cipher size : " + std::to_string(text.size()) + "\n", printed);
  }
}

TEST_F(CompileCipher, KeyComesFromTheSetting) {
  const uint32_t key[4] = {0x01234567u, 0x89abcdefu, 0xfedcba98u, 0x76543210u};
  std::string source = encipher("fun f = 77;;    ", key);
  // The setting gives the four key words as 32 hexadecimal digits, in the order of `key` above.
  testenv_set("NYD_CIPHERKEY", "0123456789ABCDEFfedcba9876543210", 1);
  OK(source);
  EXPECT_EQ(77, calli("f"));
  // With the default key the same bytes are noise.
  testenv_unset("NYD_CIPHERKEY");
  EXPECT_NE(0, compile(source));
}

TEST_F(CompileCipher, MalformedSettingFallsBackToTheDefault) {
  testenv_set("NYD_CIPHERKEY", "not a key", 1);
  std::string source = encipher("fun f = 5;;     ");
  // The malformed setting is reported and ignored; the source made with the default key still
  // compiles.
  EXPECT_EQ(0, compile(source, 2 | 8));
  EXPECT_NE(std::string::npos, out.find("Compiler : NYD_CIPHERKEY ignored (32 hexadecimal digits expected)\n"));
}

}  // namespace
