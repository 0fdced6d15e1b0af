// The callback block of the sound outputs, as every build shares it: the
// refill rules of a play buffer, the close callback and the record
// callback.
#include <gtest/gtest.h>

#include <string>

#include "audio_callback.h"
#include "compile_harness.h"

namespace {

class AudioCallback : public CompileTest {
 protected:
  uint32_t block = 0;
  void SetUp() override {
    CompileTest::SetUp();
    block = audiocbmake(m);
    ASSERT_NE(0u, block);
  }
  void setslot(int slot, uint32_t f) {
    EXPECT_EQ(0, m->push(f));
    EXPECT_EQ(0, audiocbset(m, block, slot));
    EXPECT_EQ(INTTOVAL(0), m->pull());
  }
  std::string global(const char* name) {
    uint32_t v = call(name);
    return v == NIL ? "nil" : std::string(STRSTART(VALTOPNT(v)), STRLEN(VALTOPNT(v)));
  }
};

}  // namespace

TEST_F(AudioCallback, RefillRules) {
  struct Case {
    const char* result;  // null for nil
    char silence;
    std::string buffer;
  } cases[] = {
      {nullptr, 0, std::string(6, '\0')},    {nullptr, '\x80', std::string(6, '\x80')},
      {"", '\x80', std::string(6, '\x80')},  {"abc", 0, std::string("abc\0\0\0", 6)},
      {"abcdef", 0, "abcdef"},               {"abcdefgh", '\x80', "abcdef"},
  };
  for (const Case& c : cases) {
    uint32_t w = NIL;
    if (c.result) {
      ASSERT_EQ(0, m->pushstring(c.result));
      w = m->get(0);
    }
    char buffer[8] = "zzzzzzz";
    audiocbcopy(w, buffer, 6, c.silence);
    EXPECT_EQ(c.buffer, std::string(buffer, 6));
    EXPECT_EQ('z', buffer[6]);  // nothing beyond the buffer
    if (c.result) m->drop(1);
  }
}

TEST_F(AudioCallback, CloseAndRecordCallbacks) {
  OK("var log = \"\";;"
     "fun closed = set log = strcat log \"closed \"; 0;;"
     "fun record s i = set log = strcat log strcat s itoa i; 0;;"
     "fun getlog = log;;");
  int depth = m->getstackused();
  // No callbacks: nothing runs.
  EXPECT_EQ(0, audiocbclose(m, block));
  EXPECT_EQ(0, audiocbrecord(m, block, "xy", 2, 1));
  EXPECT_EQ("", global("getlog"));
  setslot(AUDIO_CBCLOSE, fn("closed"));
  setslot(AUDIO_CBRECORD, fn("record"));
  EXPECT_EQ(0, audiocbclose(m, block));
  // The whole buffer, zeros included.
  EXPECT_EQ(0, audiocbrecord(m, block, "a\0b", 3, 7));
  EXPECT_EQ(std::string("closed a\0b7", 11), global("getlog"));
  EXPECT_EQ(depth, m->getstackused());
}

// A run-time error in the callback stops the machine; its code comes back.
TEST_F(AudioCallback, AFailingRecordCallbackAnswersItsCode) {
  OK("fun boom s i = 1 / (i - i);;");
  setslot(AUDIO_CBRECORD, fn("boom"));
  int k = 0;
  std::string printed = messages(1, [&] { k = audiocbrecord(m, block, "ab", 2, 0); });
  EXPECT_EQ(MTLERR_DIV, k);
  EXPECT_TRUE(m->stopped);
  EXPECT_NE(std::string::npos, printed.find("Division by zero"));
}
