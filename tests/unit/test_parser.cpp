// The lexer: token streams, comments, modes, give-back, keywords, positions.
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "filesystem.h"
#include "parser_fixture.h"

namespace {

// Each test gets its own terminal, with the mask cleared in SetUp; tests that check printed text
// switch output on themselves or collect it through lexmessages.
class ParserTest : public ::testing::Test {
 protected:
  Terminal term{0};
  void SetUp() override { term.setmask(0); }
  // Mode 0 is the default; the cases below also read with mode 2.
  std::vector<std::string> tokens(const std::string& s, int mode = 0) { return lextokens(&term, s, mode); }
};

// One lexing case: the source, the mode passed to each next call, and the whole token list it must
// give, in order.
struct TokenCase {
  const char* source;
  int mode;
  std::vector<std::string> expected;
};

// The modes differ: mode 2 keeps "a:b" as one word, splits "+." into "+" and ".", ends a tag at
// '>', and joins bytes from 128 up to the word they touch. In mode 0 those bytes and control bytes
// separate tokens. A dot continues a number but not a word, so "12.5 ab.c" gives "12.5", "ab",
// ".", "c".
TEST_F(ParserTest, TokenStreams) {
  const TokenCase cases[] = {
      {"abc // comment\ndef", 0, {"abc", "def"}},
      {"/* a /* b */ c */ w", 0, {"w"}},
      {"/* a */ /* b */ w /* c */", 0, {"w"}},
      {"// only a comment", 0, {}},
      {"a//b\nc", 0, {"a", "c"}},
      {"a/b", 0, {"a", "/", "b"}},
      {"*/ x", 0, {"*/", "x"}},
      {"x<=.y", 0, {"x", "<=.", "y"}},
      {"a:b", 0, {"a", ":", "b"}},
      {"a:b", 2, {"a:b"}},
      {"a\xE9"
       "b",
       0,
       {"a", "b"}},
      {"\t a \x01\x1f b\r\n", 0, {"a", "b"}},
      {"12.5 12. ab.c 1.5e3 12ab 1.2.3", 0, {"12.5", "12.", "ab", ".", "c", "1.5", "e3", "12ab", "1.2", ".", "3"}},
      {"12.5 a1.5 1:2.5", 2, {"12.5", "a1", ".", "5", "1:2", ".", "5"}},
      {"_x9 9_x", 0, {"_x9", "9_x"}},
      {"&& || :: ^^ ;; -> << </ >> == */ />", 0, {"&&", "||", "::", "^^", ";;", "->", "<<", "</", ">>", "==", "*/", "/>"}},
      {"& | : ^ ; - < > = * ~ % ( ) [ ] { } , # _", 0,
       {"&", "|", ":", "^", ";", "-", "<", ">", "=", "*", "~", "%", "(", ")", "[", "]", "{", "}", ",", "#", "_"}},
      {"+. -. *. /. =. <. >.", 0, {"+.", "-.", "*.", "/.", "=.", "<.", ">."}},
      {"+. -. *. /. =. <. >.", 2, {"+", ".", "-", ".", "*", ".", "/", ".", "=", ".", "<", ".", ">", "."}},
      {"!=. != <=. <= >=. >= ! ==.", 0, {"!=.", "!=", "<=.", "<=", ">=.", ">=", "!", "==", "."}},
      // In a tag, '>' stands alone: it ends the tag whatever follows.
      {"!=. <=. >=. >> >= /> />> />= </>", 2, {"!=.", "<=.", ">", "=", ".", ">", ">", ">", "=", "/>", "/>", ">", "/>", "=", "</", ">"}},
      // In a tag, bytes from 128 up belong to the word they touch.
      {"a\xE9"
       "b \xE9 x:\xE9 \xE9\"s\"",
       2,
       {"a\xE9"
        "b",
        "\xE9", "x:\xE9", "\xE9", "\"s\""}},
      {"--> <</ ;;;", 0, {"-", "->", "<<", "/", ";;", ";"}},
      {"'a' 'b'", 0, {"'", "a", "'", "'", "b", "'"}},
      // The double quote of a character literal opens no string.
      {"'\"' x '\"' \"s\"", 0, {"'", "\"", "'", "x", "'", "\"", "'", "\"s\""}},
      {"/* '\"' */ x \"'\"", 0, {"x", "\"'\""}},
      {"''' '\"' '\"ab\"'", 0, {"'", "'", "'", "'", "\"", "'", "'", "\"ab\"", "'"}},
      // Only right after an opening quote: a string after a literal, or after
      // a quote and a blank, stays a string.
      {"'x'\"'s\" ' \"'\"", 0, {"'", "x", "'", "\"'s\"", "'", "\"'\""}},
      {"'\"'", 2, {"'\"'"}},
      {"\"a b\" x", 0, {"\"a b\"", "x"}},
      {"\"a\\\"b\" x", 0, {"\"a\\\"b\"", "x"}},
      {"\"a\\\\\" x", 0, {"\"a\\\\\"", "x"}},
      {"\"/* x */\" y", 0, {"\"/* x */\"", "y"}},
      {"/* \" */ \" */ z", 0, {"z"}},
      {"/* // */\n */ z", 0, {"z"}},
      {"'a b' x", 2, {"'a b'", "x"}},
      {"x;", 0, {"x", ";"}},
      {"", 0, {}},
  };
  // The source and mode are printed with a failure, so the failing case can be found.
  for (const TokenCase& c : cases) EXPECT_EQ(c.expected, tokens(c.source, c.mode)) << "source: " << c.source << " mode " << c.mode;
}

// A lexing case that also prints: the tokens read before the error, and the exact text printed.
struct MessageCase {
  const char* source;
  std::vector<std::string> expected;
  const char* message;
};

// Lexing stops at an unclosed string or comment and keeps the tokens before it; in the last case a
// quote inside an unclosed comment gives both messages, the string first.
TEST_F(ParserTest, UnterminatedStringsAndComments) {
  const MessageCase cases[] = {
      {"a \"abc", {"a"}, "uncomplete string reaches EOF\n"},
      {"\"ab\\", {}, "uncomplete string reaches EOF\n"},
      {"a /* b /* c */ d", {"a"}, "unbalanced comment reaches EOF\n"},
      {"/* \" */", {}, "uncomplete string reaches EOF\nunbalanced comment reaches EOF\n"},
  };
  for (const MessageCase& c : cases) {
    std::vector<std::string> got;
    // lexmessages returns what the terminal printed while the lambda ran.
    std::string printed = lexmessages(&term, [&] { got = tokens(c.source); });
    EXPECT_EQ(c.expected, got) << c.source;
    EXPECT_EQ(c.message, printed) << c.source;
  }
}

// next returns pointers into p.text, not copies: "let" starts at offset 0 and "x" at offset 4.
// Once the stream is read to its end the text equals the source again and no token is current.
TEST_F(ParserTest, TokensPointIntoTheTextAndTheTextIsRestored) {
  const char* source = "let x = \"s\" in x+.1.5;;";
  Parser p(&term, source);
  char* tok = p.next(0);
  EXPECT_EQ(p.text, tok);
  EXPECT_STREQ("let", tok);
  tok = p.next(0);
  EXPECT_EQ(p.text + 4, tok);
  // Reads the rest of the stream; the loop body is empty on purpose.
  while (p.next(0)) {
  }
  EXPECT_STREQ(source, p.text);
  EXPECT_EQ(nullptr, p.token);
}

// After giveback the next call returns the same pointer, even with another mode; at the end,
// giving back still gives null.
TEST_F(ParserTest, GiveBackReturnsTheSameToken) {
  Parser p(&term, "a b");
  char* a = p.next(0);
  p.giveback();
  EXPECT_EQ(a, p.next(2));
  EXPECT_STREQ("b", p.next(0));
  p.giveback();
  EXPECT_STREQ("b", p.next(0));
  EXPECT_EQ(nullptr, p.next(0));
  p.giveback();
  EXPECT_EQ(nullptr, p.next(0));
}

// Mode 1 reads a run of text up to a '<' that has no backslash before it; "\\<y" keeps both the
// backslash and the '<'. Before a '<' and at the end, mode 1 gives "" rather than null; only mode
// 2 gives null here.
TEST_F(ParserTest, XmlTextRuns) {
  Parser p(&term, "hi there<x>\\<y<<");
  EXPECT_STREQ("hi there", p.next(1));
  EXPECT_STREQ("<", p.next(2));
  EXPECT_STREQ("x", p.next(2));
  EXPECT_STREQ(">", p.next(2));
  EXPECT_STREQ("\\<y", p.next(1));
  EXPECT_STREQ("", p.next(1));
  EXPECT_STREQ("<<", p.next(2));
  EXPECT_STREQ("", p.next(1));
  EXPECT_EQ(nullptr, p.next(2));
}

// parsekeyword gives 0 on a match and -6 on a mismatch, and prints what was expected and what was
// found. The mismatch with "c" still uses up "b", so the next check finds EOF.
TEST_F(ParserTest, ParseKeyword) {
  Parser p(&term, "a b");
  std::string printed = lexmessages(&term, [&] {
    EXPECT_EQ(0, p.parsekeyword("a"));
    EXPECT_EQ(-6, p.parsekeyword("c"));
    EXPECT_EQ(-6, p.parsekeyword(";;", 2));
  });
  EXPECT_EQ("Parser : 'c' expected (found 'b')\nParser : ';;' expected (found EOF)\n", printed);
}

// The report is given after skip calls to next, so the caret marks the skip-th token.
struct PositionCase {
  const char* source;
  int skip;  // tokens read before the report
  const char* report;
};

// The caret is indented by the byte column of the current token; a tab counts as one byte. Case 1:
// after one, two, abcd, zz the caret is five spaces in, under "zz". Newlines inside a comment
// still count toward the line number.
TEST_F(ParserTest, EchoPosition) {
  const PositionCase cases[] = {
      {"one\ntwo\nabcd zz y\n", 4, ">line 3 :\n>abcd zz y\n>     ^\n"},
      {"ab\ncd", 2, ">line 2 :\n>cd\n>^\n"},
      {"x\n\n\t\"s\" e", 2, ">line 3 :\n>\t\"s\" e\n> ^\n"},
      {"a /* \n\n */ b", 2, ">line 3 :\n> */ b\n>    ^\n"},
      {"q", 1, ">line 1 :\n>q\n>^\n"},
      {"a\nb", 3, ">line 2 :\n>b\n> ^\n"},  // at the end: just past the last token
  };
  for (const PositionCase& c : cases) {
    Parser p(&term, c.source);
    std::string printed = lexmessages(&term, [&] {
      for (int i = 0; i < c.skip; i++) p.next(0);
      p.echoposition();
    });
    EXPECT_EQ(c.report, printed) << c.source;
  }
}

// Neither 0 nor 1|2|4|16 (23) has bit 8 set, so echoposition writes nothing on stdout or stderr.
TEST_F(ParserTest, EchoPositionNeedsMaskBit8) {
  for (int mask : {0, 1 | 2 | 4 | 16}) {
    Parser p(&term, "a b");
    p.next(0);
    // The mask is set after next, so only the report is tested.
    term.setmask(mask);
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    p.echoposition();
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
  }
}

// echoposition must leave the stream as it was: the next token is still "cd".
TEST_F(ParserTest, EchoPositionRestoresTheTerminator) {
  Parser p(&term, "ab cd");
  p.next(0);
  std::string printed = lexmessages(&term, [&] { p.echoposition(); });
  EXPECT_EQ(">line 1 :\n>ab cd\n>^\n", printed);
  EXPECT_STREQ("cd", p.next(0));
}

// A parser built on a file names that file in its reports. The seventh token is ";;", at byte 7 of
// "  x +. ;;", so the caret is seven spaces in.
TEST_F(ParserTest, ReadsAFileAndNamesItInReports) {
  char path[] = "/tmp/nydparserXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const char source[] = "fun f x =\n  x +. ;;\n";
  // sizeof counts the closing zero, so one less is written.
  ASSERT_EQ(static_cast<ssize_t>(sizeof source - 1), write(fd, source, sizeof source - 1));
  close(fd);
  FileSystem fs("/", "/");
  Parser p(&term, &fs, path);
  std::string printed = lexmessages(&term, [&] {
    for (int i = 0; i < 7; i++) p.next(0);
    p.echoposition();
  });
  EXPECT_EQ(std::string(">line 2 in '") + path + "' :\n>  x +. ;;\n>       ^\n", printed);
  unlink(path);
}

// With mask 2 the open failure is printed on stderr; the parser then holds an empty text and its
// first next gives null.
TEST_F(ParserTest, UnreadableFileGivesAnEmptySource) {
  FileSystem fs("/", "/");
  term.setmask(2);
  ::testing::internal::CaptureStderr();
  Parser p(&term, &fs, "/nonexistent/dir/x.nyd");
  EXPECT_EQ("Parser : cannot open file /nonexistent/dir/x.nyd\n", ::testing::internal::GetCapturedStderr());
  EXPECT_STREQ("", p.text);
  EXPECT_EQ(nullptr, p.next(0));
}

}  // namespace
