// Counts the test binary's calls of glXGetCurrentContext, which costs a
// system call in GLX: the GL natives must never need it.
#ifndef NYD_TEST_GLX_PROBE_H
#define NYD_TEST_GLX_PROBE_H

namespace glxprobe {

// The calls since the process started.
long asked();

}  // namespace glxprobe

#endif
