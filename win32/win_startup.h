// The Windows start-up: the start directory, the root directory (the
// executable's own), the stack bound from NYD_STACK, the trace setting
// from NYD_TRACE, and the argument list cut from the single command line,
// every word made a long full path when it names a file. Paths and words
// are UTF-8, taken from the system's UTF-16.
#ifndef NYD_WIN_STARTUP_H
#define NYD_WIN_STARTUP_H

#include <cstdint>
#include <string>

#include "startup.h"

Memory* StartNydel(uintptr_t instance, const char* cmdline);
int InitInstance(const char* cmdline, uintptr_t instance, Memory** out);

// The current directory with '/' separators and a final '/'.
std::string currentDir();
// The executable's directory with a final '/', made the current one.
std::string restoreDir();
// The command line after the program's name (UTF-8), as WinMain would get
// it in the ANSI code page.
std::string commandTail(const wchar_t* line);
int cutandpushcmdline(Memory* m, const char* cmdline, const std::string& startdir);
int storefilearg(Memory* m, const char* word, int length, const std::string& startdir);

#endif
