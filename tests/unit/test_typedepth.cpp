// Types nested deeper than the walks allow: copies, unification, weak
// variables and printing stop cleanly at TYPE_MAXNEST levels instead of
// exhausting the native stack, and types within the limit are untouched.
#include <string>

#include "compile_harness.h"

namespace {

constexpr int L = TYPE_MAXNEST;

class TypeDepthTest : public CompileTest {
 protected:
  // Pushes n one-element tuples around `leaf`: the deepest path of the graph
  // has n + 1 nodes.
  uint32_t chain(int n, uint32_t leaf) {
    EXPECT_EQ(0, m->push(PNTTOVAL(leaf)));
    for (int i = 0; i < n; i++) EXPECT_EQ(0, c->createnodetuple(1));
    return VALTOPNT(m->get(0));
  }
  uint32_t var(int kind = TYPENAME_UNDEF) {
    EXPECT_EQ(0, c->createnodetype(kind));
    return VALTOPNT(m->get(0));
  }
  uint32_t leafof(uint32_t node, int n) {
    for (int i = 0; i < n; i++) node = VALTOPNT(TABGET(node, TYPEHEADER_LENGTH));
    return node;
  }
  // No node of a chain of n tuples (its leaf included) is linked or marked.
  bool atrest(uint32_t node, int n) {
    for (int i = 0; i <= n; i++) {
      if (TABGET(node, TYPEHEADER_ACTUAL) != NIL || TABGET(node, TYPEHEADER_COPY) != NIL) return false;
      if (i < n) node = VALTOPNT(TABGET(node, TYPEHEADER_LENGTH));
    }
    return true;
  }
  uint32_t I() { return c->stdtype(STDTYPE_I); }
};

// A chain of L - 1 tuples has L levels, the most a walk takes; one more
// tuple is one level too many.
struct Limit {
  int tuples;
  bool fits;
};
const Limit limits[] = {{L - 1, true}, {L, false}};

TEST_F(TypeDepthTest, CopyFailsPastTheLimitAndClearsItsMarks) {
  for (const Limit& t : limits) {
    int base = m->getstackused();
    uint32_t a = chain(t.tuples, var());
    int k = 0;
    std::string out = withoutgc(messages(8, [&] { k = c->copytype(a); }));
    if (t.fits) {
      EXPECT_EQ(0, k);
      EXPECT_EQ("", out);
      uint32_t copy = VALTOPNT(m->get(0));
      EXPECT_NE(a, copy);
      EXPECT_NE(leafof(a, t.tuples), leafof(copy, t.tuples));  // a new variable
    } else {
      EXPECT_EQ(MTLERR_TYPE, k);
      EXPECT_EQ("Compiler : type too deep\n", out);
    }
    EXPECT_TRUE(atrest(a, t.tuples)) << t.tuples;
    EXPECT_EQ(0, c->typenest);
    m->drop(m->getstackused() - base);
  }
}

TEST_F(TypeDepthTest, UnificationFailsPastTheLimitAndRestoresLinks) {
  for (bool bigger : {false, true}) {
    for (const Limit& t : limits) {
      int base = m->getstackused();
      uint32_t a = chain(t.tuples, var());
      uint32_t b = chain(t.tuples, I());
      int k = 0;
      std::string out = withoutgc(messages(8, [&] { k = bigger ? c->unifbigger(a, b) : c->unif(a, b); }));
      uint32_t u = leafof(a, t.tuples);
      if (t.fits) {
        EXPECT_EQ(0, k);
        EXPECT_EQ("", out);
        EXPECT_EQ(I(), c->actualtype(u));
      } else {
        EXPECT_EQ(MTLERR_TYPE, k);
        const char* middle = bigger ? "\ndoes not match with or is smaller than\n " : "\ndoes not match with\n ";
        EXPECT_EQ(0u, out.find("Compiler : type too deep\nCompiler :\n [[[")) << out.substr(0, 80);
        EXPECT_NE(std::string::npos, out.find("]..." + std::string(middle) + "[[["));
        EXPECT_TRUE(atrest(a, t.tuples));  // every level put its links back
        EXPECT_TRUE(atrest(b, t.tuples));
      }
      EXPECT_EQ(0, c->typenest);
      m->drop(m->getstackused() - base);
    }
  }
}

// Binding a weak variable walks the bound type, one level below the
// unification that binds it.
TEST_F(TypeDepthTest, WeakVariableWalkFailsPastTheLimit) {
  for (const Limit& t : limits) {
    int base = m->getstackused();
    uint32_t w = var(TYPENAME_WEAK);
    uint32_t a = chain(t.tuples - 1, var());
    uint32_t u = leafof(a, t.tuples - 1);
    int k = 0;
    std::string out = withoutgc(messages(8, [&] { k = c->unif(w, a); }));
    if (t.fits) {
      EXPECT_EQ(0, k);
      EXPECT_EQ(a, c->actualtype(w));
      EXPECT_EQ(TYPENAME_WEAK, VALTOINT(TABGET(u, TYPEHEADER_CODE)));
    } else {
      EXPECT_EQ(MTLERR_TYPE, k);
      EXPECT_EQ(0u, out.find("Compiler : type too deep\nCompiler :\n w0\ndoes not match with\n [[["))
          << out.substr(0, 80);
      EXPECT_EQ(NIL, TABGET(w, TYPEHEADER_ACTUAL));
      EXPECT_EQ(TYPENAME_UNDEF, VALTOINT(TABGET(u, TYPEHEADER_CODE)));
    }
    EXPECT_TRUE(atrest(a, t.tuples - 1));
    EXPECT_EQ(NIL, TABGET(w, TYPEHEADER_COPY));
    EXPECT_EQ(0, c->typenest);
    m->drop(m->getstackused() - base);
  }
}

TEST_F(TypeDepthTest, PrintingStopsPastTheLimit) {
  for (const Limit& t : limits) {
    uint32_t a = chain(t.tuples, I());
    std::string open(static_cast<size_t>(t.tuples), '['), close(static_cast<size_t>(t.tuples), ']');
    EXPECT_EQ(t.fits ? open + "I" + close : open + close + "...", show(a)) << t.tuples;
    m->drop(1);
  }
}

// Each function's type nests the previous one twice: f<k> returns its
// argument inside 2^k tuples, so a short source builds deep types.
std::string doubling(int last) {
  std::string s = "fun f0 x = [x];;\n";
  for (int k = 1; k <= last; k++)
    s += "fun f" + std::to_string(k) + " x = f" + std::to_string(k - 1) + " (f" + std::to_string(k - 1) + " x);;\n";
  return s;
}

TEST_F(TypeDepthTest, HostileSourcesFailWithATypecheckingError) {
  // f12's type is deeper than the limit: it compiles and prints cut short
  // (f11's prints whole), but f13 cannot copy it for a use.
  const std::string f11 = "Compiler : f11 : fun [u0] " + std::string(2048, '[') + "u0" + std::string(2048, ']') + "\n";
  const std::string f12 = "Compiler : f12 : fun [u0] " + std::string(L - 1, '[') + std::string(L - 1, ']') + "...\n";
  EXPECT_EQ(MTLERR_TYPE, compile(doubling(13)));
  out = withoutgc(out);
  EXPECT_NE(std::string::npos, out.find(f11));
  EXPECT_NE(std::string::npos, out.find(f12 + "Compiler : type too deep\nCompiler : function requires 1 arguments\n"));
  EXPECT_EQ(0, c->typenest);

  // Types deeper than the limit built inside one function, then unified.
  const std::string deep = "f11 (f11 (f11 x))";  // 6144 tuples
  const std::string sources[] = {
      doubling(11) + "fun g x = if 1 then " + deep + " else " + deep + ";;",
      doubling(11) + "var v = nil;;\nfun g x = set v = " + deep + ";;",  // binds a weak variable
  };
  for (const std::string& source : sources) {
    EXPECT_EQ(MTLERR_TYPE, compile(source));
    out = withoutgc(out);
    size_t at = out.find("Compiler : type too deep\nCompiler :\n [[[");
    EXPECT_NE(std::string::npos, at) << source.substr(source.rfind("fun g"));
    EXPECT_NE(std::string::npos, out.find("does not match with", at));
    EXPECT_EQ(0, c->typenest);
  }
}

}  // namespace
