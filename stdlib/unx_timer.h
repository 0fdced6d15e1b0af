// Timers on the event loop.
#ifndef NYD_UNX_TIMER_H
#define NYD_UNX_TIMER_H

class Memory;

int timerInit(void* arg, Memory* m, void** obj);
void timerRelease(void* obj);

#endif
