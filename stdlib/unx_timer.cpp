// Timers on the event loop.
#include "unx_timer.h"

int timerInit(void*, Memory*, void**) { return 0; }
void timerRelease(void*) {}
