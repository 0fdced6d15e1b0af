// The process's life shared by every executable: the machine's objects in
// their fixed order, the launcher, the stop and the close. Each platform
// finds its directories and arguments itself (unx_startup.h,
// win32/win_startup.h) and hands them to StartMachine.
#ifndef NYD_STARTUP_H
#define NYD_STARTUP_H

#include <cstdint>
#include <string>

class Memory;

// The boot file, relative to the root directory.
extern const char* starter;

// Pushes the argument list given to main; 0 or the push's error.
typedef int (*PUSHARGS)(Memory* m, void* user);

// The terminal's mask at start, from the trace setting (NYD_TRACE's value,
// null when unset): traces stay off unless it is non-empty and not "0".
int startmask(const char* tracesetting);

// Builds the machine (instance is the Windows build's instance handle, 0
// elsewhere) with the terminal's mask at start, compiles the boot file and
// runs its main with the list that pushargs makes. stacksetting is the text
// of NYD_STACK (null when unset), which bounds the value stack. Null only
// when the Memory or the libraries fail to start.
Memory* StartMachine(uintptr_t instance, const std::string& root, const std::string& startdir,
                     const char* stacksetting, PUSHARGS pushargs, void* args, int mask);
void AbortNydel(Memory* m, int close);
void CloseNydel(Memory* m);
// Deletes the machine's objects in the close's order, without ending the process.
void ReleaseNydel(Memory* m);

#endif
