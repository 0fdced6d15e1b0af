// The external-roots registry and the native library list.
#include <deque>
#include <string>
#include <vector>

#include "extroots.h"
#include "heap_fixture.h"
#include "util.h"

namespace {

// One logged call of a kill function: the resource's id, the value it was handed and the flag;
// operator== lets whole logs be compared with EXPECT_EQ.
struct Kill {
  int id;
  uint32_t value;
  int flag;
  bool operator==(const Kill& o) const { return id == o.id && value == o.value && flag == o.flag; }
};

// A registered resource; its kill function logs the call and removes its
// own shell, as the libraries' kill functions do.
struct Res {
  Extroots* x;
  std::vector<Kill>* log;
  int id;
  int kind;
  uint32_t key;
};

// Logs the call before removing its own entry, so a child that this removal kills is logged after
// its parent; the removal goes through the registry, which is what makes the kills cascade.
int killres(void* arg, uint32_t value, int flag) {
  Res* r = static_cast<Res*>(arg);
  r->log->push_back({r->id, value, flag});
  r->x->removeextroot(r->kind, r->key);
  return 0;
}

class ExtrootsTest : public HeapTest {
 protected:
  Extroots* x = nullptr;
  std::vector<Kill> log;
  std::deque<Res> res;  // stable addresses: the shells hold pointers to them

  // The base SetUp must run first: the registry is reached through m->util, which exists only once
  // the heap is set up.
  void SetUp() override {
    HeapTest::SetUp();
    x = m->util->extroots;
  }

  // A fresh table value [id] (not registered, left pushed).
  uint32_t pushvalue(int id) {
    // pushmallocClear(1) pushes a cleared one-slot table; its slot 0 gets the id as an int value,
    // which idof reads back.
    EXPECT_EQ(0, m->pushmallocClear(1));
    m->tabset(VALTOPNT(m->get(0)), 0, INTTOVAL(id));
    return m->get(0);
  }
  // Registers the value on the stack top and pops it: only the registry
  // keeps it alive afterwards.
  void regtop(int id, int kind, uint32_t key, uint32_t parent) {
    // The Res is appended before registering so that &res.back() is already its final address;
    // push_back on a deque never moves earlier elements.
    res.push_back({x, &log, id, kind, key});
    int depth = m->getstackused();
    // registerextroot takes the value from the stack top without popping it, as the depth check
    // shows; the drop below is what leaves the registry as its only holder.
    ASSERT_EQ(0, x->registerextroot(kind, key, parent, killres, &res.back()));
    ASSERT_EQ(depth, m->getstackused());
    m->drop(1);
  }
  uint32_t reg(int id, int kind, uint32_t key, uint32_t parent = NIL) {
    uint32_t v = pushvalue(id);
    regtop(id, kind, key, parent);
    return v;
  }
  int idof(uint32_t value) { return VALTOINT(TABGET(VALTOPNT(value), 0)); }
  // m->root is walked as a list of two-slot cells, slot 0 the rooted value and slot 1 the next
  // cell, until NIL.
  bool rooted(uint32_t addr) {
    for (uint32_t w = m->root; w != NIL; w = TABGET(VALTOPNT(w), 1))
      if (TABGET(VALTOPNT(w), 0) == PNTTOVAL(addr)) return true;
    return false;
  }
};

// The byte sum is taken of key + 16*kind in 32 bits and kept in 0..255: {3, 0xFFFF} gives 0x1002F,
// bytes 0x01 + 0x2F = 48; {1, 0xFFFFFFF0} wraps to 0; {0, 0xFFFFFFFF} gives 1020, kept as 252.
TEST_F(ExtrootsTest, BucketIsTheByteSumOfKeyPlusSixteenTimesKind) {
  struct Case {
    int kind;
    uint32_t key;
    int bucket;
  };
  const Case cases[] = {
      {0, 0, 0},         {0, 0x100, 1},          {1, 0, 16},
      {0, 0x01020304, 10}, {1, 0xFFFFFFF0u, 0},  // wraps to 0
      {3, 0xFFFF, 48},   {0, 0xFFFFFFFFu, 252},
  };
  int id = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(c.bucket, Extroots::bucket(c.kind, c.key)) << c.kind << " " << c.key;
    reg(id++, c.kind, c.key);
    uint32_t shell = x->searchextrootshell(c.kind, c.key);
    ASSERT_NE(NIL, shell);
    EXPECT_EQ(INTTOVAL(c.bucket), TABGET(VALTOPNT(shell), XSHELL_BUCKET));
    // The newest shell heads its bucket and the list of all shells.
    uint32_t head = TABGET(x->table, static_cast<uint32_t>(c.bucket));
    // A bucket's slot in the table holds a list cell whose slot 0 is a shell; the EXTROOTS_ALL
    // slot heads the same kind of list over every shell.
    EXPECT_EQ(shell, TABGET(VALTOPNT(head), 0));
    EXPECT_EQ(shell, TABGET(VALTOPNT(TABGET(x->table, EXTROOTS_ALL)), 0));
  }
}

TEST_F(ExtrootsTest, KindsAndBothKeyHalvesKeepEntriesApart) {
  struct Case {
    int kind;
    uint32_t key;
  };
  // Kind 0 and 1 share key 5, and the kind-2 keys differ only in one 16-bit half, so a lookup that
  // ignored the kind or a half of the key would mix them up.
  const Case cases[] = {{0, 5}, {1, 5}, {2, 0xDEADBEEFu}, {2, 0xBEEF}, {2, 0xDEAD0000u}, {2, 0x0001BEEF}};
  std::vector<uint32_t> values;
  for (int i = 0; i < 6; i++) values.push_back(reg(i, cases[i].kind, cases[i].key));
  liveWords();  // the registry alone keeps the values alive
  for (int i = 0; i < 6; i++) {
    uint32_t v = x->searchextroot(cases[i].kind, cases[i].key);
    ASSERT_EQ(values[i], v);
    EXPECT_EQ(i, idof(v));
  }
  EXPECT_EQ(NIL, x->searchextroot(3, 5));
  EXPECT_EQ(NIL, x->searchextroot(2, 0xDEADBEEEu));
  EXPECT_EQ(NIL, x->searchextrootshell(0, 6));
  // Removing an entry calls no kill function of its own; only entries whose parent is the removed
  // value are killed.
  for (int i = 0; i < 6; i++) EXPECT_EQ(0, x->removeextroot(cases[i].kind, cases[i].key));
  EXPECT_TRUE(log.empty());
}

TEST_F(ExtrootsTest, NewerRegistrationOfAKeyIsFoundFirst) {
  uint32_t older = reg(1, 0, 42);
  uint32_t newer = reg(2, 0, 42);
  EXPECT_EQ(newer, x->searchextroot(0, 42));
  EXPECT_EQ(0, x->removeextroot(0, 42));
  EXPECT_EQ(older, x->searchextroot(0, 42));
  EXPECT_EQ(0, x->removeextroot(0, 42));
  EXPECT_EQ(NIL, x->searchextroot(0, 42));
  // Once every registration of the key is gone, removal answers -1 and the list of all shells is
  // empty.
  EXPECT_EQ(-1, x->removeextroot(0, 42));
  EXPECT_EQ(NIL, TABGET(x->table, EXTROOTS_ALL));
  EXPECT_TRUE(log.empty());
}

TEST_F(ExtrootsTest, RemovingAParentKillsItsChildrenNewestFirst) {
  uint32_t p = reg(0, 0, 1);
  uint32_t c1 = reg(1, 1, 1, p);
  uint32_t other = reg(9, 1, 9);  // no parent: untouched
  uint32_t c2 = reg(2, 1, 2, p);
  uint32_t c3 = reg(3, 1, 3, p);
  uint32_t g = reg(4, 2, 1, c1);  // grandchild, killed when c1 goes
  EXPECT_EQ(0, x->removeextroot(0, 1));
  // Children are killed with flag 1, newest first; the grandchild comes last because c1's kill
  // logs before its own removal kills g.
  std::vector<Kill> want = {{3, c3, 1}, {2, c2, 1}, {1, c1, 1}, {4, g, 1}};
  EXPECT_EQ(want, log);
  for (uint32_t key : {1u, 2u, 3u}) EXPECT_EQ(NIL, x->searchextroot(1, key));
  EXPECT_EQ(NIL, x->searchextroot(2, 1));
  EXPECT_EQ(other, x->searchextroot(1, 9));
  EXPECT_EQ(0, x->removeextroot(1, 9));
  EXPECT_TRUE(log.size() == 4);
}

TEST_F(ExtrootsTest, RemovingAChildlessEntryCallsNothing) {
  reg(0, 0, 1);
  reg(1, 0, 2);
  EXPECT_EQ(0, x->removeextroot(0, 1));
  EXPECT_TRUE(log.empty());
  // A nil value is the parent of nothing, not of every parentless entry.
  ASSERT_EQ(0, m->push(NIL));
  // The value registered here is NIL; removing it must not kill the entries registered with a NIL
  // parent.
  regtop(2, 0, 3, NIL);
  EXPECT_EQ(0, x->removeextroot(0, 3));
  EXPECT_TRUE(log.empty());
  EXPECT_NE(NIL, x->searchextroot(0, 2));
}

TEST_F(ExtrootsTest, StopKillsNewestFirstThenFindsNothing) {
  uint32_t a = reg(0, 0, 1);
  uint32_t b = reg(1, 0, 2);
  // A parent registered after its child: its kill takes the child along.
  uint32_t p = pushvalue(2);
  uint32_t c = reg(3, 1, 7, p);
  regtop(2, 0, 3, NIL);
  uint32_t table = x->table;
  ASSERT_TRUE(rooted(table));
  x->stop();
  // stop kills with flag 0, newest first; p's kill removes p, which kills its older child c with
  // flag 1 before b and a are reached.
  std::vector<Kill> want = {{2, p, 0}, {3, c, 1}, {1, b, 0}, {0, a, 0}};
  EXPECT_EQ(want, log);
  EXPECT_FALSE(rooted(table));
  EXPECT_EQ(NIL, x->searchextroot(0, 1));
  EXPECT_EQ(NIL, x->searchextrootshell(0, 1));
  EXPECT_EQ(-1, x->removeextroot(0, 1));
  pushvalue(5);
  int depth = m->getstackused();
  // After stop every registry call fails: registration answers -1 and leaves the stack as it was.
  EXPECT_EQ(-1, x->registerextroot(0, 5, NIL, killres, nullptr));
  EXPECT_EQ(depth, m->getstackused());
  m->drop(1);
}

TEST_F(ExtrootsTest, EmptyUntilARegistrationAndAfterItsRemoval) {
  EXPECT_TRUE(x->empty());
  reg(0, 0, 1);
  EXPECT_FALSE(x->empty());
  EXPECT_EQ(0, x->removeextroot(0, 1));
  EXPECT_TRUE(x->empty());
  reg(0, 0, 2);
  x->stop();
  EXPECT_TRUE(x->empty());
}

TEST_F(ExtrootsTest, StopOnAnEmptyRegistryOnlyUnrootsTheTable) {
  uint32_t table = x->table;
  ASSERT_TRUE(rooted(table));
  x->stop();
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(rooted(table));
  // Besides unrooting it, stop sets the table to 0.
  EXPECT_EQ(0, x->table);
}

TEST_F(ExtrootsTest, KindsAreHandedOutFromZero) {
  // Each call hands out the next kind, starting at 0.
  EXPECT_EQ(0, x->getavailableid());
  EXPECT_EQ(1, x->getavailableid());
  EXPECT_EQ(2, x->getavailableid());
}

// ---- native libraries ----

std::vector<std::string> libcalls;
// Objects handed out by the init functions; release recovers the index from the pointer's offset
// into this array.
int libobjs[4];

int initok(void* arg, Memory*, void** obj) {
  // The argument is not a pointer: it carries the library's index as an integer.
  int i = static_cast<int>(reinterpret_cast<intptr_t>(arg));
  libcalls.push_back("init" + std::to_string(i));
  *obj = &libobjs[i];
  return 0;
}
int initfails(void*, Memory*, void** obj) {
  libcalls.push_back("initfail");
  *obj = &libobjs[3];
  // The object is set even though init fails, so the log shows addlib releasing it at once
  // ("release3") and answering -5 without writing to out.
  return -5;
}
void release(void* obj) {
  libcalls.push_back(obj ? "release" + std::to_string(static_cast<int*>(obj) - libobjs) : "release-null");
}

using UtilLibs = HeapTest;

TEST_F(UtilLibs, LibrariesAreReleasedOldestFirstAndAFailingOneAtOnce) {
  libcalls.clear();
  // A Util of its own, so that deleting it releases exactly these libraries: it keeps them newest
  // first yet releases them oldest first.
  Util* u = new Util(m);
  void* out = nullptr;
  EXPECT_EQ(0, u->addlib(reinterpret_cast<void*>(intptr_t{0}), initok, release, &out));
  EXPECT_EQ(&libobjs[0], out);
  EXPECT_EQ(0, u->addlib(reinterpret_cast<void*>(intptr_t{1}), initok, release, nullptr));
  EXPECT_EQ(-5, u->addlib(nullptr, initfails, release, &out));
  EXPECT_EQ(&libobjs[0], out);  // a failing library hands out nothing
  EXPECT_EQ(0, u->addlib(reinterpret_cast<void*>(intptr_t{2}), initok, release, nullptr));
  std::vector<std::string> started = {"init0", "init1", "initfail", "release3", "init2"};
  EXPECT_EQ(started, libcalls);
  ASSERT_NE(nullptr, u->libs);
  EXPECT_EQ(&libobjs[2], u->libs->obj);  // newest first
  libcalls.clear();
  delete u;
  std::vector<std::string> released = {"release0", "release1", "release2"};
  EXPECT_EQ(released, libcalls);
}

}  // namespace
