// The process's life: start-up with the launcher, the event-loop pass, the
// stop and the close. Shared by every Unix executable.
#ifndef NYD_STARTUP_H
#define NYD_STARTUP_H

#include <string>

class Memory;

// The boot file, relative to the root directory.
extern const char* starter;

Memory* StartNydel(int handle, int argc, char** argv);
int RunNydel(Memory* m);
void AbortNydel(Memory* m, int close);
void CloseNydel(Memory* m);
// Deletes the machine's objects in the close's order, without ending the process.
void ReleaseNydel(Memory* m);

// Start-up steps, exposed for tests.
std::string currentDir();
std::string restoreDir(const char* programpath);
int cutandpushcmdline(Memory* m, int argc, char** argv, const std::string& startdir);
int storefilearg(Memory* m, const char* word, int length, const std::string& startdir);
int cleanfile(std::string& path);
void setlimitmax();

#endif
