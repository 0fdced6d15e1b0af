// Core natives called through their function records, as the interpreter
// calls them: arguments pushed, the native's function called with its
// context, one result left in their place.
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "compiler_fixture.h"

namespace {

// Fixture that runs core natives the way the interpreter does, plus helpers that build lists,
// tables and strings on the machine stack and read them back into vectors; every helper leaves
// what it built on the stack, so the words stay reachable while a test uses them.
class StdlibCoreTest : public CompilerTest {
 protected:
  // Calls the native with the arguments already pushed; checks the stack
  // height and answers the result word (left on the stack).
  uint32_t call(const char* name) {
    // A zero reference means the name is not in the system package; returning NIL after the failed
    // expectation avoids reading through a null reference.
    uint32_t ref = c->searchref(sys, name);
    EXPECT_NE(0u, ref) << name;
    if (!ref) return NIL;
    // The reference's value points at the function record, which holds the argument count, the
    // block with the native's address, and the globals index that selects the context.
    uint32_t rec = VALTOPNT(TABGET(ref, REF_VAL));
    int narg = VALTOINT(TABGET(rec, FUN_NBARGS));
    NATIVE f = reinterpret_cast<NATIVE>(PNTBLOCKGET(VALTOPNT(TABGET(rec, FUN_BC))));
    void* ctx = m->getcontext(VALTOINT(TABGET(rec, FUN_GLOBALS)));
    int before = m->getstackused();
    EXPECT_EQ(0, f(ctx)) << name;
    // A native pops its arguments and pushes one result: for max with two arguments pushed at
    // height h, the height after the call must be h - 2 + 1 = h - 1.
    EXPECT_EQ(before - narg + 1, m->getstackused()) << name;
    // The result stays on the stack; callers that loop drop it themselves.
    return m->get(0);
  }
  uint32_t call(const char* name, std::initializer_list<uint32_t> args) {
    // Arguments are pushed in order, so the first one ends deepest.
    for (uint32_t a : args) m->push(a);
    return call(name);
  }
  // Pushes a list of the words and answers it.
  uint32_t list(std::initializer_list<uint32_t> elems) {
    for (uint32_t e : elems) m->push(e);
    // The list is built from its tail: for 10, 20, 30 the stack holds 10 20 30 NIL, and each
    // deftab(2) pairs the top two words into a [head, tail] cell, giving (30), then (20 30), then
    // (10 20 30).
    m->push(NIL);
    for (size_t i = 0; i < elems.size(); i++) EXPECT_EQ(0, m->deftab(2));
    return m->get(0);
  }
  uint32_t tab(std::initializer_list<uint32_t> elems) {
    for (uint32_t e : elems) m->push(e);
    // An empty initializer makes deftab(0), an empty table rather than nil.
    EXPECT_EQ(0, m->deftab(static_cast<int>(elems.size())));
    return m->get(0);
  }
  uint32_t string(const std::string& s) {
    // The size is passed, so bytes after an embedded zero are kept.
    EXPECT_EQ(0, m->pushbinary(s.data(), static_cast<int>(s.size())));
    return m->get(0);
  }
  std::vector<uint32_t> words(uint32_t w, bool islist) {
    std::vector<uint32_t> out;
    if (islist) {
      // Follows the [head, tail] cells that list() builds, taking index 0 until the tail is NIL.
      for (; w != NIL; w = TABGET(VALTOPNT(w), 1)) out.push_back(TABGET(VALTOPNT(w), 0));
    } else if (w != NIL) {
      // A nil table reads as an empty vector, the same as a table of length zero.
      for (uint32_t i = 0; i < TABLEN(VALTOPNT(w)); i++) out.push_back(TABGET(VALTOPNT(w), i));
    }
    return out;
  }
  static std::vector<uint32_t> ints(std::initializer_list<int> v) {
    std::vector<uint32_t> out;
    for (int i : v) out.push_back(INTTOVAL(i));
    return out;
  }
};

uint32_t I(int n) { return INTTOVAL(n); }

// No arguments are pushed, so the height check expects the stack to grow by one.
TEST_F(StdlibCoreTest, Zirel) { EXPECT_EQ(16760832, VALTOINT(call("zirel", {}))); }

struct IntCase {
  const char* name;
  std::vector<uint32_t> args;
  uint32_t expected;
};

TEST_F(StdlibCoreTest, Integers) {
  const uint32_t minint = 0x80000000u;  // the most negative int
  // The cases show that abs leaves the minint word unchanged, max treats nil as losing to any
  // integer, min answers nil when either argument is nil, and srand answers its seed.
  const IntCase cases[] = {
      {"abs", {I(-5)}, I(5)},       {"abs", {I(7)}, I(7)},          {"abs", {I(0)}, I(0)},
      {"abs", {NIL}, NIL},          {"abs", {minint}, minint},      {"max", {NIL, I(3)}, I(3)},
      {"max", {I(3), I(-4)}, I(3)}, {"max", {I(-4), I(3)}, I(3)},   {"max", {I(0), NIL}, I(0)},
      {"min", {NIL, I(3)}, NIL},    {"min", {I(3), NIL}, NIL},      {"min", {I(2), I(9)}, I(2)},
      {"min", {I(9), I(2)}, I(2)},  {"srand", {I(42)}, I(42)},      {"srand", {NIL}, NIL},
  };
  for (const IntCase& t : cases) {
    for (uint32_t a : t.args) m->push(a);
    EXPECT_EQ(t.expected, call(t.name)) << t.name;
    // Dropping each result brings every case back to the same starting height.
    m->drop(1);
  }
  // Ties answer the first argument word itself.
  EXPECT_EQ(NIL, call("max", {NIL, I(0)}));
  EXPECT_EQ(I(0), call("min", {I(0), NIL}));
}

TEST_F(StdlibCoreTest, RandIsSeededAndSixteenBits) {
  call("srand", {I(7)});
  std::vector<uint32_t> first;
  for (int i = 0; i < 50; i++) {
    uint32_t r = call("rand", {});
    // Integer words have their low bit clear, so this holds for any result that is an integer
    // word.
    EXPECT_EQ(0u, r & 1);
    EXPECT_GE(VALTOINT(r), 0);
    EXPECT_LE(VALTOINT(r), 65535);
    first.push_back(r);
  }
  // Reseeding with the same value must reproduce the same 50 results in the same order.
  call("srand", {I(7)});
  for (int i = 0; i < 50; i++) EXPECT_EQ(first[i], call("rand", {}));
}

TEST_F(StdlibCoreTest, ListAccess) {
  uint32_t l = list({I(10), I(20), I(30)});
  EXPECT_EQ(I(10), call("hd", {l}));
  EXPECT_EQ(ints({20, 30}), words(call("tl", {l}), true));
  EXPECT_EQ(NIL, call("hd", {NIL}));
  EXPECT_EQ(NIL, call("tl", {NIL}));
  EXPECT_EQ(I(3), call("listlen", {l}));
  EXPECT_EQ(I(0), call("listlen", {NIL}));

  const struct {
    uint32_t n;
    uint32_t nth;
  } nth[] = {{I(0), I(10)}, {I(2), I(30)}, {I(3), NIL}, {I(5), NIL}, {I(-1), NIL}, {NIL, NIL}};
  for (auto& t : nth) EXPECT_EQ(t.nth, call("listnth", {l, t.n})) << VALTOINT(t.n);

  // listend drops n + 1 cells: -1 answers the list itself, 0 answers (20 30), and 2 or more runs
  // past the last cell to nil.
  EXPECT_EQ(l, call("listend", {l, I(-1)}));
  EXPECT_EQ(ints({20, 30}), words(call("listend", {l, I(0)}), true));
  EXPECT_EQ(ints({30}), words(call("listend", {l, I(1)}), true));
  EXPECT_EQ(NIL, call("listend", {l, I(2)}));
  EXPECT_EQ(NIL, call("listend", {l, I(7)}));
  EXPECT_EQ(NIL, call("listend", {l, NIL}));
}

TEST_F(StdlibCoreTest, ListSwitch) {
  uint32_t a = string("a"), b = string("b");
  // The leading NIL element is skipped rather than stopping the search.
  uint32_t pairs = list({NIL, tab({I(1), a}), tab({I(2), b})});
  EXPECT_EQ(b, call("listswitch", {pairs, I(2)}));
  EXPECT_EQ(NIL, call("listswitch", {pairs, I(3)}));
  EXPECT_EQ(NIL, call("listswitch", {NIL, I(1)}));
  // Lists of lists answer the tail of the first list headed by the key.
  uint32_t inner1 = list({I(1), I(11), I(12)});
  uint32_t inner2 = list({I(2), I(22)});
  // Two inner lists are headed by 2; the first one found wins, so the answer is (22) and not (99).
  uint32_t lists = list({inner1, inner2, list({I(2), I(99)})});
  EXPECT_EQ(ints({22}), words(call("listswitchl", {lists, I(2)}), true));
  EXPECT_EQ(NIL, call("listswitchl", {lists, I(5)}));
}

TEST_F(StdlibCoreTest, ListSwitchOnStrings) {
  uint32_t abc = string("abc"), one = string("one"), two = string("two");
  // The first pair has a nil key, which a nil lookup key matches, answering I(0).
  uint32_t pairs = list({tab({NIL, I(0)}), tab({abc, one}), tab({string("ABC"), two})});
  const struct {
    const char* name;
    const char* key;  // null: nil
    uint32_t expected;
  } cases[] = {
      {"listswitchstr", "abc", one},  {"listswitchstr", "ABC", two},  {"listswitchstr", "abd", NIL},
      {"listswitchstr", "ab", NIL},   {"listswitchstr", nullptr, I(0)}, {"listswitchstri", "ABC", one},
      {"listswitchstri", "aBc", one}, {"listswitchstri", "abcd", NIL}, {"listswitchstri", nullptr, I(0)},
  };
  for (auto& t : cases) {
    uint32_t key = t.key ? string(t.key) : NIL;
    EXPECT_EQ(t.expected, call(t.name, {pairs, key})) << t.name << " " << (t.key ? t.key : "nil");
  }
  // A nil key never matches a string, and comparison stops at a zero byte.
  uint32_t strpairs = list({tab({string(std::string("k\0x", 3)), one})});
  EXPECT_EQ(NIL, call("listswitchstr", {strpairs, NIL}));
  EXPECT_EQ(one, call("listswitchstr", {strpairs, string("k")}));
  uint32_t lists = list({list({string("Key"), I(1)}), list({string("key"), I(2)})});
  EXPECT_EQ(ints({2}), words(call("listswitchlstr", {lists, string("key")}), true));
  EXPECT_EQ(ints({1}), words(call("listswitchlstri", {lists, string("KEY")}), true));
}

TEST_F(StdlibCoreTest, NewtabAndTablen) {
  EXPECT_EQ(ints({0, 0, 0}), words(call("newtab", {I(3), I(0)}), false));
  // A negative or nil size gives nil, while a size of zero gives an empty table.
  EXPECT_EQ(NIL, call("newtab", {I(-1), I(0)}));
  EXPECT_EQ(NIL, call("newtab", {NIL, I(0)}));
  uint32_t empty = call("newtab", {I(0), I(0)});
  ASSERT_NE(NIL, empty);
  EXPECT_EQ(0u, TABLEN(VALTOPNT(empty)));
  uint32_t s = string("shared");
  uint32_t t = call("newtab", {I(2), s});
  // Both slots hold the very word s.
  EXPECT_EQ((std::vector<uint32_t>{s, s}), words(t, false));
  EXPECT_EQ(I(2), call("tablen", {t}));
  EXPECT_EQ(I(0), call("tablen", {empty}));
  EXPECT_EQ(NIL, call("tablen", {NIL}));
}

TEST_F(StdlibCoreTest, TabsAndLists) {
  uint32_t t = tab({I(1), I(2), I(3)});
  EXPECT_EQ(ints({1, 2, 3}), words(call("tabtolist", {t}), true));
  EXPECT_EQ(ints({3, 2, 1}), words(call("tabtolistR", {t}), true));
  EXPECT_EQ(NIL, call("tabtolist", {NIL}));
  // An empty table becomes nil, but the reverse conversions turn nil into an empty table that is
  // not nil.
  EXPECT_EQ(NIL, call("tabtolist", {tab({})}));
  EXPECT_EQ(NIL, call("tabtolistR", {tab({})}));
  uint32_t l = list({I(1), I(2)});
  EXPECT_EQ(ints({1, 2}), words(call("listtotab", {l}), false));
  EXPECT_EQ(ints({2, 1}), words(call("listtotabR", {l}), false));
  uint32_t e = call("listtotab", {NIL});
  ASSERT_NE(NIL, e);
  EXPECT_EQ(0u, TABLEN(VALTOPNT(e)));
  EXPECT_EQ(0u, TABLEN(VALTOPNT(call("listtotabR", {NIL}))));
}

TEST_F(StdlibCoreTest, LongListsSurviveCollections) {
  const int n = 3000;
  // The table is left on the stack, so tabtolistR takes it as its only argument.
  ASSERT_EQ(0, m->pushmalloc(n, TYPE_TAB));
  uint32_t t = VALTOPNT(m->get(0));
  for (int i = 0; i < n; i++) TABSETRAW(t, static_cast<uint32_t>(i), I(i));
  // tabtolistR reverses the order, so the head is n - 1; listtotabR below reverses it again,
  // restoring 0 first.
  uint32_t l = call("tabtolistR");
  // The list is read only after liveWords has run, so all 3000 cells must still hold their values
  // at that point.
  liveWords();
  std::vector<uint32_t> got = words(l, true);
  ASSERT_EQ(static_cast<size_t>(n), got.size());
  EXPECT_EQ(I(n - 1), got.front());
  EXPECT_EQ(I(0), got.back());
  uint32_t back = call("listtotabR", {l});
  EXPECT_EQ(I(0), TABGET(VALTOPNT(back), 0));
  EXPECT_EQ(I(n - 1), TABGET(VALTOPNT(back), n - 1));
}

TEST_F(StdlibCoreTest, StringsAndTabs) {
  // Each element keeps only its low byte, and nil counts as 0: -1 becomes 0xff, 256 becomes 0x00,
  // 65 becomes 'A'.
  uint32_t s = call("tabtostr", {tab({I(-1), I(256), I(65), NIL})});
  ASSERT_NE(NIL, s);
  EXPECT_EQ(std::string("\xff\x00" "A\x00", 4), str(s));
  // A zero byte follows the four stored bytes.
  EXPECT_EQ(0, STRSTART(VALTOPNT(s))[4]);
  EXPECT_EQ(NIL, call("tabtostr", {NIL}));
  EXPECT_EQ(ints({-1}), words(call("strtotab", {string("\xff")}), false));
  // Bytes read back as signed: 0x80 gives -128 and 0x7f gives 127.
  EXPECT_EQ(ints({65, 0, -128, 127}), words(call("strtotab", {string(std::string("A\0\x80\x7f", 4))}), false));
  EXPECT_EQ(0u, TABLEN(VALTOPNT(call("strtotab", {string("")}))));
  EXPECT_EQ(NIL, call("strtotab", {NIL}));
}

}  // namespace
