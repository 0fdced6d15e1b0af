// Events reaching language callbacks: synthetic input through XTEST, and
// button presses handed to the event handler with an injected clock.
#include "x11_fixture.h"

namespace {

int fakenow = 0;
int fakeclock() { return fakenow; }

class EventTest : public XTestBase {
 protected:
  uint32_t win = NIL;
  Window id = 0;

  void SetUp() override {
    XTestBase::SetUp();
    OK(callbackprogram());
    win = call("mk", {I(100), I(100)});
    id = idof(win);
    ASSERT_NE(0u, id);
    // The first map brings size, position and paint.
    pump([&] { return !log().empty() && log().back() == "paint"; });
    clearlog();
  }
  void setanswer(uint32_t w) { m->tabset(ref("closeanswer"), REF_VAL, w); }
  // The window manager's delete-window request.
  void sendclose() {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = id;
    ev.xclient.message_type = XInternAtom(obs, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(obs, "WM_DELETE_WINDOW", False));
    XSendEvent(obs, id, False, NoEventMask, &ev);
    XSync(obs, False);
  }

  void key(KeySym sym) {
    KeyCode code = XKeysymToKeycode(obs, sym);
    ASSERT_NE(0, code) << sym;
    XTestFakeKeyEvent(obs, code, True, CurrentTime);
    XTestFakeKeyEvent(obs, code, False, CurrentTime);
  }
  // Gives a keysym a keycode of its own when the keyboard map has none.
  void mapkey(KeySym sym) {
    if (XKeysymToKeycode(obs, sym)) return;
    int lo, hi;
    XDisplayKeycodes(obs, &lo, &hi);
    for (int k = hi; k >= lo; k--) {
      if (XkbKeycodeToKeysym(obs, static_cast<KeyCode>(k), 0, 0) == NoSymbol) {
        KeySym syms[] = {sym, sym};
        XChangeKeyboardMapping(obs, k, 2, syms, 1);
        XSync(obs, False);
        return;
      }
    }
  }
  void button(unsigned b, int x, int y) {
    XTestFakeMotionEvent(obs, 0, 100 + 1 + x, 100 + 1 + y, CurrentTime);
    XTestFakeButtonEvent(obs, b, True, CurrentTime);
    XTestFakeButtonEvent(obs, b, False, CurrentTime);
  }
  // A press handed straight to the handler.
  void press(unsigned b, int x, int y) {
    XEvent ev{};
    ev.xbutton.type = ButtonPress;
    ev.xbutton.window = id;
    ev.xbutton.button = b;
    ev.xbutton.x = x;
    ev.xbutton.y = y;
    nw->handleevent(&ev);
  }
  size_t waitlog(size_t n) {
    pump([&] { return log().size() >= n; });
    return log().size();
  }
};

TEST_F(EventTest, KeysGiveCharactersOrKeysyms) {
  // A Latin-1 keyboard for the accented letters.
  mapkey(XK_eacute);
  mapkey(XK_ydiaeresis);
  nat("windowFocus", {win});
  // The focus request and the synthetic keys travel on two connections.
  XSync(nw->display, False);
  struct {
    KeySym sym;
    int code;
  } rows[] = {{XK_a, 97},          {XK_Escape, 27}, {XK_Delete, 0xFFFF}, {XK_F1, 0xFFBE},
              {XK_eacute, 233},    {XK_ydiaeresis, 255}};
  for (auto& r : rows) {
    SCOPED_TRACE(r.code);
    clearlog();
    key(r.sym);
    waitlog(2);
    std::vector<std::string> want = {"down " + std::to_string(r.code), "up " + std::to_string(r.code)};
    EXPECT_EQ(want, log());
  }
}

TEST_F(EventTest, DoubleClicksFollowTheClock) {
  nw->clock = fakeclock;
  fakenow = 100000;
  nw->lastpress = 0;
  struct {
    int at;          // ms since the previous row
    unsigned button;  // X button
    const char* want;  // nothing when null
  } rows[] = {
      {1000, 1, "click 1 2 0"}, {300, 1, "dclick 1 2 0"}, {300, 1, "dclick 1 2 0"},
      {600, 1, "click 1 2 0"},  {499, 2, "dclick 1 2 1"}, {500, 2, "click 1 2 1"},
      // The right button reports nothing and leaves the last press alone.
      {100, 3, nullptr},        {450, 1, "click 1 2 0"},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.at);
    clearlog();
    fakenow += r.at;
    press(r.button, 1, 2);
    std::vector<std::string> want;
    if (r.want) want.push_back(r.want);
    EXPECT_EQ(want, log());
  }
  // The first press soon after the library started is a double click.
  nw->lastpress = fakenow;
  fakenow += 10;
  clearlog();
  press(1, 0, 0);
  EXPECT_EQ(std::vector<std::string>{"dclick 0 0 0"}, log());
}

TEST_F(EventTest, RealButtonsReachTheCallbacks) {
  button(1, 10, 20);
  ASSERT_GE(waitlog(3), 3u);
  std::vector<std::string> got = log();
  // The pointer's move into the window comes first.
  EXPECT_EQ("mouse 10 20", got[0]);
  EXPECT_EQ("unclick 10 20 0", got.back());
}

TEST_F(EventTest, WheelStepsComeInOneBatch) {
  XTestFakeMotionEvent(obs, 0, 100 + 1 + 5, 100 + 1 + 6, CurrentTime);
  pump([&] { return !log().empty(); });
  clearlog();
  for (unsigned b : {4u, 4u, 5u}) {
    XTestFakeButtonEvent(obs, b, True, CurrentTime);
    XTestFakeButtonEvent(obs, b, False, CurrentTime);
  }
  XTestFakeMotionEvent(obs, 0, 100 + 1 + 7, 100 + 1 + 8, CurrentTime);
  XTestFakeButtonEvent(obs, 4, True, CurrentTime);
  XTestFakeButtonEvent(obs, 4, False, CurrentTime);
  waitqueued(9);
  x11Event(0, nw, 0);
  std::vector<std::string> want = {"mouse 7 8", "wheel 2 0 7 8"};
  EXPECT_EQ(want, log());
  // One up and one down: no callback.
  clearlog();
  for (unsigned b : {4u, 5u}) {
    XTestFakeButtonEvent(obs, b, True, CurrentTime);
    XTestFakeButtonEvent(obs, b, False, CurrentTime);
  }
  waitqueued(4);
  x11Event(0, nw, 0);
  EXPECT_TRUE(log().empty());
}

TEST_F(EventTest, MotionBurstsGiveOneCallback) {
  for (int i = 0; i < 5; i++) XTestFakeMotionEvent(obs, 0, 100 + 1 + i, 100 + 1 + 2 * i, CurrentTime);
  waitqueued(5);
  x11Event(0, nw, 0);
  EXPECT_EQ(std::vector<std::string>{"mouse 4 8"}, log());
}

TEST_F(EventTest, CloseAnswersDecide) {
  auto close = [&] { sendclose(); };
  setanswer(I(1));
  close();
  waitlog(1);
  EXPECT_EQ(std::vector<std::string>{"close"}, log());
  EXPECT_EQ(id, idof(win));
  for (uint32_t answer : {I(0), NIL}) {
    clearlog();
    setanswer(answer);
    close();
    waitlog(2);
    std::vector<std::string> want = {"close", "destroy"};
    EXPECT_EQ(want, log());
    EXPECT_EQ(0u, idof(win));
    XWindowAttributes a;
    EXPECT_EQ(0, XGetWindowAttributes(obs, id, &a)) << "the X window is destroyed";
    win = call("mk", {I(100), I(100)});
    id = idof(win);
    pump([&] { return !log().empty() && log().back() == "paint"; });
  }
  // Without a close callback the request destroys the window.
  nat("windowCbClose", {win, NIL});
  close();
  pump([&] { return idof(win) == 0; });
  EXPECT_EQ(0u, idof(win));
}

// A close callback that fails stops the machine, and the stop kills every
// window and frees every value: the window goes as if the answer were 0,
// but nothing of its value is read after the run and no destroy callback
// runs (_windowKill traces once, for the stop).
TEST_F(EventTest, FailingCloseCallbackLeavesTheWindowToTheStop) {
  m->tabset(ref("closedivisor"), REF_VAL, I(0));
  std::string trace = messages(1 | 4, [&] {
    sendclose();
    pump([&] { return m->stopped != 0; });
    // Later passes find the machine stopped and take the connection off
    // the loop.
    XTestFakeMotionEvent(obs, 0, 100 + 1 + 3, 100 + 1 + 4, CurrentTime);
    XSync(obs, False);
    x11Event(0, nw, 0);
    x11Event(0, nw, 0);
  });
  ASSERT_EQ(1, m->stopped);
  EXPECT_NE(std::string::npos, trace.find("RUNTIME ERROR = Division by zero")) << trace;
  size_t kills = 0;
  for (size_t at = trace.find("destroy window "); at != std::string::npos; at = trace.find("destroy window ", at + 1))
    kills++;
  EXPECT_EQ(1u, kills) << trace;
  EXPECT_EQ(0, m->getstackused());
  XWindowAttributes a;
  EXPECT_EQ(0, XGetWindowAttributes(obs, id, &a)) << "the X window is destroyed";
}

TEST_F(EventTest, ConfigureGivesSizeThenMove) {
  nat("windowSetPlacement", {win, I(50), I(60), I(70), I(40)});
  pump([&] { return log().size() >= 2; });
  std::vector<std::string> got = log();
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ("size 70 40", got[0]);
  EXPECT_EQ("move 50 60", got[1]);
}

}  // namespace
