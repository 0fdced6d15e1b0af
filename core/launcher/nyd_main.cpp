// Entry point of the Unix executables (nydcon, nydx).
#include "memory.h"
#include "unx_host.h"
#include "unx_startup.h"
#include "winutil.h"

// This executable's extension libraries (extlibs_*.cpp).
extern const ExtLib nyd_extlibs[];

int main(int argc, char** argv) {
  host_prepareprocess();
  Winutil::libraries = nyd_extlibs;
  Memory* m = StartNydel(0, argc, argv);
  if (!m) return -1;
  while (!RunNydel(m)) {
  }
  // Nothing is left to wait for. Releasing the objects changes nothing a
  // program can see, and keeps leak checkers quiet. The status tells a
  // caller whether the program failed: 1 for a failed launch or a run-time
  // error, 0 for a normal end or exit.
  int status = m->exitstatus;
  ReleaseNydel(m);
  return status;
}
