// Character classes and number readers shared by the lexer, the compiler,
// the type parser and the string natives. They work on single bytes or on
// zero-terminated texts and never read past the terminating zero.
#ifndef NYD_LEXHELPERS_H
#define NYD_LEXHELPERS_H

// Single characters (a negative char, i.e. a byte 128-255, is in no class).
int isletter(int c);  // A-Z, a-z, '_'
int isnum(int c);     // 0-9
int ishex(int c);     // 0-9, A-F, a-f
int isletnum(int c);  // letters, digits, '_'

// Whole texts.
int islabel(const char* s);        // letter or '_', then letters, digits, '_'
int isxmllabel(const char* s);     // as islabel, ':' allowed after the first character
int isdecimal(const char* s);      // only digits (true for "")
int ishexadecimal(const char* s);  // only hexadecimal digits (true for "")
int isfloat(const char* s);        // digits with exactly one '.', not in first place
int ishexliteral(const char* s);   // "0x" and at least one hexadecimal digit, nothing else

char ctoh(int v);  // lower-case hexadecimal digit of the low 4 bits
int htoc(int c);   // value of a hexadecimal digit, 0 for anything else

// Number readers: stop at the first character that does not fit.
int nyd_atoi(const char* s);    // optional '-', decimal digits; wraps silently
int nyd_htoi(const char* s);    // hexadecimal digits, no sign, no prefix; wraps silently
// Optional '-', digits, at most one '.', no exponent: the nearest float
// word (a tie to the one whose last bit is 0), infinity past the largest;
// FLOATTOVAL leaves it as it is. Defined in floatread.cpp.
float nyd_atof(const char* s);

// A decimal literal of the language: digits (only digits), negated when
// negative is set. 0 and the value when it fits the 31-bit int of a value
// word (-1073741824 to 1073741823), -1 when it does not.
int nyd_decimal_literal(const char* digits, int negative, int* value);

#endif
