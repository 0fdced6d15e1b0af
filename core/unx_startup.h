// The Unix executables' start-up: root and start directories, the argument
// vector, and the event loop's pass.
#ifndef NYD_UNX_STARTUP_H
#define NYD_UNX_STARTUP_H

#include <cstdint>
#include <string>

#include "startup.h"

Memory* StartNydel(uintptr_t handle, int argc, char** argv);
// One pass of the event loop: 1 when nothing is left to wait for.
int RunNydel(Memory* m);

// Start-up steps, exposed for tests.
std::string currentDir();
// The root directory, always absolute; the process is left in it.
std::string restoreDir(const char* programpath, const std::string& startdir);
int cutandpushcmdline(Memory* m, int argc, char** argv, const std::string& startdir);
int storefilearg(Memory* m, const char* word, int length, const std::string& startdir);
int cleanfile(std::string& path);

#endif
