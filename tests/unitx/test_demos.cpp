// The bundled windowed demos as a user runs them: nydx started on the test
// display with the demo's directory as root, given real input through XTEST
// at the places where it draws, and looked at through its window's pixels.
// gtest first: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Generous bounds: the sanitizer and heap stress builds run the same demos.
constexpr int WAIT_MS = 30000;

// nydx running one demo, its standard output collected through a pipe.
class DemoProcess {
 public:
  pid_t pid = -1;
  int outfd = -1;
  std::string out;

  bool start(const char* demo, const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds)) return false;
    std::vector<std::string> env;
    for (char** e = environ; *e; e++)
      if (strncmp(*e, "NYD_HOME=", 9) != 0) env.push_back(*e);
    env.push_back(std::string("NYD_HOME=") + NYD_DEMO_DIR + "/" + demo);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    std::vector<std::string> argw = {NYD_NYDX_PATH};
    argw.insert(argw.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argw) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addclose(&fa, fds[1]);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    int k = posix_spawn(&pid, NYD_NYDX_PATH, &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    outfd = fds[0];
    if (k) pid = -1;
    return k == 0;
  }

  // Reads what the process printed within ms milliseconds; false at the
  // end of its output.
  bool read(int ms) {
    pollfd p = {outfd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return true;
    char buf[4096];
    ssize_t n = ::read(outfd, buf, sizeof buf);
    if (n <= 0) return false;
    out.append(buf, static_cast<size_t>(n));
    return true;
  }

  // The exit status once the process has ended and its output is read, or
  // -1 when it is still running after ms milliseconds (it is then killed).
  int finish(int ms) {
    for (int t = 0; t < ms && read(50); t += 50) {
    }
    for (int t = 0; t < ms; t += 20) {
      int status;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(20000);
    }
    return -1;
  }

  ~DemoProcess() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (outfd >= 0) close(outfd);
  }
};

class DemoTest : public ::testing::Test {
 protected:
  Display* d = nullptr;
  Window win = 0;
  int ox = 0, oy = 0;  // the window's origin on the screen
  DemoProcess demo;

  void SetUp() override {
    ASSERT_NE(nullptr, getenv("DISPLAY")) << "the display tests run on the Xvfb of the test fixture";
    d = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, d);
  }
  void TearDown() override {
    if (d) XCloseDisplay(d);
  }

  // Polls until `done` holds; false after the bound.
  bool until(const std::function<bool()>& done, int ms = WAIT_MS) {
    for (int t = 0; t < ms; t += 20) {
      XSync(d, False);
      if (done()) return true;
      demo.read(0);
      usleep(20000);
    }
    return done();
  }

  std::string name(Window w) {
    char* n = nullptr;
    std::string s;
    if (XFetchName(d, w, &n) && n) s = n;
    if (n) XFree(n);
    return s;
  }

  // Starts the demo and waits for its top-level window, mapped.
  void open(const char* demodir, const char* title) {
    ASSERT_TRUE(demo.start(demodir, {}));
    bool found = until([&] {
      Window root, parent, *kids = nullptr;
      unsigned n = 0;
      if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) return false;
      for (unsigned i = 0; i < n && !win; i++) {
        XWindowAttributes a;
        if (name(kids[i]) == title && XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable)
          win = kids[i];
      }
      if (kids) XFree(kids);
      return win != 0;
    });
    ASSERT_TRUE(found) << "no window \"" << title << "\"; output:\n" << demo.out;
    Window child;
    XTranslateCoordinates(d, win, DefaultRootWindow(d), 0, 0, &ox, &oy, &child);
  }

  // The window's pixel as 0xRRGGBB (the test display is 24-bit true colour).
  unsigned pixel(int x, int y) {
    XImage* im = XGetImage(d, win, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!im) return 0xFFFFFFFFu;
    unsigned p = static_cast<unsigned>(XGetPixel(im, 0, 0)) & 0xFFFFFF;
    XDestroyImage(im);
    return p;
  }
  // A line of pixels across the window, for comparing pictures.
  std::vector<unsigned> row(int x, int y, int w) {
    std::vector<unsigned> v;
    XImage* im = XGetImage(d, win, x, y, static_cast<unsigned>(w), 1, AllPlanes, ZPixmap);
    if (!im) return v;
    for (int i = 0; i < w; i++) v.push_back(static_cast<unsigned>(XGetPixel(im, i, 0)) & 0xFFFFFF);
    XDestroyImage(im);
    return v;
  }
  bool waitpixel(int x, int y, unsigned colour) {
    return until([&] { return pixel(x, y) == colour; });
  }

  void moveto(int x, int y) {
    XTestFakeMotionEvent(d, DefaultScreen(d), ox + x, oy + y, CurrentTime);
    XFlush(d);
  }
  void button(unsigned b) {
    XTestFakeButtonEvent(d, b, True, CurrentTime);
    XTestFakeButtonEvent(d, b, False, CurrentTime);
    XFlush(d);
  }
  void key(KeySym sym) {
    KeyCode code = XKeysymToKeycode(d, sym);
    ASSERT_NE(0, code);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XFlush(d);
  }
  // What a window manager sends when the user closes the window.
  void closewindow() {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = win;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, win, False, NoEventMask, &ev);
    XFlush(d);
  }
};

// The window demo's colours.
constexpr unsigned BACKGROUND = 0x183050;
constexpr unsigned SQUARE = 0xf0c030;
constexpr unsigned STAMP = 0xe04040;

// Pointer, clicks, wheel and keys right over the square reach the window,
// and a resize leaves a clean picture.
TEST_F(DemoTest, WindowAnswersInputOverTheSquare) {
  open("window", "Nydel window demo");
  // The first picture: background, the square of 16 at (40, 40).
  ASSERT_TRUE(waitpixel(40, 40, SQUARE)) << demo.out;
  EXPECT_EQ(BACKGROUND, pixel(5, 5));
  EXPECT_EQ(BACKGROUND, pixel(40 + 9, 40));

  // The square follows the pointer; nothing of it stays behind.
  moveto(150, 100);
  ASSERT_TRUE(waitpixel(150, 100, SQUARE));
  EXPECT_EQ(BACKGROUND, pixel(40, 40));

  // A click over the square leaves a stamp there, seen once the square
  // has moved on. The window library counts its start as the last press,
  // so a press in the first 500 ms would be the second of a double click.
  usleep(600000);
  button(Button1);
  moveto(250, 180);
  ASSERT_TRUE(waitpixel(250, 180, SQUARE));
  ASSERT_TRUE(waitpixel(150, 100, STAMP)) << demo.out;

  // Two wheel steps over the square: 16 + 8 wide, so 12 on each side.
  EXPECT_EQ(BACKGROUND, pixel(250 + 10, 180));
  button(Button4);
  button(Button4);
  ASSERT_TRUE(waitpixel(250 + 10, 180, SQUARE));
  EXPECT_EQ(BACKGROUND, pixel(250 + 13, 180));

  // An arrow key with the pointer over the square moves it 8 to the right.
  key(XK_Right);
  ASSERT_TRUE(waitpixel(258 + 11, 180, SQUARE));
  EXPECT_EQ(BACKGROUND, pixel(258 - 13, 180));
  // Any other key shows its code in the title.
  key(XK_a);
  EXPECT_TRUE(until([&] { return name(win) == "Nydel window demo: key 97"; })) << name(win);

  // Larger: the new area is painted, the stamp and the square stay.
  XResizeWindow(d, win, 400, 300);
  ASSERT_TRUE(waitpixel(395, 295, BACKGROUND));
  EXPECT_EQ(STAMP, pixel(150, 100));
  EXPECT_EQ(SQUARE, pixel(258, 180));
  EXPECT_EQ(BACKGROUND, pixel(330, 230));
  // Smaller, then larger again: the part cut off comes back as it was
  // drawn, without leftovers.
  XResizeWindow(d, win, 200, 150);
  ASSERT_TRUE(until([&] { return demo.out.find("size 200 x 150\n") != std::string::npos; })) << demo.out;
  XResizeWindow(d, win, 320, 240);
  ASSERT_TRUE(until([&] { return demo.out.find("size 320 x 240\n", demo.out.find("size 200 x 150")) !=
                                 std::string::npos; }));
  ASSERT_TRUE(waitpixel(258, 180, SQUARE));
  EXPECT_EQ(STAMP, pixel(150, 100));
  EXPECT_EQ(BACKGROUND, pixel(300, 220));
  EXPECT_EQ(BACKGROUND, pixel(5, 5));

  // A double click clears the stamps.
  moveto(60, 200);
  button(Button1);
  button(Button1);
  ASSERT_TRUE(waitpixel(150, 100, BACKGROUND));
  EXPECT_EQ(SQUARE, pixel(60, 200));

  // Closing the window ends the program, with status 0.
  closewindow();
  EXPECT_EQ(0, demo.finish(WAIT_MS)) << demo.out;
  EXPECT_NE(std::string::npos, demo.out.find("close\nbye\n")) << demo.out;
}

// The cube turns on a cleared background, textured and lit, and closing
// the window ends the program.
TEST_F(DemoTest, GlCubeTurns) {
  open("gl", "Nydel GL demo");
  // The clear colour (0.0, 0.2, 0.4) in the corners, the cube in the middle.
  auto background = [&](unsigned p) {
    int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 255), b = static_cast<int>(p & 255);
    return r <= 2 && abs(g - 51) <= 2 && abs(b - 102) <= 2;
  };
  ASSERT_TRUE(until([&] { return background(pixel(4, 4)) && !background(pixel(160, 120)); })) << demo.out;
  EXPECT_TRUE(background(pixel(315, 235)));
  EXPECT_TRUE(background(pixel(4, 235)));
  // A textured face is no flat colour: the row across the middle shows
  // several clearly different colours within the cube.
  std::vector<unsigned> first = row(120, 120, 80);
  ASSERT_EQ(80u, first.size());
  std::vector<unsigned> colours;
  for (unsigned p : first) {
    bool seen = false;
    for (unsigned c : colours) {
      int dr = abs(static_cast<int>(p >> 16) - static_cast<int>(c >> 16));
      int dg = abs(static_cast<int>((p >> 8) & 255) - static_cast<int>((c >> 8) & 255));
      int db = abs(static_cast<int>(p & 255) - static_cast<int>(c & 255));
      if (dr + dg + db < 60) seen = true;
    }
    if (!seen && !background(p)) colours.push_back(p);
  }
  EXPECT_GE(colours.size(), 2u);
  // It turns: the same row changes.
  EXPECT_TRUE(until([&] { return row(120, 120, 80) != first; }));

  closewindow();
  EXPECT_EQ(0, demo.finish(WAIT_MS)) << demo.out;
  EXPECT_NE(std::string::npos, demo.out.find("bye\n")) << demo.out;
}

}  // namespace
