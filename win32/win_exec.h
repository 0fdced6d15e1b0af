// Child processes and serial ports: the program starts a child with its
// standard handles on pipes, or opens a serial port, then writes and reads
// by synchronous calls, polling as it likes (nothing here is watched by the
// message loop).
#ifndef NYD_WIN_EXEC_H
#define NYD_WIN_EXEC_H

#include <cstdint>

class Memory;

int execInit(void* arg, Memory* m, void** obj);
void execRelease(void* obj);

// The result of one port write of the bytes from start: start + count when
// the write succeeded, or stopped at the port's write time-out (error 1121),
// with a positive count; -1 (nil) otherwise.
int64_t rsWritten(bool ok, uint32_t error, int start, uint32_t count);

#endif
