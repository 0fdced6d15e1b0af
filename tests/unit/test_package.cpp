// Packages, references, label lists and natives registration.
#include <cstring>
#include <string>

#include "compiler_fixture.h"

namespace {

class PackageTest : public CompilerTest {
 protected:
  // Registers one entry as a natives table of its own.
  int reg(const char* name, NATIVEVAL value, int code, const char* type) {
    // addnative takes a count and parallel arrays of names, values, codes and types, so one entry
    // is wrapped in four one-element arrays; its return value (0 on success in these tests) is
    // passed back unchanged.
    const char* names[] = {name};
    const NATIVEVAL values[] = {value};
    const int codes[] = {code};
    const char* types[] = {type};
    return c->addnative(1, names, values, codes, types, m);
  }
  // A package for a source file, whose parent is the system package.
  uint32_t filepackage(const char* name) {
    // createpackage leaves the new package on the stack top, which is read back with get(0) and
    // left there; setting PACK_PARENT to the system package makes lookups that miss in this
    // package go on into the system names.
    EXPECT_EQ(0, c->createpackage(name, PACK_FILEBITS));
    uint32_t p = VALTOPNT(m->get(0));
    m->tabset(p, PACK_PARENT, c->getsystempackage());
    return p;
  }
  // A variable reference in a package, with an int value.
  uint32_t addvar(uint32_t package, const char* name, int value) {
    // The cleared reference stays on the stack while its name string is pushed and pulled back
    // off, and all fields are set before addreftopackage links it; the final drop(1) takes it off
    // the stack, leaving it reachable through the package.
    EXPECT_EQ(0, m->pushmallocClear(REF_LENGTH));
    uint32_t ref = VALTOPNT(m->get(0));
    EXPECT_EQ(0, m->pushstring(name));
    m->tabset(ref, REF_NAME, m->pull());
    m->tabset(ref, REF_CODE, INTTOVAL(CODE_VAR));
    m->tabset(ref, REF_VAL, INTTOVAL(value));
    m->tabset(ref, REF_TYPE, PNTTOVAL(c->stdtype(STDTYPE_I)));
    c->addreftopackage(ref, package);
    m->drop(1);
    return ref;
  }
  // Both helpers read reference slots directly, with no lookup.
  uint32_t value(uint32_t ref) { return TABGET(ref, REF_VAL); }
  std::string refname(uint32_t ref) { return str(TABGET(ref, REF_NAME)); }
};

// Pinned hash values; 71 for "main" is reused below as the bucket 71 & 15 in a file package's
// table, and "a" giving 97 shows a one-byte name hashes to its byte value.
TEST_F(PackageTest, HashValues) {
  const struct {
    const char* name;
    int hash;
  } cases[] = {{"main", 71}, {"abc", 178}, {"system", 216}, {"", 0}, {"a", 97}, {"\xff\xff", 254}};
  for (auto& t : cases) EXPECT_EQ(t.hash, Compiler::hash(t.name)) << t.name;
  // Tables of up to 256 buckets take their bucket from hash().
  for (auto& t : cases) EXPECT_EQ(static_cast<uint32_t>(t.hash), Compiler::namekey(t.name) & 255) << t.name;
  // Bytes are taken as 0-255 and the shift wraps after eight bytes.
  EXPECT_EQ(Compiler::hash("aaaaaaaaa"), (Compiler::hash("aaaaaaaa") + 97) & 255);
}

// A file package has three slots and a 17-slot table, all NIL when new; slot 16 heads the list of
// every reference (see the next test), and the system package's table has 257 slots.
TEST_F(PackageTest, PackageShapes) {
  uint32_t p = filepackage("f.nyd");
  EXPECT_EQ(3u, TABLEN(p));
  EXPECT_EQ("f.nyd", str(TABGET(p, PACK_NAME)));
  uint32_t table = VALTOPNT(TABGET(p, PACK_HASH));
  EXPECT_EQ(17u, TABLEN(table));
  for (uint32_t i = 0; i < 17; i++) EXPECT_EQ(NIL, TABGET(table, i));
  EXPECT_EQ("system", str(TABGET(sys, PACK_NAME)));
  EXPECT_EQ(257u, TABLEN(VALTOPNT(TABGET(sys, PACK_HASH))));
  EXPECT_EQ(NIL, TABGET(sys, PACK_PARENT));
  // The system package stays in the first stack slot and on the root list.
  EXPECT_EQ(c->getsystempackage(), m->stack.base[1]);
  // The check is repeated after liveWords so that a move or loss of the first stack slot would
  // show.
  liveWords();
  EXPECT_EQ(c->getsystempackage(), m->stack.base[1]);
  EXPECT_NE(0u, c->searchref(sys, "hd"));
}

// Two references named "main" added in order a then b; each list is pushed at its head, so
// searchref finds b and the earlier one is reachable only through REF_NEXT and REF_NEXTALL.
TEST_F(PackageTest, ReferencesAreLinkedNewestFirst) {
  uint32_t p = filepackage("f");
  uint32_t a = addvar(p, "main", 1);
  uint32_t b = addvar(p, "main", 2);
  uint32_t table = VALTOPNT(TABGET(p, PACK_HASH));
  // 71 & 15 is 7, the bucket of "main" among the 16 hash buckets.
  EXPECT_EQ(PNTTOVAL(b), TABGET(table, 71 & 15));
  EXPECT_EQ(PNTTOVAL(a), TABGET(b, REF_NEXT));
  EXPECT_EQ(PNTTOVAL(b), TABGET(table, 16));
  EXPECT_EQ(PNTTOVAL(a), TABGET(b, REF_NEXTALL));
  EXPECT_EQ(PNTTOVAL(p), TABGET(a, REF_PACKAGE));
  EXPECT_EQ(b, c->searchref(p, "main"));
}

// Both registrations go into the system package; the lookup yields the later value 2, so
// re-registering a name hides the earlier one without an error.
TEST_F(PackageTest, LaterRegistrationHidesEarlier) {
  ASSERT_EQ(0, reg("twice", INTTOVAL(1), CODE_VAR, "I"));
  ASSERT_EQ(0, reg("twice", INTTOVAL(2), CODE_VAR, "I"));
  uint32_t ref = c->searchref(sys, "twice");
  ASSERT_NE(0u, ref);
  EXPECT_EQ(INTTOVAL(2), value(ref));
}

TEST_F(PackageTest, FileNamesHideSystemNames) {
  uint32_t p = filepackage("f");
  uint32_t mine = addvar(p, "hd", 5);
  EXPECT_EQ(mine, c->searchref(p, "hd"));
  uint32_t native = c->searchref(sys, "hd");
  ASSERT_NE(0u, native);
  EXPECT_NE(mine, native);
  EXPECT_EQ(c->searchref(sys, "tl"), c->searchref(p, "tl"));  // found through the parent
  EXPECT_EQ(0u, c->searchref(p, "nosuchname"));
  EXPECT_EQ(0u, c->searchref(sys, "h"));  // same bucket walk, exact comparison
}

// A null name with CODE_TYPE declares the type Foo; a variable also named Foo is then found by
// searchref and the type by searchtype, as two distinct references.
TEST_F(PackageTest, TypesAndNamesDoNotHideEachOther) {
  ASSERT_EQ(0, reg(nullptr, 0, CODE_TYPE, "Foo"));
  ASSERT_EQ(0, reg("Foo", INTTOVAL(3), CODE_VAR, "Foo"));
  uint32_t var = c->searchref(sys, "Foo");
  uint32_t type = c->searchtype(sys, "Foo");
  ASSERT_NE(0u, var);
  ASSERT_NE(0u, type);
  EXPECT_NE(var, type);
  EXPECT_EQ(INTTOVAL(CODE_TYPE), TABGET(type, REF_CODE));
  EXPECT_EQ(TABGET(type, REF_TYPE), TABGET(var, REF_TYPE));  // the variable's type is the declared node
  // Foo was declared with CODE_TYPE, not CODE_EMPTYTYPE, so searchemptytype does not find it.
  EXPECT_EQ(0u, c->searchemptytype(sys, "Foo"));
  EXPECT_EQ(0u, c->searchtype(sys, "hd"));
}

// Registering the type Twice twice gives two references; searchtype returns the newer, as
// searchref does for variables.
TEST_F(PackageTest, NewerTypesHideOlderOnes) {
  ASSERT_EQ(0, reg(nullptr, 0, CODE_TYPE, "Twice"));
  uint32_t older = c->searchtype(sys, "Twice");
  ASSERT_EQ(0, reg(nullptr, 0, CODE_TYPE, "Twice"));
  uint32_t newer = c->searchtype(sys, "Twice");
  ASSERT_NE(0u, older);
  EXPECT_NE(older, newer);
  // Each declaration owns its name string, so the two are different types.
  EXPECT_NE(TABGET(VALTOPNT(TABGET(older, REF_TYPE)), TYPECORE_NAME),
            TABGET(VALTOPNT(TABGET(newer, REF_TYPE)), TYPECORE_NAME));
  // A file's own type of that name comes before the system one.
  uint32_t p = filepackage("f");
  // The type node is pushed first, so the reference pushed above it reaches it with get(1); both
  // stay on the stack for the rest of the test.
  ASSERT_EQ(0, c->createnodetypecore("Twice"));
  ASSERT_EQ(0, m->pushmallocClear(REF_LENGTH));
  uint32_t mine = VALTOPNT(m->get(0));
  m->tabset(mine, REF_CODE, INTTOVAL(CODE_STRUCT));
  m->tabset(mine, REF_TYPE, m->get(1));
  c->addreftopackage(mine, p);
  EXPECT_EQ(mine, c->searchtype(p, "Twice"));
  EXPECT_EQ(newer, c->searchtype(sys, "Twice"));
  EXPECT_EQ(c->searchtype(sys, "I"), c->searchtype(p, "I"));
}

// A reference with CODE_EMPTYTYPE is found by searchemptytype and by searchtype alike;
// searchbytype answers with the reference as a value (PNTTOVAL), or NIL when no reference in the
// package or its parents has that type node.
TEST_F(PackageTest, EmptyTypesAndSearchByType) {
  ASSERT_EQ(0, c->createnodetypecore("Later"));
  ASSERT_EQ(0, m->pushmallocClear(REF_LENGTH));
  uint32_t ref = VALTOPNT(m->get(0));
  m->tabset(ref, REF_CODE, INTTOVAL(CODE_EMPTYTYPE));
  m->tabset(ref, REF_TYPE, m->get(1));
  uint32_t p = filepackage("f");
  c->addreftopackage(ref, p);
  EXPECT_EQ(ref, c->searchemptytype(p, "Later"));
  EXPECT_EQ(ref, c->searchtype(p, "Later"));
  EXPECT_EQ(0u, c->searchemptytype(sys, "Later"));
  EXPECT_EQ(PNTTOVAL(ref), c->searchbytype(p, VALTOPNT(TABGET(ref, REF_TYPE))));
  EXPECT_EQ(NIL, c->searchbytype(sys, VALTOPNT(TABGET(ref, REF_TYPE))));
  // Through the parent chain.
  uint32_t tag = c->searchtype(sys, "Tag");
  ASSERT_NE(0u, tag);
  EXPECT_EQ(PNTTOVAL(tag), c->searchbytype(p, VALTOPNT(TABGET(tag, REF_TYPE))));
}

// The list is the NIL in a stack slot named by its index from getstackused; "kept" is pushed above
// it so the test can see that adding and removing labels changes that slot without disturbing the
// stack top.
TEST_F(PackageTest, LabelLists) {
  m->push(NIL);
  int list = m->getstackused();
  ASSERT_EQ(0, m->pushstring("kept"));  // something above the list's slot
  EXPECT_EQ(0, c->nblabels(list));
  ASSERT_EQ(0, c->addlabel(list, "a", INTTOVAL(1), INTTOVAL(10)));
  ASSERT_EQ(0, c->addlabel(list, "b", INTTOVAL(2), INTTOVAL(20)));
  ASSERT_EQ(0, c->addlabel(list, "", INTTOVAL(3), INTTOVAL(30)));
  EXPECT_EQ(3, c->nblabels(list));
  // searchlabel_byname and searchlabel_byval return 0 when found and -1 when not; the out pointers
  // may be null, as the calls below show.
  uint32_t v = 0, d = 0;
  ASSERT_EQ(0, c->searchlabel_byname(list, "a", &v, &d));
  EXPECT_EQ(INTTOVAL(1), v);
  EXPECT_EQ(INTTOVAL(10), d);
  EXPECT_EQ(-1, c->searchlabel_byname(list, "c", &v, &d));
  const char* name = nullptr;
  ASSERT_EQ(0, c->searchlabel_byval(list, INTTOVAL(2), &name));
  EXPECT_STREQ("b", name);
  EXPECT_EQ(-1, c->searchlabel_byval(list, INTTOVAL(9), &name));
  // The tuple holds each label's last argument in the order added: 10 at index 0 and 30 at index
  // 2, the empty name counting like any other.
  uint32_t t = c->tuplefromlabels(list);
  ASSERT_NE(0u, t);
  ASSERT_EQ(3u, TABLEN(t));
  EXPECT_EQ(INTTOVAL(10), TABGET(t, 0));
  EXPECT_EQ(INTTOVAL(30), TABGET(t, 2));
  // Removing two labels takes the two most recent, "" and "b", and leaves "a", so the count goes
  // from 3 to 1.
  c->removenlabels(list, 2);
  EXPECT_EQ(1, c->nblabels(list));
  EXPECT_EQ(0, c->searchlabel_byname(list, "a", nullptr, nullptr));
  EXPECT_EQ(-1, c->searchlabel_byname(list, "b", nullptr, nullptr));
  liveWords();  // labels live on the stack slot only
  EXPECT_EQ(0, c->searchlabel_byname(list, "a", &v, nullptr));
  EXPECT_EQ("kept", str(m->get(0)));
}

// The registered listnth: REF_CODE is 2, the same as FUN_NBARGS; the record's FUN_BC is a binary
// block, its FUN_GLOBALS context resolves back to m, and FUN_REF points back at the reference.
TEST_F(PackageTest, NativeFunctionRecords) {
  uint32_t ref = c->searchref(sys, "listnth");
  ASSERT_NE(0u, ref);
  EXPECT_EQ(INTTOVAL(2), TABGET(ref, REF_CODE));
  EXPECT_EQ("fun [list u0 I] u0", show(VALTOPNT(TABGET(ref, REF_TYPE))));
  uint32_t rec = VALTOPNT(TABGET(ref, REF_VAL));
  ASSERT_EQ(static_cast<uint32_t>(FUN_LENGTH), TABLEN(rec));
  EXPECT_EQ(INTTOVAL(2), TABGET(rec, FUN_NBARGS));
  EXPECT_EQ(NIL, TABGET(rec, FUN_NBLOCALS));
  uint32_t entry = VALTOPNT(TABGET(rec, FUN_BC));
  EXPECT_EQ(TYPE_BINARY, HEADERTYPE(entry));
  EXPECT_NE(nullptr, PNTBLOCKGET(entry));
  EXPECT_EQ(static_cast<void*>(m), m->getcontext(VALTOINT(TABGET(rec, FUN_GLOBALS))));
  EXPECT_EQ(NIL, TABGET(rec, FUN_BOUND));
  EXPECT_EQ(PNTTOVAL(ref), TABGET(rec, FUN_REF));
  EXPECT_EQ(c->getsystempackage(), TABGET(ref, REF_PACKAGE));
}

// Tag and Xml are found through searchtype and have no REF_NAME; their REF_VAL is 3 and 2, a field
// reference's value is the pair [1, Tag], and the constructor XmlTxt holds 1.
TEST_F(PackageTest, TypeFieldAndConstructorEntries) {
  uint32_t tag = c->searchtype(sys, "Tag");
  uint32_t xml = c->searchtype(sys, "Xml");
  ASSERT_NE(0u, tag);
  ASSERT_NE(0u, xml);
  EXPECT_EQ(NIL, TABGET(tag, REF_NAME));
  EXPECT_EQ(INTTOVAL(CODE_STRUCT), TABGET(tag, REF_CODE));
  EXPECT_EQ(INTTOVAL(3), TABGET(tag, REF_VAL));
  EXPECT_EQ(INTTOVAL(2), TABGET(xml, REF_VAL));
  uint32_t field = c->searchref(sys, "tagAttrib");
  ASSERT_NE(0u, field);
  uint32_t pair = VALTOPNT(TABGET(field, REF_VAL));
  EXPECT_EQ(INTTOVAL(1), TABGET(pair, 0));
  EXPECT_EQ(PNTTOVAL(tag), TABGET(pair, 1));
  EXPECT_EQ("fun [Tag] list [S S]", show(VALTOPNT(TABGET(field, REF_TYPE))));
  uint32_t cons = c->searchref(sys, "XmlTxt");
  EXPECT_EQ(INTTOVAL(1), TABGET(cons, REF_VAL));
  EXPECT_EQ("fun [S] Xml", show(VALTOPNT(TABGET(cons, REF_TYPE))));
  // The type node of a basic type is the one every signature shares.
  uint32_t i = c->searchtype(sys, "I");
  EXPECT_EQ(c->stdtype(STDTYPE_I), VALTOPNT(TABGET(i, REF_TYPE)));
  EXPECT_EQ(0u, TABGET(i, REF_VAL));
}

// With the code -9 the entry is still added under its name, but its value and type are left NIL
// and the signature text is not parsed; with CODE_CONS0 the value stored is 0.
TEST_F(PackageTest, RegistrationCodesWithoutSlots) {
  ASSERT_EQ(0, reg("odd", 7, -9, "not parsed"));
  uint32_t ref = c->searchref(sys, "odd");
  ASSERT_NE(0u, ref);
  EXPECT_EQ(INTTOVAL(-9), TABGET(ref, REF_CODE));
  EXPECT_EQ(NIL, TABGET(ref, REF_VAL));
  EXPECT_EQ(NIL, TABGET(ref, REF_TYPE));
  ASSERT_EQ(0, reg("nothing", 0, CODE_CONS0, "fun[]Xml"));
  EXPECT_EQ(0u, TABGET(c->searchref(sys, "nothing"), REF_VAL));
}

// A signature naming an unknown type makes addnative return MTLERR_SN with the stack depth
// restored; entries before it stay registered, the bad one and all after it are not.
TEST_F(PackageTest, FailedSignatureStopsTheTable) {
  const char* names[] = {"good1", "bad", "good2"};
  const NATIVEVAL values[] = {INTTOVAL(1), INTTOVAL(2), INTTOVAL(3)};
  const int codes[] = {CODE_VAR, CODE_VAR, CODE_VAR};
  const char* types[] = {"I", "fun[I]Nosuch", "I"};
  int depth = m->getstackused();
  EXPECT_EQ(MTLERR_SN, c->addnative(3, names, values, codes, types, m));
  EXPECT_EQ(depth, m->getstackused());
  EXPECT_NE(0u, c->searchref(sys, "good1"));
  EXPECT_EQ(0u, c->searchref(sys, "bad"));
  EXPECT_EQ(0u, c->searchref(sys, "good2"));
}

// Each core native and basic type must be found by name in the system package.
TEST_F(PackageTest, EveryCoreNativeIsRegistered) {
  const char* names[] = {"zirel",   "abs",        "max",         "min",           "rand",           "srand",
                         "hd",      "tl",         "listlen",     "listnth",       "listend",        "listswitch",
                         "listswitchl", "listswitchstr", "listswitchlstr", "listswitchstri", "listswitchlstri",
                         "newtab",  "tablen",     "tabtolist",   "tabtolistR",    "listtotab",      "listtotabR",
                         "tabtostr", "strtotab",  "XmlTag",      "XmlTxt",        "tagName",        "tagAttrib",
                         "tagSub"};
  for (const char* n : names) EXPECT_NE(0u, c->searchref(sys, n)) << n;
  for (const char* t : {"I", "S", "F", "Env", "Type", "Xml", "Tag"}) EXPECT_NE(0u, c->searchtype(sys, t)) << t;
}

}  // namespace
