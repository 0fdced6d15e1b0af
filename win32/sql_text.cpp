// The pure rules of the SQL natives (see sql_text.h).
#include "sql_text.h"

#include <cstring>

// Written between braces already: "{...}" where every inner '}' is doubled.
static bool braced(const std::string& v) {
  if (v.size() < 2 || v.front() != '{' || v.back() != '}') return false;
  for (size_t i = 1; i + 1 < v.size(); i++) {
    if (v[i] != '}') continue;
    if (i + 2 >= v.size() || v[i + 1] != '}') return false;
    i++;
  }
  return true;
}

std::string sqlquotevalue(const std::string& value) {
  // A ';' ends the attribute, and a leading '{' opens a braced value that
  // could run over the attributes behind it.
  bool risky = value.find(';') != std::string::npos || (!value.empty() && value.front() == '{');
  if (!risky || braced(value)) return value;
  std::string out = "{";
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

int sqlconntext(const std::string& file, const std::string& driver, const std::string& user,
                const std::string& password, std::string* out) {
  const std::string* values[] = {&file, &driver, &user, &password};
  for (const std::string* v : values)
    if (v->find('\0') != std::string::npos) return -1;
  std::string text = "dbq=" + sqlquotevalue(file) + ";DRIVER=" + sqlquotevalue(driver) +
                     ";UID=" + sqlquotevalue(user) + ";PWD=" + sqlquotevalue(password) + ";";
  if (text.size() > static_cast<size_t>(SQL_CONNTEXT_MAX)) return -1;
  *out = text;
  return 0;
}

int64_t sqlcolumngrow(int64_t size, int64_t have, int64_t written, int64_t remaining, int unit, int64_t cap) {
  if (size >= cap) return 0;
  int64_t next = 2 * size;
  if (remaining >= 0 && remaining > written) {
    int64_t whole = have + remaining + unit;
    // A report past the cap may be wrong: doubling still has its chance.
    if (whole > size && whole <= cap) next = whole + (unit - whole % unit) % unit;
  }
  if (next > cap) next = cap;
  next -= next % unit;
  return next > size ? next : 0;
}

bool sqltruncstate(const char* state) {
  return !strcmp(state, "01004") || !strcmp(state, "S1004") || !strcmp(state, "00000");
}
