// The window value's callbacks and the natives table, as every build has
// them.
#include "window_value.h"

#include <cstring>

#include "interpreter.h"
#include "memory.h"
#include "stdlib_native.h"
#include "util.h"

namespace {

// Callback setters: (window, callback) -> window.
int setcb(void* c, int slot) {
  // Pulls the callback off the stack top, leaving the window value below it as the native's one
  // result. A nil window keeps nil as the result, and the callback is dropped. slot picks one of
  // slots 1-12 of the window table, so setting a slot again replaces its earlier callback.
  Memory* m = windowmemory(c);
  uint32_t cb = m->pull();
  uint32_t win = m->get(0);
  if (win != NIL) m->tabset(VALTOPNT(win), static_cast<uint32_t>(slot), cb);
  return 0;
}
int windowCbClick(void* c) { return setcb(c, WIN_CBCLICK); }
int windowCbDclick(void* c) { return setcb(c, WIN_CBDCLICK); }
int windowCbUnclick(void* c) { return setcb(c, WIN_CBUNCLICK); }
int windowCbMousemove(void* c) { return setcb(c, WIN_CBMOUSEMOVE); }
int windowCbPaint(void* c) {
  Memory* m = windowmemory(c);
  // Read before setcb pulls it: the stack top is still the new callback here. So cb is true only
  // when a callback rather than nil is being set, and clearing the callback asks for no paint.
  bool cb = m->get(0) != NIL;
  int k = setcb(c, WIN_CBPAINT);
  // The window value is left on the stack top.
  if (cb && m->get(0) != NIL) windowpaintset(m->get(0));
  return k;
}
int windowCbMove(void* c) { return setcb(c, WIN_CBMOVE); }
int windowCbSize(void* c) { return setcb(c, WIN_CBSIZE); }
int windowCbDestroy(void* c) { return setcb(c, WIN_CBDESTROY); }
int windowCbClose(void* c) { return setcb(c, WIN_CBCLOSE); }
int windowCbKeydown(void* c) { return setcb(c, WIN_CBKEYDOWN); }
int windowCbKeyup(void* c) { return setcb(c, WIN_CBKEYUP); }
int windowCbMousewheel(void* c) { return setcb(c, WIN_CBWHEEL); }

// One row of the natives table. value is a function or an int constant, and code is the function's
// argument count or CODE_VAR or CODE_TYPE. The CODE_TYPE row declaring Cursor has a null name.
struct Entry {
  const char* name;
  NATIVEVAL value;
  int code;
  const char* type;
};

// V makes an int language value and F a native function, both in the table's value field.
#define V(n) static_cast<NATIVEVAL>(INTTOVAL(n))
#define F(f) NATIVEFUN(f)
// The shared type of the click, double-click and unclick setters: the callback gets the window and
// three ints.
#define CB1 "fun[Window fun[Window I I I]I]Window"
// Expands to the four fields of an int constant, for the key-code rows.
#define KEY(name, v) name, V(v), CODE_VAR, "I"
// The table's row count. It sizes the four arrays below, and the static_assert keeps it equal to
// the table's length.
constexpr int NWINDOW = 75;

}  // namespace

// Copies the rows into the four parallel arrays that addnative takes, leaving out
// WINDOW_FULLSCREEN when n.fullscreen is false, so count is 75 or 74. It returns addnative's
// result.
int windowaddtable(Memory* m, void* context, const WindowNatives& n) {
  const Entry table[] = {
      {"windowCreate", F(n.create), 6, "fun[I I I I I S]Window"},
      {"windowDestroy", F(n.destroy), 1, "fun[Window]Window"},
      {"windowCbClick", F(windowCbClick), 2, CB1},
      {"windowCbDclick", F(windowCbDclick), 2, CB1},
      {"windowCbUnclick", F(windowCbUnclick), 2, CB1},
      {"windowCbMousemove", F(windowCbMousemove), 2, "fun[Window fun[Window I I]I]Window"},
      {"windowCbPaint", F(windowCbPaint), 2, "fun[Window fun[Window]I]Window"},
      {"windowCbMove", F(windowCbMove), 2, "fun[Window fun[Window I I]I]Window"},
      {"windowCbSize", F(windowCbSize), 2, "fun[Window fun[Window I I]I]Window"},
      {"windowW", F(n.width), 1, "fun[Window]I"},
      {"windowH", F(n.height), 1, "fun[Window]I"},
      {"windowSetPlacement", F(n.setPlacement), 5, "fun[Window I I I I]Window"},
      {"windowX", F(n.x), 1, "fun[Window]I"},
      {"windowY", F(n.y), 1, "fun[Window]I"},
      {"windowCbDestroy", F(windowCbDestroy), 2, "fun[Window fun[Window]I]Window"},
      {"windowCbClose", F(windowCbClose), 2, "fun[Window fun[Window]I]Window"},
      {"WINDOW_NORMAL", V(0), CODE_VAR, "I"},
      {"WINDOW_RESIZE", V(1), CODE_VAR, "I"},
      {"WINDOW_NOMENU", V(2), CODE_VAR, "I"},
      {"WINDOW_NOMENU_RESIZE", V(3), CODE_VAR, "I"},
      {"windowCreatePopup", F(n.createPopup), 7, "fun[Window I I I I I S]Window"},
      {"windowCreateChild", F(n.createChild), 6, "fun[Window I I I I I]Window"},
      {"CHILD_NORMAL", V(0), CODE_VAR, "I"},
      {"CHILD_BORDER", V(4), CODE_VAR, "I"},
      {"windowShow", F(n.show), 1, "fun[Window]Window"},
      {"windowHide", F(n.hide), 1, "fun[Window]Window"},
      {"windowCbKeydown", F(windowCbKeydown), 2, "fun[Window fun[Window I]I]Window"},
      {"windowCbKeyup", F(windowCbKeyup), 2, "fun[Window fun[Window I]I]Window"},
      {KEY("XK_Caps_Lock", 0xFFE5)},
      {KEY("XK_F12", 0xFFC9)},
      {KEY("XK_F11", 0xFFC8)},
      {KEY("XK_F10", 0xFFC7)},
      {KEY("XK_F9", 0xFFC6)},
      {KEY("XK_F8", 0xFFC5)},
      {KEY("XK_F7", 0xFFC4)},
      {KEY("XK_F6", 0xFFC3)},
      {KEY("XK_F5", 0xFFC2)},
      {KEY("XK_F4", 0xFFC1)},
      {KEY("XK_F3", 0xFFC0)},
      {KEY("XK_F2", 0xFFBF)},
      {KEY("XK_F1", 0xFFBE)},
      {KEY("XK_Num_Lock", 0xFF7F)},
      {KEY("XK_Insert", 0xFF63)},
      {KEY("XK_End", 0xFF57)},
      {KEY("XK_Page_Down", 0xFF56)},
      {KEY("XK_Next", 0xFF56)},
      {KEY("XK_Page_Up", 0xFF55)},
      {KEY("XK_Prior", 0xFF55)},
      {KEY("XK_Down", 0xFF54)},
      {KEY("XK_Right", 0xFF53)},
      {KEY("XK_Up", 0xFF52)},
      {KEY("XK_Left", 0xFF51)},
      {KEY("XK_Home", 0xFF50)},
      {KEY("XK_Delete", 0xFFFF)},
      {KEY("XK_Sys_Req", 0xFF15)},
      {KEY("XK_Scroll_Lock", 0xFF14)},
      {KEY("XK_Pause", 0xFF13)},
      {"windowFocus", F(n.focus), 1, "fun[Window]Window"},
      {"KS_Shift", V(1), CODE_VAR, "I"},
      {"KS_Alt", V(2), CODE_VAR, "I"},
      {"KS_Control", V(4), CODE_VAR, "I"},
      {"KS_Meta", V(8), CODE_VAR, "I"},
      {"keyboardState", F(n.keyboardState), 0, "fun[]I"},
      {"mousePosition", F(n.mousePosition), 0, "fun[][I I]"},
      {"windowCbMousewheel", F(windowCbMousewheel), 2, "fun[Window fun[Window I I I I]I]Window"},
      {"screenSize", F(n.screenSize), 0, "fun[][I I]"},
      {"WINDOW_FULLSCREEN", V(WINDOW_FULLSCREEN_FLAG), CODE_VAR, "I"},
      {nullptr, 0, CODE_TYPE, "Cursor"},
      {"cursorSize", F(n.cursorSize), 0, "fun[][I I]"},
      {"cursorCreate", F(n.cursorCreate), 3, "fun[Bitmap I I]Cursor"},
      {"cursorSet", F(n.cursorSet), 2, "fun[Window Cursor]Window"},
      {"cursorDestroy", F(n.cursorDestroy), 1, "fun[Cursor]Cursor"},
      {"WINDOW_GL", V(WINDOW_GL_FLAG), CODE_VAR, "I"},
      {"windowSetName", F(n.setName), 2, "fun[Window S]Window"},
      {"cursorShow", F(n.cursorShow), 1, "fun[I]I"},
  };
  // Adding or removing a row without changing NWINDOW stops the build, so the copy loop cannot
  // overrun the arrays.
  static_assert(sizeof table / sizeof table[0] == NWINDOW, "the window table has 75 entries");
  const char* names[NWINDOW];
  NATIVEVAL values[NWINDOW];
  int codes[NWINDOW];
  const char* types[NWINDOW];
  int count = 0;
  for (const Entry& e : table) {
    // e.name is tested first because the Cursor type row has no name for strcmp.
    if (!n.fullscreen && e.name && !strcmp(e.name, "WINDOW_FULLSCREEN")) continue;
    names[count] = e.name;
    values[count] = e.value;
    codes[count] = e.code;
    types[count] = e.type;
    count++;
  }
  return m->util->compiler->addnative(count, names, values, codes, types, context);
}

// Builds the call on the stack as window, each int argument, then the callback, and runs the
// interpreter. For example, args {10, 20} push win, 10, 20, cb. depth is taken first so that
// anything the run leaves can be dropped back to it.
int windowcallback(Memory* m, uint32_t win, int slot, int nargs, const int* args, int* result) {
  // Zeroed first, so the no-callback and failed-run paths both answer 0.
  if (result) *result = 0;
  uint32_t cb = TABGET(VALTOPNT(win), static_cast<uint32_t>(slot));
  // Without a callback in the slot, nothing is pushed: 0, with the stack untouched.
  if (cb == NIL) return 0;
  int depth = m->getstackused();
  int k = m->push(win);
  // Each step runs only while k is still 0, so the first failed push stops the rest.
  for (int i = 0; i < nargs && !k; i++) k = m->push(INTTOVAL(args[i]));
  if (!k) k = m->push(cb);
  if (!k) k = m->util->interpreter->go();
  // The answer is read from the stack top only after a run that succeeded.
  if (!k && result) *result = VALTOINT(m->get(0));
  // A failed push or run leaves nothing to pop.
  if (m->getstackused() > depth) m->drop(m->getstackused() - depth);
  // 1 means that a callback existed, even when its run failed.
  return 1;
}

int windowclosecallback(Memory* m, uint32_t win, int* result) {
  return windowcallback(m, win, WIN_CBCLOSE, 0, nullptr, result);
}

// Drops whatever the native pushed above depth and pushes nil in its place, then hands k back
// unchanged for the native to return.
int windowfail(Memory* m, int depth, int k) {
  if (m->getstackused() > depth) m->drop(m->getstackused() - depth);
  m->push(NIL);
  return k;
}

// deftab(2) turns the two ints just pushed into one 2-tuple, the [I I] result of natives such as
// screenSize and mousePosition.
int windowpushpair(Memory* m, int a, int b) {
  int depth = m->getstackused();
  int k = m->push(INTTOVAL(a));
  if (!k) k = m->push(INTTOVAL(b));
  if (!k) k = m->deftab(2);
  return k ? windowfail(m, depth, k) : 0;
}
