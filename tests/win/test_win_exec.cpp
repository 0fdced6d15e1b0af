// Child processes over pipes, with echochild (tests/win/helpers) as the
// child: it copies its input to its output, then writes "err\n" to its
// standard error and "bye\n" to its output. The serial ports' own tests
// run against a pseudo-terminal (tests/langwin/serial_com9.nyd); here only
// what needs no port.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "file.h"
#include "filesystem.h"
#include "files_tempdir.h"
#include "native_fixture.h"
#include "sock_host.h"
#include "win_exec.h"
#include "win_names.h"

namespace {

// The helper lies beside the test program.
std::string childpath() {
  char exe[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
  std::string path(exe, n);
  return path.substr(0, path.find_last_of("\\/") + 1) + "echochild.exe";
}

class WinExec : public NativeTest {
 protected:
  void SetUp() override {
    NativeTest::SetUp();
    void* obj = nullptr;
    ASSERT_EQ(0, execInit(nullptr, m, &obj));
  }

  // A started echochild, kept on the stack.
  uint32_t start() {
    uint32_t e = callnative("execStart", {string(childpath())});
    EXPECT_NE(NIL, e);
    return e;
  }
  // execSend's result, taken off the stack: the int, or -999 for nil.
  int send(uint32_t e, uint32_t data, int from) {
    uint32_t r = callnative("execSend", {e, data, I(from)});
    m->drop(1);
    return r == NIL ? -999 : VALTOINT(r);
  }
  // Every chunk execRead gives until nil; also checks the chunks' size.
  std::string readall(uint32_t e) {
    std::string all;
    for (;;) {
      uint32_t r = callnative("execRead", {e});
      m->drop(1);
      if (r == NIL) break;
      std::string chunk = text(r);
      EXPECT_GT(chunk.size(), 0u);
      EXPECT_LE(chunk.size(), 1024u);
      all += chunk;
    }
    return all;
  }
};

TEST_F(WinExec, SendCloseInputAndReadToNil) {
  uint32_t e = start();
  EXPECT_EQ(5, send(e, string("hello"), 0));
  EXPECT_EQ(10, send(e, string("0123456789"), 4));  // 6 bytes from 4, taken whole
  EXPECT_EQ(-999, send(e, string("abc"), 3));       // nothing from the end
  EXPECT_EQ(-999, send(e, string("abc"), -1));
  EXPECT_EQ(-999, send(e, NIL, 0));  // closes the child's input
  EXPECT_EQ(-999, send(e, string("late"), 0));
  // The error text comes on the same pipe, in the order it was written.
  EXPECT_EQ("hello456789err\nbye\n", readall(e));
  EXPECT_EQ("", readall(e));  // the end stays the end
}

TEST_F(WinExec, LongOutputComesInReadsOfAtMost1024Bytes) {
  std::string data;
  for (int i = 0; i < 3000; i++) data += static_cast<char>('a' + i % 26);
  uint32_t e = start();
  EXPECT_EQ(3000, send(e, string(data), 0));
  send(e, NIL, 0);
  EXPECT_EQ(data + "err\nbye\n", readall(e));
}

TEST_F(WinExec, NilAndFailuresGiveNil) {
  checkrows({
      {"execStart", {Vnil()}, Vnil()},
      {"execStart", {Vs("no-such-program-of-nyd.exe")}, Vnil()},
      {"execSend", {Vnil(), Vs("abc"), Vi(0)}, Vnil()},
      {"execSend", {Vnil(), Vnil(), Vi(0)}, Vnil()},
      {"execRead", {Vnil()}, Vnil()},
      {"rsOpen", {Vnil(), Vi(9600), Vi(8), Vi(0), Vi(0), Vi(0), Vi(0)}, Vnil()},
      {"rsSend", {Vnil(), Vs("abc"), Vi(0)}, Vnil()},
      {"rsRead", {Vnil()}, Vnil()},
      {"rsClose", {Vnil()}, Vnil()},
  });
}

TEST_F(WinExec, PortThatCannotOpenSaysSo) {
  // No prefix maps COM42 to a device.
  std::string said = messages(4, [&] {
    EXPECT_EQ(NIL, callnative("rsOpen", {string("COM42"), I(9600), I(8), I(0), I(0), NIL, NIL}));
    m->drop(1);
  });
  EXPECT_EQ("Cannot open rs COM42\n", said);
}

TEST_F(WinExec, ForgetClosesTheChildsPipes) {
  int base = m->getstackused();
  uint32_t e = start();
  EXPECT_EQ(3, send(e, string("abc"), 0));
  m->drop(m->getstackused() - base);
  std::string said = messages(4, [&] {
    m->fullGC();
    m->fullGC();
  });
  EXPECT_NE(std::string::npos, said.find("Forget exec ")) << said;
}

// A port write that succeeds or ends at the port's time-out (1121) counts
// the bytes it wrote; nothing written, or another failure, is nil.
TEST(RsWritten, TimeOutStillCountsItsBytes) {
  struct Case {
    bool ok;
    uint32_t error;
    int start;
    uint32_t count;
    int64_t next;
  } cases[] = {
      {true, 0, 0, 5, 5},     {true, 0, 4, 6, 10},   {true, 0, 3, 0, -1},
      {false, 1121, 2, 3, 5}, {false, 1121, 2, 0, -1}, {false, ERROR_ACCESS_DENIED, 0, 3, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.next, rsWritten(c.ok, c.error, c.start, c.count)) << c.ok << " " << c.error << " " << c.count;
}

// The command line reaches the child in UTF-8: a program and a file named
// in CJK, accented Latin and emoji (made under their UTF-16 names), and
// bytes that are not UTF-8 start nothing.
TEST_F(WinExec, CommandLineInUtf8) {
  FilesTempDir tmp;
  ASSERT_TRUE(tmp.ok());
  std::wstring wtmp, wprog, wfile;
  ASSERT_TRUE(win_widen(tmp.path, wtmp));
  std::string prog = "\xe5\xad\x90 \xc3\xa9\xf0\x9f\x98\x80.exe";
  std::string file = "\xe6\x97\xa5\xe6\x9c\xac \xc3\xa9 \xf0\x9f\x8e\x89.txt";
  ASSERT_TRUE(win_widen(prog, wprog));
  ASSERT_TRUE(win_widen(file, wfile));
  std::wstring wchild;
  ASSERT_TRUE(win_widen(childpath(), wchild));
  ASSERT_TRUE(CopyFileW(wchild.c_str(), (wtmp + wprog).c_str(), TRUE));
  HANDLE h = CreateFileW((wtmp + wfile).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  DWORD put;
  WriteFile(h, "hello", 5, &put, nullptr);
  CloseHandle(h);

  uint32_t e = callnative("execStart", {string("\"" + tmp.path + prog + "\"")});
  ASSERT_NE(NIL, e);
  EXPECT_EQ(2, send(e, string("hi"), 0));
  send(e, NIL, 0);
  EXPECT_EQ("hierr\nbye\n", readall(e));
  m->drop(1);

  e = callnative("execStart", {string("cmd /c type \"" + tmp.path + file + "\"")});
  ASSERT_NE(NIL, e);
  send(e, NIL, 0);
  EXPECT_EQ("hello", readall(e));
  m->drop(1);

  EXPECT_EQ(NIL, callnative("execStart", {string("\"" + tmp.path + "\xe5\xad\x90 \xe9\xf0\x9f\x98\x80.exe\"")}));
  m->drop(1);
}

// Holds a file with no sharing: only when no other handle is open on it.
bool aloneon(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// A child inherits every inheritable handle: the files of File are not,
// so a child started while the log is open does not keep it after us.
TEST_F(WinExec, ChildDoesNotKeepTheLogFile) {
  FilesTempDir tmp;
  ASSERT_TRUE(tmp.ok());
  FileSystem fs("/r/", "/");
  fs.mount("/", tmp.path.c_str());
  File log(&fs);
  ASSERT_EQ(0, log.openwrite("/log.txt"));
  // What the child would do with an inheritable handle, for comparison.
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  std::string other = tmp.path + "other.txt";
  HANDLE h = CreateFileA(other.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, CREATE_ALWAYS, 0,
                         nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);

  uint32_t e = start();  // lives until its input ends
  log.close();
  CloseHandle(h);
  EXPECT_TRUE(aloneon(tmp.path + "log.txt"));
  EXPECT_FALSE(aloneon(other));  // still held by the child
  send(e, NIL, 0);
  EXPECT_EQ("err\nbye\n", readall(e));
}

// Nor are sockets: a server closed while a child lives leaves its port
// free at once (an inherited one stays taken until the child ends).
TEST_F(WinExec, ChildDoesNotKeepAClosedServersPort) {
  ASSERT_EQ(0, sockhost_startup());
  const uint32_t loopback = htonl(INADDR_LOOPBACK);
  int fd = sockhost_tcp();
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, sockhost_bind(fd, loopback, 0));
  sockaddr_in sa;
  int len = sizeof sa;
  ASSERT_EQ(0, getsockname(static_cast<SOCKET>(fd), reinterpret_cast<sockaddr*>(&sa), &len));
  const int port = ntohs(sa.sin_port);
  ASSERT_EQ(0, sockhost_listen(fd));

  uint32_t e = start();  // lives until its input ends
  sockhost_close(fd);
  int again = sockhost_tcp();
  ASSERT_GE(again, 0);
  EXPECT_EQ(0, sockhost_serveraddr(again));
  EXPECT_EQ(0, sockhost_bind(again, loopback, port));
  sockhost_close(again);
  send(e, NIL, 0);
  EXPECT_EQ("err\nbye\n", readall(e));
  sockhost_cleanup();
}

}  // namespace
