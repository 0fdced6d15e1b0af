// The SQL library: the connection text of a file data source and its
// quoting, the growth of the column buffer, the natives table, and the
// answers that need no data source.
#include <gtest/gtest.h>

#include <string>

#include "native_fixture.h"
#include "sql_text.h"
#include "win_sql.h"

// Each row pairs a raw value with what sqlquotevalue must return. A value that holds ';', or opens
// with '{' without closing its braces properly, is wrapped in braces with its '}' doubled: "a};b"
// gives "{a}};b}" and "{a}b}" gives "{{a}}b}}}". A value already well braced, like "{a;b}", passes
// unchanged.
TEST(SqlText, ValuesThatCouldEndTheirAttributeAreBraced) {
  struct {
    const char* value;
    const char* quoted;
  } rows[] = {
      {"", ""},
      {"plain.db", "plain.db"},
      {"C:/data/my base.mdb", "C:/data/my base.mdb"},
      {"a;b", "{a;b}"},
      {"x;DRIVER=evil", "{x;DRIVER=evil}"},
      {"a}b", "a}b"},                  // cannot end the attribute
      {"a};b", "{a}};b}"},             // '}' doubled inside braces
      {"{SQL Server}", "{SQL Server}"},  // written between braces already
      {"{a;b}", "{a;b}"},
      {"{a}}b}", "{a}}b}"},
      {"{open", "{{open}"},     // a lone '{' would run over the rest
      {"{a}b}", "{{a}}b}}}"},  // an inner '}' not doubled: not braced
      {";", "{;}"},
  };
  for (const auto& r : rows) EXPECT_EQ(r.quoted, sqlquotevalue(r.value)) << r.value;
}

// The attributes come in the order dbq, DRIVER, UID, PWD, each ended by ';'. In the second call
// each value is quoted on its own, so the ";PWD=x" inside the user name stays within UID's braces.
TEST(SqlText, ConnectionTextHasItsFourAttributes) {
  std::string out;
  ASSERT_EQ(0, sqlconntext("Z:/tmp/a.db", "SQLite3", "me", "pw", &out));
  EXPECT_EQ("dbq=Z:/tmp/a.db;DRIVER=SQLite3;UID=me;PWD=pw;", out);
  ASSERT_EQ(0, sqlconntext("a;b.db", "{Some Driver}", "u;PWD=x", "p}w;", &out));
  EXPECT_EQ("dbq={a;b.db};DRIVER={Some Driver};UID={u;PWD=x};PWD={p}}w;};", out);
}

TEST(SqlText, ConnectionTextGrowsPastItsFirstBufferToTheDriverManagersLimit) {
  std::string out;
  // frame is the text around four values whose driver, user and password are one byte each, so a
  // 3000-byte file name gives 3000 + frame bytes.
  const int frame = static_cast<int>(std::string("dbq=;DRIVER=d;UID=u;PWD=p;").size());
  ASSERT_EQ(0, sqlconntext(std::string(3000, 'f'), "d", "u", "p", &out));
  EXPECT_EQ(size_t(3000 + frame), out.size());
  // A name of SQL_CONNTEXT_MAX - frame bytes fills the limit exactly. One byte more must fail with
  // -1.
  ASSERT_EQ(0, sqlconntext(std::string(SQL_CONNTEXT_MAX - frame, 'f'), "d", "u", "p", &out));
  EXPECT_EQ(size_t(SQL_CONNTEXT_MAX), out.size());
  // A refused text must leave out as it was.
  out = "kept";
  EXPECT_EQ(-1, sqlconntext(std::string(SQL_CONNTEXT_MAX - frame + 1, 'f'), "d", "u", "p", &out));
  EXPECT_EQ("kept", out);
}

TEST(SqlText, ConnectionTextRefusesZeroBytes) {
  std::string out;
  // The length is given explicitly because the literal would otherwise end at the zero byte. A
  // zero in any of the four values is refused.
  const std::string zero("a\0b", 3);
  EXPECT_EQ(-1, sqlconntext(zero, "d", "u", "p", &out));
  EXPECT_EQ(-1, sqlconntext("f", zero, "u", "p", &out));
  EXPECT_EQ(-1, sqlconntext("f", "d", zero, "p", &out));
  EXPECT_EQ(-1, sqlconntext("f", "d", "u", zero, &out));
}

TEST(SqlText, ColumnBufferGrowth) {
  const int64_t cap = SQL_COLUMN_CAP;
  // -4 is the ODBC value a driver reports when it cannot tell the remaining length.
  const int64_t NO_TOTAL = -4;  // SQL_NO_TOTAL
  struct {
    int64_t size, have, written, remaining;
    int unit;
    int64_t cap, next;
    const char* why;
  } rows[] = {
      {128, 0, 127, 300, 1, cap, 301, "the whole value and its terminator"},
      {128, 0, 126, 300, 2, cap, 302, "wide: whole characters"},
      {128, 0, 126, 301, 2, cap, 304, "wide: an odd report rounds up"},
      {128, 0, 127, NO_TOTAL, 1, cap, 256, "no total: doubles"},
      {128, 0, 127, -7, 1, cap, 256, "a negative report: doubles"},
      {301, 127, 173, 173, 1, cap, 602, "truncated again although the report fitted: doubles"},
      {128, 0, 127, 100, 1, cap, 256, "a report shorter than the bytes read: doubles"},
      {128, 0, 127, int64_t(1) << 40, 1, cap, 256, "a report past the cap: doubles"},
      {1024, 0, 1023, NO_TOTAL, 1, 1500, 1500, "doubling stops at the cap"},
      {1500, 1023, 476, NO_TOTAL, 1, 1500, 0, "at the cap: no growth"},
      {1024, 0, 1023, 5000, 1, 2001, 2001, "a report past a small cap: up to the cap"},
      {1024, 0, 1022, NO_TOTAL, 2, 1501, 1500, "wide at an odd cap: whole characters"},
  };
  // For example, in the first row the driver reports 300 bytes in all, so one read of 300 plus a
  // terminator needs 301. In the wide row with 301 reported, the count rounds up to 302 whole
  // bytes, plus a two-byte terminator, giving 304. A report that cannot be used makes the buffer
  // double, clipped to the cap. A return of 0 means no growth.
  for (const auto& r : rows)
    EXPECT_EQ(r.next, sqlcolumngrow(r.size, r.have, r.written, r.remaining, r.unit, r.cap)) << r.why;
}

TEST(SqlText, ColumnBufferGrowthAlwaysEndsAtTheCap) {
  // A driver that keeps reporting no total: the buffer doubles a bounded
  // number of times, then the read fails.
  int64_t size = 128, have = 0;
  int steps = 0;
  for (;;) {
    // Each read fills the buffer except for one terminator byte, as a truncating driver would.
    int64_t written = size - have - 1;
    int64_t next = sqlcolumngrow(size, have, written, -4, 1, SQL_COLUMN_CAP);
    if (!next) break;
    ASSERT_GT(next, size);
    have += written;
    size = next;
    // This bound turns growth that never stops into a test failure instead of a hang.
    ASSERT_LT(++steps, 40);
  }
  EXPECT_EQ(SQL_COLUMN_CAP, size);
}

TEST(SqlText, TruncationStates) {
  // "00000" counts as a truncation state here, along with 01004 and S1004. Other states and the
  // empty string do not.
  EXPECT_TRUE(sqltruncstate("01004"));
  EXPECT_TRUE(sqltruncstate("S1004"));
  EXPECT_TRUE(sqltruncstate("00000"));
  EXPECT_FALSE(sqltruncstate("01000"));
  EXPECT_FALSE(sqltruncstate("S1000"));
  EXPECT_FALSE(sqltruncstate(""));
}

class SqlNatives : public NativeTest {
 protected:
  void SetUp() override {
    NativeTest::SetUp();
    // The library must register its natives into m before any lookup in the tests below.
    ASSERT_EQ(0, sqlInit(nullptr, m, nullptr));
  }
};

TEST_F(SqlNatives, TableOfTwentySixEntries) {
  const char* cons[19] = {
      "SQL_BIGINT",  "SQL_BINARY",  "SQL_BIT",   "SQL_CHAR",          "SQL_DATE",        "SQL_DECIMAL", "SQL_DOUBLE",
      "SQL_FLOAT",   "SQL_INTEGER", "SQL_LONGVARBINARY", "SQL_LONGVARCHAR", "SQL_NUMERIC", "SQL_REAL",
      "SQL_SMALLINT", "SQL_TIME",   "SQL_TIMESTAMP", "SQL_TINYINT", "SQL_VARBINARY", "SQL_VARCHAR",
  };
  // Each constant is a CODE_CONS reference whose value is its index in cons, so this alphabetical
  // order fixes the values: SQL_BIGINT is 0 and SQL_VARCHAR is 18.
  for (int i = 0; i < 19; i++) {
    uint32_t ref = c->searchref(sys, cons[i]);
    ASSERT_NE(0u, ref) << cons[i];
    EXPECT_EQ(INTTOVAL(CODE_CONS), TABGET(ref, REF_CODE)) << cons[i];
    EXPECT_EQ(INTTOVAL(i), TABGET(ref, REF_VAL)) << cons[i];
  }
  struct {
    const char* name;
    int arity;
  } funs[] = {{"sqlCreate", 3}, {"sqlDestroy", 1}, {"sqlRequest", 5}, {"sqlDrivers", 0}, {"sqlCreateFile", 4}};
  for (const auto& f : funs) EXPECT_EQ(INTTOVAL(f.arity), TABGET(VALTOPNT(sysvalue(f.name)), FUN_NBARGS)) << f.name;
}

TEST_F(SqlNatives, NilArgumentsGiveNil) {
  // Each row lists a native, its arguments and the nil it must return. This includes a file name
  // that carries a zero byte.
  std::vector<NativeRow> rows = {
      {"sqlCreate", {Vnil(), Vs(""), Vs("")}, Vnil()},
      {"sqlCreate", {Vs("dsn"), Vnil(), Vs("")}, Vnil()},
      {"sqlCreate", {Vs("dsn"), Vs(""), Vnil()}, Vnil()},
      {"sqlCreateFile", {Vnil(), Vs("u"), Vs("p"), Vs("d")}, Vnil()},
      {"sqlCreateFile", {Vs("f"), Vs("u"), Vs("p"), Vnil()}, Vnil()},
      {"sqlCreateFile", {Vs(std::string("f\0g", 3)), Vs("u"), Vs("p"), Vs("d")}, Vnil()},
      {"sqlDestroy", {Vnil()}, Vnil()},
  };
  checkrows(rows);
}

TEST_F(SqlNatives, RequestWithoutConnectionFailsWithItsMessages) {
  std::string log = messages(4, [&] {
    // The five arguments are pushed by hand with a nil connection. The native must leave nil on
    // the stack and log the error text checked below.
    for (uint32_t a : {NIL, string("select 1"), NIL, NIL, I(0)}) ASSERT_EQ(0, m->push(a));
    ASSERT_EQ(0, nativecode("sqlRequest"));
    EXPECT_EQ(NIL, m->get(0));
  });
  EXPECT_EQ("sql error\nSql : some arguments are NIL\n", log);
}
