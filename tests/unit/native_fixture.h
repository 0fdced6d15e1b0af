// Calling registered natives as the interpreter does: the arguments pushed,
// the native's function called with its record's context, one result left
// in their place. Also builders for lists and strings, and a time-zone
// setting for the date natives. NativeCalls adds these to any fixture made
// from CompilerTest.
#ifndef NYD_TEST_NATIVE_FIXTURE_H
#define NYD_TEST_NATIVE_FIXTURE_H

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>
#include <vector>

#include "compiler_fixture.h"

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
  static uint32_t F(float f) {
    uint32_t w;
    memcpy(&w, &f, sizeof w);
    return w & ~1u;
  }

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
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ZoneSetting() {
    if (had) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  ZoneSetting(const ZoneSetting&) = delete;
  ZoneSetting& operator=(const ZoneSetting&) = delete;

 private:
  bool had = false;
  std::string saved;
};

#endif
