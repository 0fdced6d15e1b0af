// The names that Windows takes for devices wherever they stand in a path
// (CON, NUL, COM1...): a file of that name opens the device, which may
// swallow what is written or wait for ever. Pure text, so that every build
// can test it; nydwin's hostfiles_isdevice answers with it.
#ifndef NYD_DEVICENAME_H
#define NYD_DEVICENAME_H

#include <cstddef>

// Whether Windows takes a path component of n bytes for a device: CON,
// PRN, AUX, NUL, CONIN$, CONOUT$, COM1 to COM9 and LPT1 to LPT9 (also with
// the superscript digits 1 to 3, in UTF-8 or as single Latin-1 bytes),
// letters in any case, the name ending at its first '.' or ':' less the
// blanks before it ("nul.txt", "Aux .c", "con..", "com1:" included).
bool windowsdevicename(const char* name, size_t n);

#endif
