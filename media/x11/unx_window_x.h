// The window library's declarations that need the X11 and GLX headers:
// only for the files of media/x11.
#ifndef NYD_UNX_WINDOW_X_H
#define NYD_UNX_WINDOW_X_H

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <GL/glx.h>

#include "unx_window.h"

// The GLX visual of WINDOW_GL windows, or null when none fits.
XVisualInfo* _windowInitGLVisual(Display* d);
// A direct context, made current on the new window and kept for it.
void _windowInitGL(Nydwindow* w, XVisualInfo* vi, unsigned long hwnd, uint32_t win);

#endif
