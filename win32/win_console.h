// The Windows build's test switch and the terminal's insides for tests.
#ifndef NYD_WIN_CONSOLE_H
#define NYD_WIN_CONSOLE_H

#include <cstdint>

class Terminal;
class TermRing;

// NYD_CONSOLE=1: the terminal's text also goes to the standard handles,
// and nydwin ends with the Unix build's status once nothing can call back.
bool win_consolemode();

TermRing* win_termring(Terminal* t);
uintptr_t win_termhwnd(Terminal* t);

#endif
