// Where the terminal's text goes besides the logs: standard output and
// standard error on the Unix builds (unx_termhost.cpp), the terminal
// window on Windows (win32/win_terminal.cpp).
#ifndef NYD_TERM_HOST_H
#define NYD_TERM_HOST_H

#include <cstddef>
#include <cstdint>

class Terminal;
struct TermWindow;

// The screen of a new terminal; null where there is none to keep.
TermWindow* termhost_open(Terminal* t, uintptr_t instance);
void termhost_close(TermWindow* w);

// Shows n bytes (the program's own output when msgmask has bit 16). Called
// after the logs, also with no bytes (a window then redraws its line).
void termhost_write(Terminal* t, int msgmask, const char* bytes, size_t n);

void termhost_colorchg(Terminal* t);
void termhost_repaint(Terminal* t);
void termhost_suspendpaint(Terminal* t, int flag);

// Whether an echo of bytes with a length is dropped when its mask shares no
// bit with the terminal's (printf always drops it).
extern const bool termhost_maskedecho;

// An echo dropped that way: where the screen copies its text to the
// standard handles, the copy still shows it, so that it writes what the
// Unix builds write. Nothing elsewhere.
void termhost_maskedwrite(Terminal* t, int msgmask, const char* bytes, size_t n);

#endif
