// Whole compiled programs run alike through the handler table and the
// inlined run loop: same result, same "#GC" lines, and the collector stepped
// at the same instructions from the same states (in the builds that hash the
// collector's state at every step), whatever the starting countdown and
// wherever the stack has to grow.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "compile_harness.h"

namespace {

// Calls, allocation of tables, lists, strings and closures, natives on
// the way (hd, tl, strcat, strsub, itoa, fixarg3, call).
const char* const PROGRAM = R"(
fun fib n = if n < 2 then n else (fib n - 1) + (fib n - 2);;
fun make d = if d == 0 then nil else [make d - 1 make d - 1];;
fun check t = if t == nil then 1 else let t -> [l r] in 1 + (check l) + (check r);;
fun build n acc = if n == 0 then acc else build n - 1 n :: acc;;
fun sum l acc = if l == nil then acc else sum tl l acc + hd l;;
fun grow s n = if n == 0 then s else grow strcat strsub s 1 40 itoa n n - 1;;
fun add3 a b c = a + b * 2 + c * 3;;
fun apply n acc = if n == 0 then acc else let fixarg3 #add3 n -> f in apply n - 1 call f [acc 1];;
fun run n = (fib n) + (check make n) + (sum build 10 * n nil 0) + (strlen grow "abc" 10 * n) + apply 10 * n 0;;
)";

// What one run leaves that the two dispatches must agree on.
struct Outcome {
  int answer = 0;
  uint32_t result = 0;
  std::string gclines;
  int32_t countdown = 0, pace = 0, size = 0, gccount = 0;
  int stacksize = 0;
  uint64_t hash = 0, steps = 0;
  bool operator==(const Outcome& o) const {
    return answer == o.answer && result == o.result && gclines == o.gclines && countdown == o.countdown &&
           pace == o.pace && size == o.size && gccount == o.gccount && stacksize == o.stacksize && hash == o.hash &&
           steps == o.steps;
  }
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "answer " << o.answer << " result " << o.result << " countdown " << o.countdown << " pace " << o.pace
            << " size " << o.size << " cycles " << o.gccount << " stack " << o.stacksize << " hash " << std::hex
            << o.hash << std::dec << " steps " << o.steps << "\n"
            << o.gclines;
}

class DispatchSame : public CompileTest {
 protected:
  // A fresh machine compiles the program, then runs `run n` after `filler`
  // words with the given countdown.
  Outcome trial(bool table, int n, int filler, int countdown) {
    TearDown();
    SetUp();
    in->tabledispatch = table;
    Outcome o;
    if (compile(PROGRAM)) {
      ADD_FAILURE() << out;
      return o;
    }
    m->fullGC();
    m->fullGC();
    for (int i = 0; i < filler; i++) m->push(INTTOVAL(i));
    m->countdown = countdown;
#ifdef NYD_GCHASH_BUILD
    m->gchash = 0;
    m->gcsteps = 0;
#endif
    EXPECT_EQ(0, m->push(INTTOVAL(n)));
    EXPECT_EQ(0, m->push(fn("run")));
    std::string printed = messages(1 | TERM_TRACES, [&] { o.answer = in->go(); });
    std::istringstream lines(printed);
    std::string line;
    while (std::getline(lines, line))
      if (line.rfind("#GC", 0) == 0) o.gclines += line + "\n";
    o.result = m->get(0);
    o.countdown = m->countdown;
    o.pace = m->pace;
    o.size = m->size;
    o.gccount = m->gccount;
    o.stacksize = m->getstacktotal();
#ifdef NYD_GCHASH_BUILD
    o.hash = m->gchash;
    o.steps = m->gcsteps;
#endif
    return o;
  }
};

TEST_F(DispatchSame, ProgramsStepTheCollectorAlike) {
  // Stress mode runs two full collections at every allocation: a small run.
  const bool stress = m->stressmode();
  const int n = stress ? 3 : 11;
  const int expected = stress ? 1961 : 28865;
  for (int filler = 40; filler < 128; filler += stress ? 80 : 9) {
    for (int countdown = 0; countdown < (stress ? 2 : 23); countdown += stress ? 1 : 2) {
      Outcome a = trial(true, n, filler, countdown);
      Outcome b = trial(false, n, filler, countdown);
      EXPECT_EQ(a, b) << "filler " << filler << " countdown " << countdown;
      EXPECT_EQ(0, a.answer);
      EXPECT_EQ(INTTOVAL(expected), a.result);
    }
  }
}

}  // namespace
