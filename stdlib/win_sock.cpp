// TCP and UDP sockets on the event loop.
#include "win_sock.h"

int socketsInit(void*, Memory*, void**) { return 0; }
void socketsRelease(void*) {}
