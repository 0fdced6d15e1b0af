// SQL over ODBC: connections to data sources and statements with typed
// parameters; rows come back as lists of strings, all at once or one at a
// time through a language callback.
//
// Every length and indicator is an SQLLEN or SQLULEN: 64 bits on this
// build. The plain ANSI names are called (wine's odbc32 answers the
// "...A" ones with stubs).
#include "win_sql.h"

#include <windows.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler.h"
#include "filesystem.h"
#include "interpreter.h"
#include "sql_text.h"
#include "stdlib_native.h"
#include "terminal.h"
#include "util.h"

namespace {

// A connection. A request in progress keeps it open: closing it then (the
// program's sqlDestroy from a row callback, or the collector at a stop)
// only marks it, and the last request to end closes it.
struct SqlConn {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  int busy = 0;
  bool dropped = false;
};

void sqlclose(SqlConn* c) {
  SQLDisconnect(c->dbc);
  SQLFreeConnect(c->dbc);
  SQLFreeEnv(c->env);
  delete c;
}

// Closes now, or once the requests that use the connection end.
void sqlrelease(SqlConn* c) {
  if (c->busy) {
    c->dropped = true;
    return;
  }
  sqlclose(c);
}

void sqlForget(Memory* m, void* obj) {
  m->term->printf(4, "Forget sql %d\n", static_cast<int>(reinterpret_cast<intptr_t>(obj)));
  sqlrelease(static_cast<SqlConn*>(obj));
}

// The connection of an Sql value; null for nil or a destroyed one.
SqlConn* connof(uint32_t w) {
  if (!ISVALPNT(w) || HEADERTYPE(VALTOPNT(w)) != TYPE_EXT) return nullptr;
  return static_cast<SqlConn*>(EXTOBJ(VALTOPNT(w)));
}

std::string bytesof(uint32_t w) { return std::string(STRSTART(VALTOPNT(w)), STRLEN(VALTOPNT(w))); }

// Fresh handles with the options every connection has: 0, or -1 (nothing
// is left allocated).
int sqlhandles(SqlConn* c) {
  if (SQLAllocEnv(&c->env) != SQL_SUCCESS) return -1;
  if (SQLAllocConnect(c->env, &c->dbc) != SQL_SUCCESS) {
    SQLFreeEnv(c->env);
    return -1;
  }
  SQLSetConnectOption(c->dbc, SQL_LOGIN_TIMEOUT, 5);
  SQLSetConnectOption(c->dbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_ON);
  return 0;
}

// The result of a connection attempt in place of the nargs arguments: a new
// Sql value, or nil (the handles freed) when the driver refused.
int sqlconnected(Memory* m, int nargs, SqlConn* c, SQLRETURN r) {
  if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO) {
    SQLFreeConnect(c->dbc);
    SQLFreeEnv(c->env);
    delete c;
    return natresult(m, nargs, NIL);
  }
  m->term->printf(4, "Sql : connection succeeded\n");
  // Room on the stack first, so that once the block owns c nothing fails.
  int k = m->push(NIL);
  if (k) {
    sqlclose(c);
    return k;
  }
  m->drop(1);
  uint32_t a = m->mallocExternal(c, sqlForget);
  if (!a) {
    sqlclose(c);
    return MTLERR_OM;
  }
  m->push(PNTTOVAL(a));
  return natresult(m, nargs + 1, m->get(0));
}

// ---- connecting ----

int sqlCreate(void* context) {
  Memory* m = NATMEM(context);
  uint32_t dsn = m->get(2), user = m->get(1), password = m->get(0);
  if (dsn == NIL || user == NIL || password == NIL) return natresult(m, 3, NIL);
  // The texts go with their lengths, but a driver may still read one only
  // up to a zero byte.
  uint32_t texts[] = {dsn, user, password};
  for (uint32_t t : texts)
    if (STRLEN(VALTOPNT(t)) > static_cast<uint32_t>(SQL_CONNTEXT_MAX) || natzerobyte(m, "sqlCreate", t))
      return natresult(m, 3, NIL);
  SqlConn* c = new SqlConn();
  if (sqlhandles(c)) {
    delete c;
    return natresult(m, 3, NIL);
  }
  SQLRETURN r = SQLConnect(c->dbc, reinterpret_cast<SQLCHAR*>(STRSTART(VALTOPNT(dsn))),
                           static_cast<SQLSMALLINT>(STRLEN(VALTOPNT(dsn))),
                           reinterpret_cast<SQLCHAR*>(STRSTART(VALTOPNT(user))),
                           static_cast<SQLSMALLINT>(STRLEN(VALTOPNT(user))),
                           reinterpret_cast<SQLCHAR*>(STRSTART(VALTOPNT(password))),
                           static_cast<SQLSMALLINT>(STRLEN(VALTOPNT(password))));
  return sqlconnected(m, 3, c, r);
}

int sqlCreateFile(void* context) {
  Memory* m = NATMEM(context);
  uint32_t file = m->get(3), user = m->get(2), password = m->get(1), driver = m->get(0);
  if (file == NIL || user == NIL || password == NIL || driver == NIL) return natresult(m, 4, NIL);
  if (!m->filesystem) return natresult(m, 4, NIL);
  uint32_t texts[] = {file, user, password, driver};
  for (uint32_t t : texts)
    if (natzerobyte(m, "sqlCreateFile", t)) return natresult(m, 4, NIL);
  std::string path = bytesof(file);
  char* real = m->filesystem->getrealpath(path.c_str(), 0);
  if (!real) return natresult(m, 4, NIL);
  std::string text;
  int bad = sqlconntext(real, bytesof(driver), bytesof(user), bytesof(password), &text);
  delete[] real;
  if (bad) return natresult(m, 4, NIL);
  SqlConn* c = new SqlConn();
  if (sqlhandles(c)) {
    delete c;
    return natresult(m, 4, NIL);
  }
  SQLCHAR out[1024];
  SQLSMALLINT outlength = 0;
  SQLRETURN r = SQLDriverConnect(c->dbc, nullptr, reinterpret_cast<SQLCHAR*>(&text[0]),
                                 static_cast<SQLSMALLINT>(text.size()), out, sizeof out, &outlength,
                                 SQL_DRIVER_NOPROMPT);
  return sqlconnected(m, 4, c, r);
}

int sqlDestroy(void* context) {
  Memory* m = NATMEM(context);
  uint32_t w = m->get(0);
  SqlConn* c = connof(w);
  if (c) {
    EXTSETOBJ(VALTOPNT(w), nullptr);
    EXTSETFORGETPNT(VALTOPNT(w), nullptr);
    sqlrelease(c);
  }
  return 0;
}

// ---- drivers ----

constexpr int SQL_DRIVERS_MAX = 100;

int sqlDrivers(void* context) {
  Memory* m = NATMEM(context);
  SQLHENV env;
  if (SQLAllocEnv(&env) != SQL_SUCCESS) return natresult(m, 0, NIL);
  int n = 0, k = 0;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  while (n < SQL_DRIVERS_MAX) {
    SQLCHAR description[1024], attributes[1024];
    SQLSMALLINT dl = 0, al = 0;
    description[0] = 0;
    attributes[0] = 0;
    SQLDrivers(env, direction, description, sizeof description, &dl, attributes, sizeof attributes, &al);
    direction = SQL_FETCH_NEXT;
    if (!description[0]) break;
    // Whatever a driver wrote, the texts end inside their buffers.
    description[sizeof description - 1] = 0;
    attributes[sizeof attributes - 1] = 0;
    if ((k = m->pushstring(reinterpret_cast<char*>(description))) ||
        (k = m->pushstring(reinterpret_cast<char*>(attributes))) || (k = m->deftab(2)))
      break;
    n++;
  }
  SQLFreeEnv(env);
  if (k) return k;
  if ((k = m->push(NIL))) return k;
  for (int i = 0; i < n; i++)
    if ((k = m->deftab(2))) return k;
  return 0;
}

// ---- requests ----

// The ODBC SQL type of each SqlParam constructor, by index.
const SQLSMALLINT sqlparamtype[19] = {
    SQL_BIGINT,        SQL_BINARY,  SQL_BIT,  SQL_CHAR,      SQL_DATE,     SQL_DECIMAL,   SQL_DOUBLE,
    SQL_FLOAT,         SQL_INTEGER, SQL_LONGVARBINARY, SQL_LONGVARCHAR, SQL_NUMERIC, SQL_REAL, SQL_SMALLINT,
    SQL_TIME,          SQL_TIMESTAMP, SQL_TINYINT, SQL_VARBINARY, SQL_VARCHAR,
};
static_assert(SQL_BIGINT == -5 && SQL_LONGVARCHAR == -1 && SQL_VARCHAR == 12 && SQL_TIMESTAMP == 11,
              "ODBC 2.x type codes");

// One statement's run, with what its end must give back.
struct Request {
  Memory* m;
  SqlConn* conn = nullptr;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  char* buffer = nullptr;  // the column buffer
  int64_t size = 0;
  std::vector<SQLLEN> indicators;  // one per bound parameter, alive until the statement is dropped

  explicit Request(Memory* mem) : m(mem) {}
  ~Request() { end(); }
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  void freebuffer() {
    free(buffer);
    buffer = nullptr;
  }
  // Drops the statement and lets the connection go.
  void end() {
    freebuffer();
    if (stmt != SQL_NULL_HSTMT) SQLFreeStmt(stmt, SQL_DROP);
    stmt = SQL_NULL_HSTMT;
    if (conn) {
      conn->busy--;
      if (conn->dropped && !conn->busy) sqlclose(conn);
      conn = nullptr;
    }
  }
};

// The statement's first diagnostic: true when there is one.
bool sqldiag(Request& q, char state[6], char* message, SQLSMALLINT size) {
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLRETURN r = SQLError(q.conn->env, q.conn->dbc, q.stmt, reinterpret_cast<SQLCHAR*>(state), &native,
                         reinterpret_cast<SQLCHAR*>(message), size, &length);
  state[5] = 0;
  message[size - 1] = 0;
  return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO;
}

// Reads column `col` of the current row whole into the column buffer: 0
// with its length in bytes (-1 for NULL), -1 on a driver error or a value
// that cannot be held.
int readcolumn(Request& q, SQLUSMALLINT col, SQLSMALLINT ctype, int unit, int64_t* length) {
  int64_t have = 0;
  for (;;) {
    int64_t space = q.size - have;
    SQLLEN indicator = 0;
    SQLRETURN r = SQLGetData(q.stmt, col, ctype, q.buffer + have, static_cast<SQLLEN>(space), &indicator);
    if (r == SQL_NO_DATA_FOUND && have > 0) {  // the last read took the rest
      *length = have;
      return 0;
    }
    if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO) return -1;
    if (indicator == SQL_NULL_DATA) {
      *length = -1;
      return 0;
    }
    int64_t fits = space - unit;  // what a read may write before its terminating character
    if (r == SQL_SUCCESS_WITH_INFO) {
      char state[6] = "00000", message[100];
      sqldiag(q, state, message, sizeof message);
      if (!sqltruncstate(state)) return -1;
    }
    // A truncation that the reported length says fits is taken as whole.
    if (r == SQL_SUCCESS_WITH_INFO && !(indicator >= 0 && indicator <= fits)) {
      int64_t written = fits > 0 ? fits - fits % unit : 0;
      int64_t next = sqlcolumngrow(q.size, have, written, indicator, unit, SQL_COLUMN_CAP);
      if (!next) return -1;
      char* grown = static_cast<char*>(realloc(q.buffer, static_cast<size_t>(next)));
      if (!grown) return -1;
      q.buffer = grown;
      q.size = next;
      have += written;
      continue;
    }
    // Without a length (or with one past the room, a driver's mistake) the
    // value ends at its terminating character.
    int64_t n = indicator;
    if (n < 0 || n > fits) {
      n = 0;
      while (n < fits && !(q.buffer[have + n] == 0 && (unit == 1 || q.buffer[have + n + 1] == 0))) n += unit;
    }
    *length = have + n;
    return 0;
  }
}

// What the run of a statement came to.
enum RequestEnd { REQ_DONE, REQ_FAILED, REQ_ERROR };

// Binds the parameters of the list: nil elements are skipped and take no
// number. false when one cannot be bound.
bool bindparams(Request& q, uint32_t params) {
  size_t count = 0;
  for (uint32_t p = params; p != NIL; p = TABGET(VALTOPNT(p), 1))
    if (TABGET(VALTOPNT(p), 0) != NIL) count++;
  if (count > 65535) return false;
  // Sized once: the driver keeps the indicators' addresses.
  q.indicators.assign(count, 0);
  SQLUSMALLINT number = 0;
  for (uint32_t p = params; p != NIL; p = TABGET(VALTOPNT(p), 1)) {
    uint32_t e = TABGET(VALTOPNT(p), 0);
    if (e == NIL) continue;
    int index = VALTOINT(TABGET(VALTOPNT(e), 0));
    if (index < 0 || index >= 19) return false;
    uint32_t value = TABGET(VALTOPNT(e), 1);
    SQLLEN* indicator = &q.indicators[number];
    number++;
    SQLRETURN r;
    if (value == NIL) {
      *indicator = SQL_NULL_DATA;
      r = SQLBindParameter(q.stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, sqlparamtype[index], 0, 0, nullptr, 0,
                           indicator);
    } else {
      // The length rather than SQL_NTS: a zero byte inside is kept.
      SQLLEN length = static_cast<SQLLEN>(STRLEN(VALTOPNT(value)));
      *indicator = length;
      // Heap blocks never move, and the list is an argument: the bytes stay.
      r = SQLBindParameter(q.stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, sqlparamtype[index],
                           static_cast<SQLULEN>(length), 0, STRSTART(VALTOPNT(value)), length, indicator);
    }
    if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO) return false;
  }
  return true;
}

int sqlRequest(void* context) {
  Memory* m = NATMEM(context);
  // The arguments by their place from the stack's bottom: pushes may move
  // the stack, never its values.
  const int top = m->getstackused();
  auto arg = [m, top](int i) { return m->stack.base[top - 4 + i]; };  // 0 connection ... 4 wide flag
  const char* failure = nullptr;
  int k = 0;
  Request q(m);
  q.size = 128;
  q.buffer = static_cast<char*>(malloc(static_cast<size_t>(q.size)));
  SqlConn* conn = connof(arg(0));
  uint32_t text = arg(1);
  RequestEnd end = REQ_FAILED;
  SQLSMALLINT columns = 0;
  int rows = 0;
  if (!q.buffer) return MTLERR_OM;
  if (text == NIL || !conn) {
    failure = "Sql : some arguments are NIL";
    goto finish;
  }
  // The driver may read the statement only up to a zero byte, and run
  // another one than the program built.
  if (natzerobyte(m, "sqlRequest", text)) goto finish;
  conn->busy++;
  q.conn = conn;
  if (SQLAllocStmt(conn->dbc, &q.stmt) != SQL_SUCCESS) {
    q.stmt = SQL_NULL_HSTMT;
    failure = "Sql : cannot create request";
    goto finish;
  }
  if (!bindparams(q, arg(2))) {
    failure = "Sql : cannot bind parameter";
    goto finish;
  }
  {
    // The length rather than SQL_NTS.
    SQLRETURN r = SQLExecDirect(q.stmt, reinterpret_cast<SQLCHAR*>(STRSTART(VALTOPNT(text))),
                                static_cast<SQLINTEGER>(STRLEN(VALTOPNT(text))));
    if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO) {
      failure = "Sql : request failed";
      goto finish;
    }
  }
  if (!SQL_SUCCEEDED(SQLNumResultCols(q.stmt, &columns))) {
    failure = "Sql : cannot get number of columns of result";
    goto finish;
  }
  {
    bool wide = arg(4) != NIL && VALTOINT(arg(4)) != 0;
    SQLSMALLINT ctype = wide ? SQL_C_WCHAR : SQL_C_CHAR;
    int unit = wide ? 2 : 1;
    // A statement without result columns (an INSERT, say) has no rows to
    // fetch: drivers answer a fetch there with an error.
    while (columns > 0) {
      SQLRETURN r = SQLFetch(q.stmt);
      if (r == SQL_NO_DATA_FOUND) break;
      if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO) {
        failure = "Sql : fetch failed";
        goto finish;
      }
      for (SQLUSMALLINT col = 1; col <= columns; col++) {
        int64_t length;
        if (readcolumn(q, col, ctype, unit, &length) || length > INT32_MAX) {
          failure = "Sql : cannot retrieve a column";
          goto finish;
        }
        k = length < 0 ? m->push(NIL) : m->pushbinary(q.buffer, static_cast<int>(length));
        if (k) goto finish;
      }
      if ((k = m->push(NIL))) goto finish;
      for (int i = 0; i < columns; i++)
        if ((k = m->deftab(2))) goto finish;
      uint32_t callback = arg(3);
      if (callback == NIL) {
        rows++;
        continue;
      }
      if ((k = m->push(callback))) goto finish;
      if ((k = m->util->interpreter->go())) {
        end = REQ_ERROR;
        goto finish;
      }
      if (m->pull() != INTTOVAL(0)) goto finish;
    }
  }
  end = REQ_DONE;

finish:
  if (end == REQ_ERROR) return k;  // the machine has stopped: its stack is gone
  if (k) return k;
  if (end == REQ_FAILED) {
    m->term->printf(4, "sql error\n");
    q.freebuffer();
    char state[6] = "", message[100];
    if (q.conn && q.stmt != SQL_NULL_HSTMT && sqldiag(q, state, message, sizeof message))
      m->term->printf(4, "Sql : (%s) %s\n", state, message);
    if (failure) m->term->printf(4, "%s\n", failure);
    q.end();
    m->drop(m->getstackused() - top);
    return natresult(m, 5, NIL);
  }
  q.end();
  if ((k = m->push(NIL))) return k;
  for (int i = 0; i < rows; i++)
    if ((k = m->deftab(2))) return k;
  return natresult(m, 6, m->get(0));
}

const char* const sqlname[] = {
    nullptr,         nullptr,        "sqlCreate",        "sqlDestroy",    "sqlRequest",    "SQL_VARCHAR",
    "SQL_VARBINARY", "SQL_TINYINT",  "SQL_TIMESTAMP",    "SQL_TIME",      "SQL_SMALLINT",  "SQL_REAL",
    "SQL_NUMERIC",   "SQL_LONGVARCHAR", "SQL_LONGVARBINARY", "SQL_INTEGER", "SQL_FLOAT",    "SQL_DOUBLE",
    "SQL_DECIMAL",   "SQL_DATE",     "SQL_CHAR",         "SQL_BIT",       "SQL_BINARY",    "SQL_BIGINT",
    "sqlDrivers",    "sqlCreateFile",
};
const NATIVEVAL sqlval[] = {
    0,
    INTTOVAL(19),
    NATIVEFUN(sqlCreate),
    NATIVEFUN(sqlDestroy),
    NATIVEFUN(sqlRequest),
    INTTOVAL(18), INTTOVAL(17), INTTOVAL(16), INTTOVAL(15), INTTOVAL(14), INTTOVAL(13), INTTOVAL(12),
    INTTOVAL(11), INTTOVAL(10), INTTOVAL(9),  INTTOVAL(8),  INTTOVAL(7),  INTTOVAL(6),  INTTOVAL(5),
    INTTOVAL(4),  INTTOVAL(3),  INTTOVAL(2),  INTTOVAL(1),  INTTOVAL(0),
    NATIVEFUN(sqlDrivers),
    NATIVEFUN(sqlCreateFile),
};
const int sqlcode[] = {
    CODE_TYPE, CODE_SUM,  3,         1,         5,         CODE_CONS, CODE_CONS, CODE_CONS, CODE_CONS,
    CODE_CONS, CODE_CONS, CODE_CONS, CODE_CONS, CODE_CONS, CODE_CONS, CODE_CONS, CODE_CONS, CODE_CONS,
    CODE_CONS, CODE_CONS, CODE_CONS, CODE_CONS, CODE_CONS, CODE_CONS, 0,         4,
};
#define SQLPARAMCONS "fun[S]SqlParam"
const char* const sqltype[] = {
    "Sql",
    "SqlParam",
    "fun[S S S]Sql",
    "fun[Sql]Sql",
    "fun[Sql S list SqlParam fun[list S] I I]list list S",
    SQLPARAMCONS, SQLPARAMCONS, SQLPARAMCONS, SQLPARAMCONS, SQLPARAMCONS, SQLPARAMCONS, SQLPARAMCONS,
    SQLPARAMCONS, SQLPARAMCONS, SQLPARAMCONS, SQLPARAMCONS, SQLPARAMCONS, SQLPARAMCONS, SQLPARAMCONS,
    SQLPARAMCONS, SQLPARAMCONS, SQLPARAMCONS, SQLPARAMCONS, SQLPARAMCONS,
    "fun[]list[S S]",
    "fun[S S S S]Sql",
};
#undef SQLPARAMCONS

constexpr int SQL_NATIVES = 26;
static_assert(sizeof sqlname / sizeof sqlname[0] == SQL_NATIVES, "26 SQL natives");
static_assert(sizeof sqlval / sizeof sqlval[0] == SQL_NATIVES, "one value per name");
static_assert(sizeof sqlcode / sizeof sqlcode[0] == SQL_NATIVES, "one code per name");
static_assert(sizeof sqltype / sizeof sqltype[0] == SQL_NATIVES, "one type per name");

}  // namespace

int sqlInit(void*, Memory* m, void**) {
  return m->util->compiler->addnative(SQL_NATIVES, sqlname, sqlval, sqlcode, sqltype, m);
}

void sqlRelease(void*) {}
