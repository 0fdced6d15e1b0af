// nydwin's sockets over window messages, on 127.0.0.1 only: the message
// numbers, a server without accept callback, notices that find nothing to
// read, and errors on datagram sockets. The language-level behaviour is in
// tests/langwin/tcp_winsock.nyd and the shared tests/lang/tcp_*.nyd.
#include <gtest/gtest.h>
#include <winsock.h>

#include <string>
#include <vector>

#include "funrecord.h"
#include "hostio_fixture.h"
#include "stdlib_native.h"
#include "win_sock.h"
#include "winhook.h"

namespace {

// What the read callback heard: the strings, "(nil)" for nil.
std::vector<std::string> heard;
Memory* mem = nullptr;

int readcb(void*) {
  uint32_t s = mem->get(0);
  heard.push_back(s == NIL ? "(nil)" : std::string(STRSTART(VALTOPNT(s)), STRLEN(VALTOPNT(s))));
  return natresult(mem, 2, INTTOVAL(0));
}

int port(int fd) {
  sockaddr_in sa{};
  int len = sizeof sa;
  getsockname(static_cast<SOCKET>(fd), reinterpret_cast<sockaddr*>(&sa), &len);
  return ntohs(sa.sin_port);
}

SOCKET rawconnect(int p) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<u_short>(p));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(0, connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa));
  DWORD ms = 3000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
  return s;
}

// A listener of the test, outside the machine; its port in *p.
SOCKET rawlisten(int* p) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  listen(s, 4);
  *p = port(static_cast<int>(s));
  return s;
}

class WinSockets : public HostIoTest {
 protected:
  static WinSockets* current;
  // What the write callback's tcpSend of "x" answered, each time it ran.
  std::vector<uint32_t> sends;

  void SetUp() override {
    HostIoTest::SetUp();
    heard.clear();
    mem = m;
    current = this;
  }
  static int sendcb(void*) {
    WinSockets* t = current;
    uint32_t conn = t->m->get(0);
    t->S("x");
    t->sends.push_back(t->callnative("tcpSend", {conn, t->m->get(0), INTTOVAL(0)}));
    t->m->drop(2);
    return natresult(t->m, 1, INTTOVAL(0));
  }
  Sockets* sockets() {
    uint32_t rec = VALTOPNT(sysvalue("tcpserverCreate"));
    return static_cast<Sockets*>(m->getcontext(VALTOINT(TABGET(rec, FUN_GLOBALS))));
  }
  HWND hwnd() { return reinterpret_cast<HWND>(winutil->getwinhook()->gethwnd()); }
  // Serves the window's messages for a while, or until done says so.
  template <class F>
  void pump(int ms, F done) {
    DWORD end = GetTickCount() + static_cast<DWORD>(ms);
    while (!done() && GetTickCount() < end) {
      MSG msg;
      if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      else Sleep(1);
    }
  }
  void pump(int ms) {
    pump(ms, [] { return false; });
  }
  // A native function record of two arguments, rooted: the read callback.
  uint32_t callback() {
    EXPECT_EQ(0, m->pushpnt(reinterpret_cast<void*>(readcb)));
    EXPECT_EQ(0, m->pushmallocClear(FUN_LENGTH));
    uint32_t rec = VALTOPNT(m->get(0));
    m->tabset(rec, FUN_NBARGS, INTTOVAL(2));
    m->tabset(rec, FUN_BC, m->get(1));
    m->tabset(rec, FUN_GLOBALS, INTTOVAL(m->addcontext(this)));
    EXPECT_EQ(0, m->addroot(rec));
    m->drop(2);
    return PNTTOVAL(rec);
  }
};

WinSockets* WinSockets::current = nullptr;

// With the timers first, as in nydwin's list.
TEST_F(WinSockets, MessageNumbers) {
  Sockets* s = sockets();
  EXPECT_EQ(1025, s->servermsg);
  EXPECT_EQ(1026, s->tcpmsg);
  EXPECT_EQ(1027, s->udpmsg);
}

// Without an accept callback nobody could serve or close the connection:
// it is closed, and the machine goes on.
TEST_F(WinSockets, NilAcceptCallbackDropsTheConnection) {
  uint32_t srv = callnative("tcpserverCreate", {S("127.0.0.1:0"), NIL});
  ASSERT_NE(NIL, srv);
  SOCKET c = rawconnect(port(_tcpserverGetSocket(srv)));
  pump(500);
  char b;
  EXPECT_EQ(0, recv(c, &b, 1, 0));  // closed by the server
  closesocket(c);
  EXPECT_EQ(0, m->stopped);
  EXPECT_EQ(srv, call("tcpserverDestroy", {srv}));
  m->drop(1);
}

// One accept notice takes every queued connection, not one per notice
// behind every other message.
TEST_F(WinSockets, OneAcceptNoticeTakesAWholeBurst) {
  uint32_t srv = callnative("tcpserverCreate", {S("127.0.0.1:0"), NIL});
  ASSERT_NE(NIL, srv);
  int fd = _tcpserverGetSocket(srv);
  std::vector<SOCKET> clients;
  for (int i = 0; i < 5; i++) clients.push_back(rawconnect(port(fd)));
  Sleep(200);
  SendMessageA(hwnd(), static_cast<UINT>(sockets()->servermsg), static_cast<WPARAM>(fd), FD_ACCEPT);
  for (SOCKET c : clients) {
    char b;
    EXPECT_EQ(0, recv(c, &b, 1, 0)) << "dropped at the first notice";
    closesocket(c);
  }
  pump(200);
  EXPECT_EQ(srv, call("tcpserverDestroy", {srv}));
  m->drop(1);
}

// A read notice with nothing to read (spurious, or stale for a reused
// handle) calls nothing; real bytes then arrive as usual.
TEST_F(WinSockets, ANoticeWithNothingToReadCallsNothing) {
  int p;
  SOCKET l = rawlisten(&p);
  uint32_t conn = callnative("tcpOpen", {S(std::to_string(p))});
  ASSERT_NE(NIL, conn);
  EXPECT_EQ(conn, call("tcpCbRead", {conn, callback()}));
  int fd = _tcpGetSocket(conn);
  pump(300);
  heard.clear();
  SendMessageA(hwnd(), static_cast<UINT>(sockets()->tcpmsg), static_cast<WPARAM>(fd), FD_READ);
  SendMessageA(hwnd(), static_cast<UINT>(sockets()->tcpmsg), static_cast<WPARAM>(fd), FD_CLOSE);
  EXPECT_TRUE(heard.empty());
  // An error in the notice: the read callback hears nil.
  SendMessageA(hwnd(), static_cast<UINT>(sockets()->tcpmsg), static_cast<WPARAM>(fd), WSAMAKESELECTREPLY(FD_CONNECT, WSAECONNREFUSED));
  EXPECT_EQ(std::vector<std::string>{"(nil)"}, heard);
  EXPECT_EQ(conn, call("tcpClose", {conn}));
  m->drop(1);
  closesocket(l);
}

// The end of the stream noticed while bytes still wait: they are read on,
// and the end is heard once, after them.
TEST_F(WinSockets, TheEndComesOnceAfterTheLastBytes) {
  int p;
  SOCKET l = rawlisten(&p);
  uint32_t conn = callnative("tcpOpen", {S(std::to_string(p))});
  ASSERT_NE(NIL, conn);
  EXPECT_EQ(conn, call("tcpCbRead", {conn, callback()}));
  int fd = _tcpGetSocket(conn);
  SOCKET peer = accept(l, nullptr, nullptr);
  ASSERT_NE(INVALID_SOCKET, peer);
  std::string data(10000, 'x');
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<char>('a' + i % 26);
  ASSERT_EQ(static_cast<int>(data.size()), send(peer, data.data(), static_cast<int>(data.size()), 0));
  Sleep(100);
  // The notice of the end before the bytes are read.
  heard.clear();
  SendMessageA(hwnd(), static_cast<UINT>(sockets()->tcpmsg), static_cast<WPARAM>(fd), FD_CLOSE);
  ASSERT_EQ(1u, heard.size());
  EXPECT_EQ(4096u, heard[0].size());
  size_t total = 0;
  pump(3000, [&] {
    total = 0;
    for (const std::string& h : heard) total += h.size();
    return total == data.size();
  });
  pump(200);
  EXPECT_EQ(data.size(), total);
  // The real end, told once.
  closesocket(peer);
  pump(3000, [&] { return !heard.empty() && heard.back().empty(); });
  pump(300);
  std::string all;
  int ends = 0;
  for (const std::string& h : heard) {
    ends += h.empty();
    if (!h.empty()) {
      EXPECT_EQ(0, ends) << "bytes after the end";
    }
    all += h;
  }
  EXPECT_EQ(1, ends);
  EXPECT_EQ(data, all);
  EXPECT_EQ(conn, call("tcpClose", {conn}));
  m->drop(1);
  closesocket(l);
}

// A reset may reach nydwin as a plain FD_CLOSE alone (wine's report),
// also after the end of the stream was told: a connection that waits for
// its write callback hears it there (its tcpSend answers nil), and one
// that no callback can hear is closed.
TEST_F(WinSockets, AResetToldByAPlainCloseNoticeIsAFailure) {
  for (bool writer : {true, false}) {
    SCOPED_TRACE(writer ? "awaited write callback" : "no callback");
    int p;
    SOCKET l = rawlisten(&p);
    uint32_t conn = callnative("tcpOpen", {S(std::to_string(p))});
    ASSERT_NE(NIL, conn);
    int fd = _tcpGetSocket(conn);
    SOCKET peer = accept(l, nullptr, nullptr);
    ASSERT_NE(INVALID_SOCKET, peer);
    ASSERT_EQ(7, send(peer, "request", 7, 0));
    shutdown(peer, 1);
    pump(300);
    if (writer) {
      EXPECT_EQ(conn, call("tcpCbWrite", {conn, PNTTOVAL(nativerecord(sendcb, 1))}));
      std::string reply(16 << 20, 'r');
      uint32_t next = call("tcpSend", {conn, S(reply), I(0)});
      ASSERT_NE(NIL, next);
      EXPECT_GT(static_cast<int>(reply.size()), VALTOINT(next)) << "the reply should stop short";
    }
    sends.clear();
    linger off = {1, 0};
    setsockopt(peer, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&off), sizeof off);
    closesocket(peer);
    Sleep(200);
    // Wine's own notices stay queued: only this one is served.
    SendMessageA(hwnd(), static_cast<UINT>(sockets()->tcpmsg), static_cast<WPARAM>(fd), FD_CLOSE);
    if (writer) {
      EXPECT_EQ(std::vector<uint32_t>{NIL}, sends);
      EXPECT_EQ(fd, _tcpGetSocket(conn)) << "told: the program closes it";
    } else {
      EXPECT_EQ(0, _tcpGetSocket(conn)) << "closed by the VM";
    }
    call("tcpClose", {conn});
    m->drop(1);
    pump(100);
    closesocket(l);
  }
}

// A datagram notice with an error is consumed without a call.
TEST_F(WinSockets, DatagramErrorsAreConsumed) {
  uint32_t u = callnative("udpCreate", {S("127.0.0.1:0"), NIL});
  ASSERT_NE(NIL, u);
  int fd = _udpGetSocket(u);
  EXPECT_EQ(0, SendMessageA(hwnd(), static_cast<UINT>(sockets()->udpmsg), static_cast<WPARAM>(fd),
                            WSAMAKESELECTREPLY(FD_READ, WSAECONNRESET)));
  // Consumed: the handler answered 1, so the window answered 0 without the
  // default procedure; a notice that finds nothing to read is not.
  EXPECT_EQ(1, winutil->getwinhook()->msg_doevents(sockets()->udpmsg, static_cast<uintptr_t>(fd),
                                                    WSAMAKESELECTREPLY(FD_READ, WSAECONNRESET)));
  EXPECT_EQ(0, winutil->getwinhook()->msg_doevents(sockets()->udpmsg, static_cast<uintptr_t>(fd), FD_READ));
  EXPECT_EQ(u, call("udpDestroy", {u}));
  m->drop(1);
}

}  // namespace
