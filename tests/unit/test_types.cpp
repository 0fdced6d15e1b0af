// Type text, printing, copies and unification.
#include <string>

#include "compiler_fixture.h"

namespace {

class TypesTest : public CompilerTest {
 protected:
  uint32_t var(int kind = TYPENAME_UNDEF) {
    EXPECT_EQ(0, c->createnodetype(kind));
    return VALTOPNT(m->get(0));
  }
  uint32_t copy(uint32_t node) {
    EXPECT_EQ(0, c->copytype(node));
    return VALTOPNT(m->get(0));
  }
  // Element i of a tuple node, or the argument part (0) or result (1) of a fun.
  uint32_t part(uint32_t node, int i) { return VALTOPNT(TABGET(c->actualtype(node), TYPEHEADER_LENGTH + i)); }
  int kind(uint32_t node) { return VALTOINT(TABGET(c->actualtype(node), TYPEHEADER_CODE)); }

  // Declares a sum type with k parameters in the system package.
  void declare(const char* name, int k) {
    ASSERT_EQ(0, c->createnodetypecore(name));
    for (int i = 0; i < k; i++) ASSERT_EQ(0, c->createnodetype(TYPENAME_UNDEF));
    ASSERT_EQ(0, m->deftab(k));
    uint32_t params = m->pull();
    m->tabset(VALTOPNT(m->get(0)), TYPECORE_PARAMS, params);
    ASSERT_EQ(0, m->pushmallocClear(REF_LENGTH));
    uint32_t ref = VALTOPNT(m->get(0));
    m->tabset(ref, REF_TYPE, m->get(1));
    m->tabset(ref, REF_CODE, INTTOVAL(CODE_SUM));
    m->tabset(ref, REF_VAL, INTTOVAL(1));
    c->addreftopackage(ref, sys);
    m->drop(2);
  }
};

struct PrintCase {
  const char* text;
  const char* printed;
};

TEST_F(TypesTest, ParsedTypesPrintBack) {
  declare("Pair", 2);
  const PrintCase cases[] = {
      {"I", "I"},
      {"fun[u0 list u0]list u0", "fun [u0 list u0] list u0"},
      {"fun[tab u0 I]u0", "fun [tab u0 I] u0"},
      {"fun[fun u0 u1 u0]u1", "fun [fun u0 u1 u0] u1"},
      {"fun[w0 u0]u0", "fun [w0 u1] u1"},
      {"fun[]I", "fun [] I"},
      {"[]", "[]"},
      {"[_ _]", "[w0 w1]"},
      {"[w0 w0 w]", "[w0 w0 w1]"},
      {"[fun[u0]u0 fun[u0]u0]", "[fun [u0] u0 fun [u1] u1]"},
      {"fun[fun[u0]u0 u0]u0", "fun [fun [u0] u0 u0] u0"},
      {"fun[u]u", "fun [u0] u0"},
      {"list[S S]", "list [S S]"},
      {"fun[Tag]list Xml", "fun [Tag] list Xml"},
      {"Pair(I list S)", "Pair(I list S)"},
      {"fun[Pair(u0 u1)]Pair(u1 u0)", "fun [Pair(u0 u1)] Pair(u1 u0)"},
      {"list r0", "list r0"},
      {"list list r1", "list list r1"},
      {"fun[r1]I", "fun [r1] I"},
      {"fun[list r1]I", "fun [list r1] I"},
      {"Pair(r0 I)", "Pair(r0 I)"},
      {"fun[I] /* comment */ I", "fun [I] I"},
  };
  for (const PrintCase& t : cases) {
    uint32_t node = type(t.text);
    if (node) {
      EXPECT_EQ(t.printed, show(node)) << t.text;
    }
    m->drop(1);
  }
}

TEST_F(TypesTest, RecursionNodesLinkToEnclosingConstructors) {
  uint32_t l = type("list r0");
  EXPECT_EQ(l, c->actualtype(part(l, 0)));
  uint32_t f = type("fun[r0 r1]I");
  uint32_t args = part(f, 0);
  EXPECT_EQ(args, c->actualtype(part(args, 0)));
  EXPECT_EQ(f, c->actualtype(part(args, 1)));
}

TEST_F(TypesTest, NamedVariablesAreSharedAndUnderscoresAreNot) {
  uint32_t t = type("[w0 w0]");
  EXPECT_EQ(part(t, 0), part(t, 1));
  EXPECT_EQ(TYPENAME_WEAK, kind(part(t, 0)));
  t = type("[_ _]");
  EXPECT_NE(part(t, 0), part(t, 1));
  t = type("fun[u0]u0");
  EXPECT_EQ(part(part(t, 0), 0), part(t, 1));
  // Parameterless named types are one shared node.
  t = type("[I I]");
  EXPECT_EQ(part(t, 0), part(t, 1));
  EXPECT_EQ(c->stdtype(STDTYPE_I), part(t, 0));
}

struct ErrorCase {
  const char* text;
  int noparam;
  const char* message;
};

TEST_F(TypesTest, BadTextsAreRefusedWithTheirMessage) {
  declare("Pair", 2);
  const ErrorCase cases[] = {
      {"", 0, "Compiler : uncomplete type reaches EOF\n"},
      {"[I", 0, "Compiler : uncomplete type reaches EOF\n"},
      {"fun[I]", 0, "Compiler : uncomplete type reaches EOF\n"},
      {"list", 0, "Compiler : uncomplete type reaches EOF\n"},
      {"u0", 0, "Compiler : cannot accept linked variable u0 here\n"},
      {"fun[]u0", 0, "Compiler : cannot accept linked variable u0 here\n"},
      {"fun[u0]u0", 1, "Compiler : polymorphism (u0) not accepted here\n"},
      {"r0", 0, "Compiler : recursivity out of range 0 [0 0[\n"},
      {"list list r2", 0, "Compiler : recursivity out of range 2 [0 2[\n"},
      {"list r99999999999999", 0, "Compiler : recursivity out of range 999999999 [0 1[\n"},
      {"Foo", 0, "Compiler : unknown type Foo\n"},
      {"]", 0, "Compiler : unknown token ]\n"},
      {"12", 0, "Compiler : unknown token 12\n"},
      {"\"I\"", 0, "Compiler : unknown token \"I\"\n"},
      {"Pair", 0, "Compiler : '(' expected (found EOF)\n"},
      {"Pair I", 0, "Compiler : '(' expected (found 'I')\n"},
      {"Pair(I S", 0, "Compiler : ')' expected (found EOF)\n"},
      {"Pair(I S I)", 0, "Compiler : ')' expected (found 'I')\n"},
  };
  for (const ErrorCase& t : cases) {
    int depth = m->getstackused();
    int k = 0;
    std::string out = messages(1, [&] { k = c->creategraph(t.text, sys, t.noparam); });
    EXPECT_EQ(MTLERR_SN, k) << t.text;
    EXPECT_EQ(t.message, out) << t.text;
    m->drop(m->getstackused() - depth);
  }
}

TEST_F(TypesTest, DeepNestingIsRefused) {
  std::string deep;
  for (int i = 0; i < 100000; i++) deep += "list ";
  deep += "I";
  int depth = m->getstackused();
  std::string out = messages(1, [&] { EXPECT_EQ(MTLERR_SN, c->creategraph(deep.c_str(), sys, 0)); });
  EXPECT_EQ("Compiler : type too deep at list\n", out);
  m->drop(m->getstackused() - depth);
  std::string fine;
  for (int i = 0; i < TYPE_MAXDEPTH - 1; i++) fine += "[";
  fine += "I" + std::string(TYPE_MAXDEPTH - 1, ']');
  EXPECT_NE(0u, type(fine.c_str()));
}

TEST_F(TypesTest, CopiesAreIndependent) {
  uint32_t t = type("fun[list u0]u0");
  uint32_t a = copy(t);
  uint32_t b = copy(t);
  EXPECT_NE(a, t);
  EXPECT_NE(part(part(a, 0), 0), part(part(b, 0), 0));
  ASSERT_EQ(0, c->unif(a, type("fun[list I]I")));
  EXPECT_EQ("fun [list I] I", show(a));
  EXPECT_EQ("fun [list u0] u0", show(b));
  EXPECT_EQ("fun [list u0] u0", show(t));
  // Copies share weak variables and parameterless named types, and leave
  // every copy slot clear.
  uint32_t w = type("fun[w0 u0]S");
  uint32_t cw = copy(w);
  EXPECT_EQ(c->actualtype(part(part(w, 0), 0)), c->actualtype(part(part(cw, 0), 0)));
  EXPECT_NE(c->actualtype(part(part(w, 0), 1)), c->actualtype(part(part(cw, 0), 1)));
  EXPECT_EQ(part(w, 1), part(cw, 1));
  EXPECT_EQ(NIL, TABGET(w, TYPEHEADER_COPY));
  EXPECT_EQ(NIL, TABGET(part(w, 0), TYPEHEADER_COPY));
}

TEST_F(TypesTest, CopyKeepsCyclesAndSharing) {
  uint32_t v = var();
  ASSERT_EQ(0, c->createnodetype(TYPENAME_LIST));
  uint32_t l = VALTOPNT(m->get(0));
  m->tabset(l, TYPEHEADER_LENGTH, PNTTOVAL(v));
  ASSERT_EQ(0, c->unif(v, l));
  EXPECT_EQ("list r0", show(v));
  uint32_t cv = copy(v);
  EXPECT_NE(c->actualtype(cv), l);
  EXPECT_EQ("list r0", show(cv));
  uint32_t p = type("fun[Tag]list[S S]");  // parameterless named types shared
  uint32_t cp = copy(p);
  EXPECT_EQ(c->actualtype(part(part(p, 0), 0)), c->actualtype(part(part(cp, 0), 0)));
}

TEST_F(TypesTest, CyclicTypesUnifyAgainAndTerminate) {
  uint32_t cyc[2];
  for (uint32_t& x : cyc) {
    uint32_t v = var();
    ASSERT_EQ(0, c->createnodetype(TYPENAME_LIST));
    m->tabset(VALTOPNT(m->get(0)), TYPEHEADER_LENGTH, PNTTOVAL(v));
    ASSERT_EQ(0, c->unif(v, VALTOPNT(m->get(0))));
    x = v;
  }
  EXPECT_EQ(0, c->unif(cyc[0], cyc[1]));
  EXPECT_EQ(0, c->unif(cyc[0], type("list list r1")));
  EXPECT_EQ("list r0", show(cyc[1]));
  EXPECT_EQ(MTLERR_TYPE, c->recunif(cyc[0], type("list I")));
}

TEST_F(TypesTest, TupleArityMismatchPrintsOnlyTheReport) {
  uint32_t a = type("[I I]");
  uint32_t b = type("[I I I]");
  int k = 0;
  std::string out = messages(8, [&] { k = c->unif(a, b); });
  EXPECT_EQ(MTLERR_TYPE, k);
  EXPECT_EQ("Compiler :\n [I I]\ndoes not match with\n [I I I]\n", out);
  EXPECT_EQ(a, c->actualtype(a));
  EXPECT_EQ(b, c->actualtype(b));
}

TEST_F(TypesTest, LeafLineComesBeforeTheReport) {
  uint32_t a = type("I");
  uint32_t b = type("S");
  std::string out = messages(8, [&] { EXPECT_EQ(MTLERR_TYPE, c->unif(a, b)); });
  EXPECT_EQ("Compiler : I cannot be unified with S\nCompiler :\n I\ndoes not match with\n S\n", out);
  out = messages(8, [&] { EXPECT_EQ(MTLERR_TYPE, c->recunif(type("fun[I]I"), type("list I"))); });
  EXPECT_EQ("Compiler : fun cannot be unified with list\n", out);
  out = messages(8, [&] { EXPECT_EQ(MTLERR_TYPE, c->recunif(type("[I]"), type("tab I"))); });
  EXPECT_EQ("Compiler : tuple cannot be unified with tab\n", out);
}

TEST_F(TypesTest, FailedChildPutsBackTheLinksButKeepsEarlierBindings) {
  uint32_t a = copy(type("fun[u0 I]u0"));
  uint32_t b = type("fun[S S]S");
  EXPECT_EQ(MTLERR_TYPE, c->recunif(a, b));
  EXPECT_EQ(a, c->actualtype(a));
  EXPECT_EQ(part(a, 0), c->actualtype(part(a, 0)));
  EXPECT_EQ("fun [S I] S", show(a));
}

TEST_F(TypesTest, VariablesBindInBothDirections) {
  uint32_t a = copy(type("fun[u0 I]u0"));
  uint32_t b = copy(type("fun[S u0]S"));
  ASSERT_EQ(0, c->unif(a, b));
  EXPECT_EQ("fun [S I] S", show(a));
  EXPECT_EQ("fun [S I] S", show(b));
}

TEST_F(TypesTest, WeakVariablesSpreadTheirWeakness) {
  uint32_t w = type("w0");
  uint32_t f = type("fun[u0]u0");
  ASSERT_EQ(0, c->unif(w, f));
  EXPECT_EQ(TYPENAME_WEAK, kind(part(f, 1)));
  EXPECT_EQ("fun [w0] w0", show(w));
  uint32_t later = copy(f);
  EXPECT_EQ(c->actualtype(part(f, 1)), c->actualtype(part(later, 1)));
  EXPECT_EQ(NIL, TABGET(f, TYPEHEADER_COPY));
  EXPECT_EQ(NIL, TABGET(c->actualtype(part(f, 1)), TYPEHEADER_COPY));
  // A weak variable met by a type variable: the type variable is bound.
  uint32_t u = var();
  uint32_t w2 = var(TYPENAME_WEAK);
  ASSERT_EQ(0, c->unif(w2, u));
  EXPECT_EQ(w2, c->actualtype(u));
}

TEST_F(TypesTest, OneSidedUnification) {
  EXPECT_EQ(0, c->unifbigger(copy(type("fun[u0]u0")), type("fun[I]I")));
  EXPECT_EQ(0, c->unifbigger(copy(type("fun[u0]u0")), copy(type("fun[u0]u0"))));
  std::string out = messages(8, [&] { EXPECT_EQ(MTLERR_TYPE, c->recunifbigger(type("fun[I]I"), copy(type("fun[u0]u0")))); });
  EXPECT_EQ("Compiler : I is smaller than u*\n", out);
  out = messages(8, [&] {
    EXPECT_EQ(MTLERR_TYPE, c->recunifbigger(copy(type("fun[u0 u0]u0")), copy(type("fun[u1 u2]u1"))));
  });
  EXPECT_EQ("Compiler : u* already unified\n", out);
  uint32_t a = type("fun[I]I");
  uint32_t b = copy(type("fun[u0]u0"));
  out = messages(8, [&] { EXPECT_EQ(MTLERR_TYPE, c->unifbigger(a, b)); });
  EXPECT_EQ("Compiler : I is smaller than u*\nCompiler :\n fun [I] I\ndoes not match with or is smaller than\n fun [u0] u0\n",
            out);
  // A weak variable of the instance may take a structure of the general type.
  EXPECT_EQ(0, c->recunifbigger(type("list I"), type("w0")));
}

TEST_F(TypesTest, NamedTypesUnifyParameterByParameter) {
  declare("Pair", 2);
  declare("Box", 1);
  struct Case {
    const char* a;  // copied before unifying, so its u0 can be bound
    const char* b;
    int code;
    const char* leaf;  // the line printed before the report, if any
    const char* after;  // a as printed afterwards
  };
  const Case cases[] = {
      {"Pair(I S)", "Pair(I S)", 0, "", "Pair(I S)"},
      {"fun[Pair(u0 I)]u0", "fun[Pair(S I)]S", 0, "", "fun [Pair(S I)] S"},
      {"Pair(I S)", "Pair(I I)", MTLERR_TYPE, "Compiler : S cannot be unified with I\n", "Pair(I S)"},
      {"Pair(I S)", "Box(I)", MTLERR_TYPE, "Compiler : Pair cannot be unified with Box\n", "Pair(I S)"},
  };
  for (const Case& t : cases) {
    for (int bigger = 0; bigger < 2; bigger++) {
      uint32_t a = copy(type(t.a));
      uint32_t b = type(t.b);
      int k = 0;
      std::string out = messages(8, [&] { k = bigger ? c->recunifbigger(a, b) : c->recunif(a, b); });
      EXPECT_EQ(t.code, k) << t.a << " / " << t.b << " bigger " << bigger;
      EXPECT_EQ(t.leaf, out) << t.a << " / " << t.b << " bigger " << bigger;
      EXPECT_EQ(t.after, show(a)) << t.a << " / " << t.b << " bigger " << bigger;
    }
  }
  // The same name with parameters on one side only, or another count of
  // them: -7 with no leaf line of its own.
  uint32_t pair = type("Pair(I S)");
  uint32_t name = TABGET(pair, TYPECORE_NAME);
  ASSERT_EQ(0, c->createnodetypecore(name));
  uint32_t bare = VALTOPNT(m->get(0));
  ASSERT_EQ(0, c->createnodetypecore(name));
  uint32_t one = VALTOPNT(m->get(0));
  type("I");
  ASSERT_EQ(0, m->deftab(1));
  m->tabset(one, TYPECORE_PARAMS, m->pull());
  for (uint32_t other : {bare, one}) {
    EXPECT_EQ("", messages(8, [&] { EXPECT_EQ(MTLERR_TYPE, c->recunif(pair, other)); }));
    EXPECT_EQ("", messages(8, [&] { EXPECT_EQ(MTLERR_TYPE, c->recunifbigger(other, pair)); }));
    EXPECT_EQ(pair, c->actualtype(pair));
    EXPECT_EQ(other, c->actualtype(other));
  }
}

TEST_F(TypesTest, CopiesOfNamedTypesWithParametersShareTheName) {
  declare("Pair", 2);
  uint32_t t = type("fun[Pair(u0 S)]u0");
  uint32_t ct = copy(t);
  uint32_t p = part(part(t, 0), 0), cp = part(part(ct, 0), 0);
  EXPECT_NE(p, cp);
  EXPECT_EQ(TABGET(p, TYPECORE_NAME), TABGET(cp, TYPECORE_NAME));
  EXPECT_NE(TABGET(p, TYPECORE_PARAMS), TABGET(cp, TYPECORE_PARAMS));
  // The copied parameter is the copy's own variable, shared with its result.
  EXPECT_EQ(c->actualtype(VALTOPNT(TABGET(VALTOPNT(TABGET(cp, TYPECORE_PARAMS)), 0))), c->actualtype(part(ct, 1)));
  EXPECT_NE(c->actualtype(part(t, 1)), c->actualtype(part(ct, 1)));
  EXPECT_EQ("fun [Pair(u0 S)] u0", show(ct));
  EXPECT_EQ(NIL, TABGET(p, TYPEHEADER_COPY));
}

TEST_F(TypesTest, UnifArgfunLeavesTheResultType) {
  type("[I]");
  c->copytype(type("fun[u0]list u0"));
  m->stackset(m->getslot(1), m->get(0));
  m->drop(1);
  int depth = m->getstackused();
  ASSERT_EQ(0, c->unif_argfun());
  EXPECT_EQ(depth - 1, m->getstackused());
  EXPECT_EQ("list I", show(VALTOPNT(m->get(0))));
}

TEST_F(TypesTest, TupleNodesFromTheStack) {
  type("I");
  type("S");
  ASSERT_EQ(0, c->createnodetuple(2));
  EXPECT_EQ("[I S]", show(VALTOPNT(m->get(0))));
  m->push(INTTOVAL(1));
  type("I");
  m->push(NIL);
  type("list S");
  int depth = m->getstackused();
  ASSERT_EQ(0, c->createnodetupleval(2));
  EXPECT_EQ(depth + 1, m->getstackused());
  EXPECT_EQ("[I list S]", show(VALTOPNT(m->get(0))));
}

TEST_F(TypesTest, StandardTypes) {
  const char* printed[STDTYPE_LENGTH] = {
      "I", "F", "S", "Env", "Xml", "fun [u0 list u0] list u0", "fun [tab u0 I] u0", "fun [fun u0 u1 u0] u1"};
  for (int i = 0; i < STDTYPE_LENGTH; i++) EXPECT_EQ(printed[i], show(c->stdtype(i)));
  liveWords();
  EXPECT_EQ("fun [tab u0 I] u0", show(c->stdtype(STDTYPE_INDEX)));
}

TEST_F(TypesTest, NodeKindsPrintTheirLeafNames) {
  const char* texts[] = {"fun[]I", "list I", "[]", "tab I", "Xml"};
  const char* names[] = {"fun", "list", "tuple", "tab", "Xml"};
  for (int i = 0; i < 5; i++) {
    uint32_t t = type(texts[i]);
    EXPECT_EQ(names[i], messages(8, [&] { c->echonode(kind(t), t); }));
  }
  EXPECT_EQ("u*", messages(8, [&] { c->echonode(TYPENAME_UNDEF, var()); }));
  EXPECT_EQ("w*", messages(8, [&] { c->echonode(TYPENAME_WEAK, var(TYPENAME_WEAK)); }));
}

}  // namespace
