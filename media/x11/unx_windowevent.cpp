// X11 events turned into calls of the callbacks kept in window values.
// Fetching (x11Event) is apart from handling (Nydwindow::handleevent), and
// the clock is the Nydwindow's, so tests feed events and time directly.
#include "extroots.h"
#include "interpreter.h"
#include "memory.h"
#include "unx_window_x.h"
#include "util.h"

namespace {

uint32_t windowvalue(Nydwindow* w, Window id) {
  return w->m->util->extroots->searchextroot(w->windowkind, static_cast<uint32_t>(id));
}

int keycode(XKeyEvent* e) {
  char c = static_cast<char>(0xFF);
  KeySym sym = 0;
  XLookupString(e, &c, 1, &sym, nullptr);
  unsigned char b = static_cast<unsigned char>(c);
  int code = b != 0 && b != 0xFF ? b : static_cast<int>(sym & 0xFFFF);
  return code == 127 ? 0xFFFF : code;
}

}  // namespace

int x11Event(int, void* user, int) {
  Nydwindow* w = static_cast<Nydwindow*>(user);
  if (!w->display) return 0;
  if (w->m->stopped) {
    // No callback can run any more: the connection leaves the loop, which
    // then ends once nothing else is left to wait for.
    w->leaveloop();
    return 0;
  }
  XFlush(w->display);
  w->wheel = 0;
  while (XPending(w->display)) {
    XEvent ev;
    XNextEvent(w->display, &ev);
    w->handleevent(&ev);
  }
  w->flushwheel();
  return 0;
}

void Nydwindow::flushwheel() {
  int steps = wheel;
  wheel = 0;
  if (!steps) return;
  uint32_t win = windowvalue(this, wheelwin);
  if (win != NIL) mousewheel(win, steps, 0, wheelx, wheely);
}

void Nydwindow::handleevent(XEvent* ev) {
  Window id = ev->type == ConfigureNotify ? ev->xconfigure.event : ev->xany.window;
  uint32_t win = windowvalue(this, id);
  if (win == NIL) return;
  switch (ev->type) {
    case KeyPress:
      keydown(win, keycode(&ev->xkey));
      break;
    case KeyRelease:
      keyup(win, keycode(&ev->xkey));
      break;
    case ButtonPress: {
      XButtonEvent& b = ev->xbutton;
      if (b.button == Button1 || b.button == Button2) {
        click(win, b.x, b.y, static_cast<int>(b.button));
      } else if (b.button == Button4 || b.button == Button5) {
        wheel += b.button == Button4 ? 1 : -1;
        wheelwin = id;
        wheelx = b.x;
        wheely = b.y;
      }
      break;
    }
    case ButtonRelease: {
      XButtonEvent& b = ev->xbutton;
      if (b.button == Button1 || b.button == Button2) unclick(win, b.x, b.y, static_cast<int>(b.button));
      break;
    }
    case MotionNotify: {
      // One callback for the whole burst already queued, at its last
      // position.
      XEvent last = *ev;
      while (display && XCheckMaskEvent(display, PointerMotionMask, &last)) {
      }
      mousemove(win, last.xmotion.x, last.xmotion.y);
      break;
    }
    case Expose:
      paint(win);
      break;
    case ConfigureNotify:
      size(win, ev->xconfigure.width, ev->xconfigure.height);
      // The size callback may have destroyed the window.
      win = windowvalue(this, id);
      if (win != NIL) move(win, ev->xconfigure.x, ev->xconfigure.y);
      break;
    case ClientMessage: {
      // The value leaves the registry with the kill: the stack keeps it
      // alive until the destroy callback has run.
      if (m->push(win)) break;
      int answer = 0;
      closeevent(m->get(0), &answer);
      // A failed run stopped the machine: the stop killed every window,
      // this one included, emptied the stack and freed the value; there is
      // nothing left to kill and no destroy callback may run.
      if (m->stopped) break;
      if (!answer) {
        _windowKill(this, m->get(0), 0);
        destroyevent(m->get(0));
      }
      m->drop(1);
      break;
    }
    case DestroyNotify:
      // A window still registered here went with its parent: nothing of it
      // may stay (GL context, root). No callback runs; on X11 the destroy
      // callback belongs to the close path.
      forget(win);
      break;
    default:
      break;
  }
  if (display) XFlush(display);
}

// ---- event methods ----

int Nydwindow::callback(uint32_t win, int slot, int nargs, const int* args) {
  return windowcallback(m, win, slot, nargs, args);
}

int Nydwindow::click(uint32_t win, int x, int y, int button) {
  int now = clock();
  int elapsed = static_cast<int>(static_cast<uint32_t>(now) - static_cast<uint32_t>(lastpress));
  lastpress = now;
  if (elapsed < DCLICK_MS) return dclick(win, x, y, button);
  int args[] = {x, y, button - 1};
  return callback(win, WIN_CBCLICK, 3, args);
}

int Nydwindow::dclick(uint32_t win, int x, int y, int button) {
  int args[] = {x, y, button - 1};
  return callback(win, WIN_CBDCLICK, 3, args);
}

int Nydwindow::unclick(uint32_t win, int x, int y, int button) {
  int args[] = {x, y, button - 1};
  return callback(win, WIN_CBUNCLICK, 3, args);
}

int Nydwindow::mousemove(uint32_t win, int x, int y) {
  int args[] = {x, y};
  return callback(win, WIN_CBMOUSEMOVE, 2, args);
}

int Nydwindow::mousewheel(uint32_t win, int steps, int modifiers, int x, int y) {
  int args[] = {steps, modifiers, x, y};
  return callback(win, WIN_CBWHEEL, 4, args);
}

int Nydwindow::keydown(uint32_t win, int code) { return callback(win, WIN_CBKEYDOWN, 1, &code); }

int Nydwindow::keyup(uint32_t win, int code) { return callback(win, WIN_CBKEYUP, 1, &code); }

int Nydwindow::paint(uint32_t win) { return callback(win, WIN_CBPAINT, 0, nullptr); }

int Nydwindow::size(uint32_t win, int w, int h) {
  int args[] = {w, h};
  return callback(win, WIN_CBSIZE, 2, args);
}

int Nydwindow::move(uint32_t win, int x, int y) {
  if (TABGET(VALTOPNT(win), WIN_CBMOVE) == NIL) return 0;
  Window father = _windowGetFather(win);
  if (father && display) {
    int fx, fy;
    windowXY(display, father, RootWindow(display, screen), &fx, &fy);
    x -= fx;
    y -= fy;
  }
  int args[] = {x, y};
  return callback(win, WIN_CBMOVE, 2, args);
}

int Nydwindow::closeevent(uint32_t win, int* result) { return windowclosecallback(m, win, result); }

int Nydwindow::destroyevent(uint32_t win) {
  if (TABGET(VALTOPNT(win), WIN_CBDESTROY) == NIL) return 0;
  // One copy of the value stays under the call.
  int depth = m->getstackused();
  int k = m->push(win);
  if (!k) k = m->push(win);
  if (!k) k = m->push(TABGET(VALTOPNT(win), WIN_CBDESTROY));
  unsigned long id = _windowGetHwnd(win);
  if (!k) k = m->util->interpreter->go();
  if (!k) {
    win = m->get(1);
    m->tabset(VALTOPNT(win), WIN_INFO, NIL);
    if (id) m->util->extroots->removeextroot(windowkind, static_cast<uint32_t>(id));
  }
  if (m->getstackused() > depth) m->drop(m->getstackused() - depth);
  return 1;
}
