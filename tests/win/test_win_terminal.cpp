// The terminal window's text as the machine writes it: what reaches the
// ring, the length echo that a mask excludes, the collector's trace.
#include <gtest/gtest.h>

#include <string>

#include "heap_fixture.h"
#include "termring.h"
#include "win_console.h"

namespace {
std::string line(TermRing* r, int i) { return std::string(r->ring[i], TermRing::COLUMNS); }
}  // namespace

using WinTerminal = HeapTest;

TEST_F(WinTerminal, EchoesReachTheRing) {
  TermRing* r = win_termring(term);
  ASSERT_NE(nullptr, r);
  EXPECT_NE(0u, win_termhwnd(term));
  term->setmask(-1);
  int start = r->line;
  term->printf(16, "value %d\n", 42);
  EXPECT_EQ(0u, line(r, start).find("value 42"));
  EXPECT_EQ((start + 1) % TermRing::LINES, r->line);
}

// Unlike the Unix console, a length echo whose mask the terminal excludes
// writes nothing, neither to the window nor to the logs.
TEST_F(WinTerminal, ExcludedLengthEchoWritesNothing) {
  TermRing* r = win_termring(term);
  term->setmask(1);
  int start = r->line;
  std::string before = line(r, start);
  term->echo(2, "hidden", 6);
  EXPECT_EQ(before, line(r, start));
  term->echo(1, "shown", 5);
  EXPECT_EQ(0u, line(r, start).find("shown"));
}

TEST_F(WinTerminal, FullCollectionAnnouncesItself) {
  TermRing* r = win_termring(term);
  term->setmask(4);
  int start = r->line;
  m->fullGC();
  EXPECT_EQ(0u, line(r, start).find("## fullGC"));
}
