// TCP and UDP sockets on the event loop.
#ifndef NYD_WIN_SOCK_H
#define NYD_WIN_SOCK_H

class Memory;

int socketsInit(void* arg, Memory* m, void** obj);
void socketsRelease(void* obj);

#endif
