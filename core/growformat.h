// Formatting into a heap buffer that doubles until the text fits; shared by
// the terminal and by files, whose printf must never truncate a message.
#ifndef NYD_GROWFORMAT_H
#define NYD_GROWFORMAT_H

#include <cstdarg>
#include <cstddef>

// buffer is a new[] array of size bytes (size >= 2). The formatter is given
// size - 1 bytes; while the text does not fit in them the buffer is replaced
// by one twice as large and the text formatted again. Returns the length of
// the text (zero-terminated in buffer), or -1 when the formatter reports an
// error, which a larger buffer would not cure (the buffer then holds "").
int growformat(char*& buffer, size_t& size, const char* format, va_list args);

// What a formatting buffer keeps between texts. One that grew past it to
// format one long text is given back once that text is written.
constexpr size_t GROWFORMAT_KEEP = 64 * 1024;
// Replaces a buffer larger than GROWFORMAT_KEEP by one of that size (its text
// is not kept).
void growformat_trim(char*& buffer, size_t& size);

#endif
