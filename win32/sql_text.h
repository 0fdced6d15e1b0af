// The pure rules of the SQL natives: the connection text of a file data
// source, and how a column buffer grows when a driver truncates a value.
#ifndef NYD_SQL_TEXT_H
#define NYD_SQL_TEXT_H

#include <cstdint>
#include <string>

// The longest connection text a driver manager takes (its length is a
// 16-bit signed count).
constexpr int SQL_CONNTEXT_MAX = 32767;

// A column value never grows its buffer past this many bytes.
constexpr int64_t SQL_COLUMN_CAP = int64_t(1) << 28;

// One attribute value as it goes into a connection text: as given when it
// cannot end its attribute early, else between braces with every '}'
// doubled, so that a ';' inside it adds no attribute of its own. A value
// already written between braces (every inner '}' doubled) stays as given.
std::string sqlquotevalue(const std::string& value);

// "dbq=...;DRIVER=...;UID=...;PWD=...;" with each value quoted as above.
// 0, or -1 when a value holds a zero byte (the text would end there) or the
// whole would pass SQL_CONNTEXT_MAX.
int sqlconntext(const std::string& file, const std::string& driver, const std::string& user,
                const std::string& password, std::string* out);

// The next size of a column buffer of `size` bytes after a truncated read:
// `have` bytes of the value were held before that read, which wrote
// `written` more; `remaining` is the length the driver reported for what
// was left before the read (negative when it gave none, as SQL_NO_TOTAL);
// `unit` is the size of one character (1, or 2 when wide). Grows to the
// whole value plus one character when the report makes that larger than the
// buffer, else (no report, or a report that the buffer already holds, as a
// second truncation) doubles; never past `cap`, and always by whole
// characters. 0 when the buffer cannot grow.
int64_t sqlcolumngrow(int64_t size, int64_t have, int64_t written, int64_t remaining, int unit, int64_t cap);

// Whether a state that a read with information reports means truncation.
bool sqltruncstate(const char* state);

#endif
