// Calling registered natives as the interpreter does: the arguments pushed,
// the native's function called with its record's context, one result left
// in their place. Also builders for lists and strings, and a time-zone
// setting for the date natives. NativeCalls adds these to any fixture made
// from CompilerTest. NatVal describes arguments and expected results for
// tables of (native, arguments, expected result) rows.
#ifndef NYD_TEST_NATIVE_FIXTURE_H
#define NYD_TEST_NATIVE_FIXTURE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "test_env.h"
#include "compiler_fixture.h"

// A value described for table tests: nil, an int, a string (any bytes), a
// list or a tuple of described values.
struct NatVal {
  enum Kind { NIL_, INT_, STR_, LIST_, TUPLE_ } kind = NIL_;
  int n = 0;
  std::string s;
  std::vector<NatVal> items;
};
inline NatVal Vnil() { return NatVal(); }
inline NatVal Vi(int n) {
  NatVal v;
  v.kind = NatVal::INT_;
  v.n = n;
  return v;
}
inline NatVal Vs(const std::string& s) {
  NatVal v;
  v.kind = NatVal::STR_;
  v.s = s;
  return v;
}
inline NatVal Vlist(std::vector<NatVal> items) {
  NatVal v;
  v.kind = NatVal::LIST_;
  v.items = std::move(items);
  return v;
}
inline NatVal Vtuple(std::vector<NatVal> items) {
  NatVal v;
  v.kind = NatVal::TUPLE_;
  v.items = std::move(items);
  return v;
}

// One row of a table test: the native, its arguments, the expected result.
struct NativeRow {
  const char* native;
  std::vector<NatVal> args;
  NatVal expected;
};

template <class Base>
class NativeCalls : public Base {
 protected:
  // The value of a system reference (function record, constant...).
  uint32_t sysvalue(const char* name) {
    uint32_t ref = this->c->searchref(this->sys, name);
    EXPECT_NE(0u, ref) << name;
    return ref ? TABGET(ref, REF_VAL) : NIL;
  }

  // Calls the native with its arguments already pushed; answers its code
  // and checks the stack height when it succeeds.
  int nativecode(const char* name) {
    Memory* m = this->m;
    uint32_t f = sysvalue(name);
    if (f == NIL) return MTLERR_NOFUN;
    uint32_t rec = VALTOPNT(f);
    int narg = VALTOINT(TABGET(rec, FUN_NBARGS));
    NATIVE fn = reinterpret_cast<NATIVE>(PNTBLOCKGET(VALTOPNT(TABGET(rec, FUN_BC))));
    void* ctx = m->getcontext(VALTOINT(TABGET(rec, FUN_GLOBALS)));
    int before = m->getstackused();
    int k = fn(ctx);
    if (!k) {
      EXPECT_EQ(before - narg + 1, m->getstackused()) << name;
    }
    return k;
  }
  // The result of a native that must succeed (left on the stack).
  uint32_t callnative(const char* name, std::initializer_list<uint32_t> args = {}) {
    for (uint32_t a : args) EXPECT_EQ(0, this->m->push(a));
    EXPECT_EQ(0, nativecode(name)) << name;
    return this->m->get(0);
  }

  uint32_t list(std::initializer_list<uint32_t> elems) {
    Memory* m = this->m;
    for (uint32_t e : elems) EXPECT_EQ(0, m->push(e));
    EXPECT_EQ(0, m->push(NIL));
    for (size_t i = 0; i < elems.size(); i++) EXPECT_EQ(0, m->deftab(2));
    return m->get(0);
  }
  uint32_t string(const std::string& s) {
    EXPECT_EQ(0, this->m->pushbinary(s.data(), static_cast<int>(s.size())));
    return this->m->get(0);
  }
  uint32_t tuple(std::initializer_list<uint32_t> elems) {
    for (uint32_t e : elems) EXPECT_EQ(0, this->m->push(e));
    EXPECT_EQ(0, this->m->deftab(static_cast<int>(elems.size())));
    return this->m->get(0);
  }
  // Builds a described value and leaves it pushed.
  uint32_t make(const NatVal& v) {
    Memory* m = this->m;
    switch (v.kind) {
      case NatVal::NIL_:
        EXPECT_EQ(0, m->push(NIL));
        break;
      case NatVal::INT_:
        EXPECT_EQ(0, m->push(I(v.n)));
        break;
      case NatVal::STR_:
        return string(v.s);
      case NatVal::LIST_:
        for (const NatVal& e : v.items) make(e);
        EXPECT_EQ(0, m->push(NIL));
        for (size_t i = 0; i < v.items.size(); i++) EXPECT_EQ(0, m->deftab(2));
        break;
      case NatVal::TUPLE_:
        for (const NatVal& e : v.items) make(e);
        EXPECT_EQ(0, m->deftab(static_cast<int>(v.items.size())));
        break;
    }
    return m->get(0);
  }

  // Readers of results. The bytes of a string; the elements of a list; a
  // value as text, shaped by a description (lists walked as lists), so that
  // a table row compares texts and a failure shows both.
  static std::string text(uint32_t w) {
    if (w == NIL) return "<nil>";
    return std::string(STRSTART(VALTOPNT(w)), STRLEN(VALTOPNT(w)));
  }
  static std::vector<uint32_t> elements(uint32_t list) {
    std::vector<uint32_t> out;
    for (; list != NIL; list = TABGET(VALTOPNT(list), 1)) out.push_back(TABGET(VALTOPNT(list), 0));
    return out;
  }
  static std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
      if (c >= 32 && c < 127 && c != '\\' && c != '"') {
        out += static_cast<char>(c);
      } else {
        char hex[8];
        snprintf(hex, sizeof hex, "\\x%02x", c);
        out += hex;
      }
    }
    return out + "\"";
  }
  static std::string render(const NatVal& v) {
    switch (v.kind) {
      case NatVal::NIL_:
        return "nil";
      case NatVal::INT_:
        return std::to_string(v.n);
      case NatVal::STR_:
        return quoted(v.s);
      default:
        break;
    }
    std::string out = v.kind == NatVal::LIST_ ? "[" : "(";
    for (size_t i = 0; i < v.items.size(); i++) out += (i ? ", " : "") + render(v.items[i]);
    return out + (v.kind == NatVal::LIST_ ? "]" : ")");
  }
  static std::string render(uint32_t w, const NatVal& shape) {
    if (w == NIL) return shape.kind == NatVal::LIST_ ? "[]" : "nil";
    if (!(w & 1)) return std::to_string(VALTOINT(w));
    uint32_t a = VALTOPNT(w);
    if (HEADERTYPE(a) == TYPE_BINARY) return quoted(text(w));
    std::vector<uint32_t> items;
    bool islist = shape.kind == NatVal::LIST_;
    if (islist)
      items = elements(w);
    else
      for (uint32_t i = 0; i < TABLEN(a); i++) items.push_back(TABGET(a, i));
    std::string out = islist ? "[" : "(";
    for (size_t i = 0; i < items.size(); i++)
      out += (i ? ", " : "") + render(items[i], i < shape.items.size() ? shape.items[i] : NatVal());
    return out + (islist ? "]" : ")");
  }

  // Runs every row: its arguments built and pushed, the native called, the
  // result compared with the expected one; the stack is back as it was.
  void checkrows(const std::vector<NativeRow>& rows) {
    for (const NativeRow& r : rows) {
      int base = this->m->getstackused();
      for (const NatVal& a : r.args) make(a);
      std::string args;
      for (const NatVal& a : r.args) args += " " + render(a);
      int k = nativecode(r.native);
      EXPECT_EQ(0, k) << r.native << args;
      if (!k) {
        EXPECT_EQ(render(r.expected), render(this->m->get(0), r.expected)) << r.native << args;
      }
      this->m->drop(this->m->getstackused() - base);
    }
  }

  // The ints of a table, nil slots as the sentinel -999.
  static std::vector<int> ints(uint32_t tab) {
    std::vector<int> out;
    if (tab == NIL) return out;
    for (uint32_t i = 0; i < TABLEN(VALTOPNT(tab)); i++) {
      uint32_t w = TABGET(VALTOPNT(tab), i);
      out.push_back(w == NIL ? -999 : VALTOINT(w));
    }
    return out;
  }

  static uint32_t I(int n) { return INTTOVAL(n); }
  static uint32_t F(float f) { return FLOATTOVAL(f); }

  // What f printed on standard output (the program's own output).
  template <class Fn>
  std::string userout(Fn f) {
    this->term->setmask(-1);
    ::testing::internal::CaptureStdout();
    f();
    std::string out = ::testing::internal::GetCapturedStdout();
    this->term->setmask(0);
    return out;
  }
};

using NativeTest = NativeCalls<CompilerTest>;

// Sets TZ for the life of the object and restores it after.
class ZoneSetting {
 public:
  explicit ZoneSetting(const char* tz) {
    const char* old = getenv("TZ");
    had = old != nullptr;
    if (had) saved = old;
    testenv_set("TZ", tz, 1);
    tzset();
  }
  ~ZoneSetting() {
    if (had) testenv_set("TZ", saved.c_str(), 1);
    else testenv_unset("TZ");
    tzset();
  }
  ZoneSetting(const ZoneSetting&) = delete;
  ZoneSetting& operator=(const ZoneSetting&) = delete;

 private:
  bool had = false;
  std::string saved;
};

#endif
