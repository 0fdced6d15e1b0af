// The socket and timer natives against real loopback sockets and the real
// event loop (whose waits are capped so that a fault fails instead of
// hanging).
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "funrecord.h"
#include "hostio_fixture.h"
#include "stdlib_native.h"
#include "unx_timer.h"
#include "win_sock.h"

namespace {

int cappedwait(HostWaitFd* fds, int n, int timeoutms) {
  return host_wait(fds, n, timeoutms < 0 || timeoutms > 50 ? 50 : timeoutms);
}

int openfds() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) n++;
    closedir(d);
  }
  return n;
}

int localport(int fd) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  return ntohs(sa.sin_port);
}

// A plain client or listener of the test, outside the machine.
int rawconnect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(0, connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa));
  timeval tv{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

int rawlisten(int* port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  listen(fd, 4);
  *port = localport(fd);
  return fd;
}

// Passes where the wait reported the watched server readable; the wait
// itself returns at once, so that a spinning loop shows as a count.
int serverfd = -1;
int serverready = 0;
int countingwait(HostWaitFd* fds, int n, int) {
  int k = host_wait(fds, n, 0);
  for (int i = 0; k > 0 && i < n; i++)
    if (serverfd > 0 && fds[i].fd == serverfd && (fds[i].ready & HOSTWAIT_READ)) serverready++;
  return k;
}

// The process at its descriptor limit: the soft limit lowered and every
// descriptor left under it taken; all given back at the end of the scope.
struct Starved {
  rlimit saved{};
  std::vector<int> held;
  Starved() {
    getrlimit(RLIMIT_NOFILE, &saved);
    rlimit low = saved;
    low.rlim_cur = 256;
    setrlimit(RLIMIT_NOFILE, &low);
    int null = open("/dev/null", O_RDONLY);
    if (null >= 0) held.push_back(null);
    for (int i = 0; null >= 0 && i < 4096; i++) {
      int fd = dup(null);
      if (fd < 0) break;
      held.push_back(fd);
    }
  }
  ~Starved() {
    for (int fd : held) close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
  }
  bool full() const { return !held.empty() && dup(held[0]) < 0 && errno == EMFILE; }
};

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

class SocketsTest : public HostIoTest {
 protected:
  void SetUp() override {
    HostIoTest::SetUp();
    loop->waitfds = cappedwait;
  }
  // Event-loop passes.
  void passes(int n) {
    for (int i = 0; i < n; i++) loop->nextevents();
  }
  int watched() {
    int n = 0;
    for (int i = 0; i < loop->nfds; i++) n += loop->fds[i].fd != 0;
    return n;
  }
  // The library object, the context of its natives.
  Sockets* sockets() {
    uint32_t rec = VALTOPNT(sysvalue("tcpserverCreate"));
    return static_cast<Sockets*>(m->getcontext(VALTOINT(TABGET(rec, FUN_GLOBALS))));
  }
  // A server on a port of the system's choice; its port in *port.
  uint32_t server(uint32_t accept, int* port) {
    uint32_t s = callnative("tcpserverCreate", {S("127.0.0.1:0"), accept});
    EXPECT_NE(NIL, s);
    *port = s == NIL ? 0 : localport(_tcpserverGetSocket(s));
    return s;
  }
};

// Without an accept callback nobody could serve or close the connection:
// it is refused, and the machine goes on.
TEST_F(SocketsTest, NilAcceptCallbackDropsTheConnection) {
  int port;
  server(NIL, &port);
  int c = rawconnect(port);
  passes(3);
  char b;
  EXPECT_EQ(0, recv(c, &b, 1, 0));  // closed by the server
  EXPECT_EQ(0, m->stopped);
  EXPECT_EQ(1, watched());
  close(c);
}

// One readiness event of a server takes every queued connection, not one
// per pass behind the rest of the loop.
TEST_F(SocketsTest, OneReadinessEventTakesAWholeBurst) {
  int port;
  server(NIL, &port);
  std::vector<int> clients;
  for (int i = 0; i < 5; i++) clients.push_back(rawconnect(port));
  passes(1);
  for (int c : clients) {
    char b;
    EXPECT_EQ(0, recv(c, &b, 1, MSG_DONTWAIT)) << "dropped in the first pass";
    close(c);
  }
}

// A socket the loop cannot watch is closed at once and the native gives nil.
TEST_F(SocketsTest, UnwatchableSocketsAreClosed) {
  int port;
  uint32_t srv = server(I(1), &port);  // never called: the connection is dropped first
  int before = openfds();
  loop->fdcapacity = loop->nfds;  // table full
  std::string log = messages(2, [&] {
    EXPECT_EQ(NIL, call("tcpserverCreate", {S("127.0.0.1:0"), NIL}));
    EXPECT_EQ(NIL, call("tcpOpen", {S(std::to_string(port))}));
    EXPECT_EQ(NIL, call("udpCreate", {NIL, NIL}));
    for (int i = 0; i < 2; i++) {
      int c = rawconnect(port);
      passes(3);
      char b;
      EXPECT_EQ(0, recv(c, &b, 1, 0));
      close(c);
    }
  });
  // Told once, not at each refusal.
  std::string full = "Unxhook : descriptor table full (" + std::to_string(loop->fdcapacity) + " entries)";
  EXPECT_EQ(1u, count(log, full)) << log;
  EXPECT_EQ(before, openfds());
  EXPECT_EQ(0, m->stopped);
  EXPECT_NE(0, _tcpserverGetSocket(srv));
}

// Out of descriptors, a server cannot accept, and a connection left queued
// keeps it readable: the loop would spin. The reserve descriptor makes room
// to take each such connection and close it; the shortage is logged once.
TEST_F(SocketsTest, AtTheDescriptorLimitServersShedConnections) {
  int port;
  uint32_t srv = server(NIL, &port);
  serverfd = _tcpserverGetSocket(srv);
  loop->waitfds = countingwait;
  const std::string shortage = "Sockets : out of descriptors, socket " + std::to_string(serverfd) + " cannot accept";
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    int c1 = rawconnect(port), c2 = rawconnect(port);
    serverready = 0;
    std::string log = messages(2, [&] {
      Starved starved;
      ASSERT_TRUE(starved.full());
      passes(20);
    });
    // One pass for each queued connection, then nothing.
    EXPECT_EQ(2, serverready);
    EXPECT_EQ(1u, count(log, shortage)) << log;
    char b;
    EXPECT_EQ(0, recv(c1, &b, 1, 0));
    EXPECT_EQ(0, recv(c2, &b, 1, 0));
    close(c1);
    close(c2);
    EXPECT_EQ(0, m->stopped);
    EXPECT_EQ(1, watched());
    // With descriptors again the next connection is accepted, and a later
    // shortage is logged again.
    int c3 = rawconnect(port);
    log = messages(2, [&] { passes(3); });
    EXPECT_EQ(0, recv(c3, &b, 1, 0));
    close(c3);
    EXPECT_EQ(0u, count(log, shortage)) << log;
  }
  EXPECT_LE(0, sockets()->reserve);
}

// Without a reserve the server is left unwatched until a socket of the
// library closes; its connection waits in the queue meanwhile.
TEST_F(SocketsTest, WithoutAReserveAStarvedServerWaitsForAClose) {
  int port;
  uint32_t srv = server(NIL, &port);
  serverfd = _tcpserverGetSocket(srv);
  uint32_t u = callnative("udpCreate", {NIL, NIL});
  ASSERT_NE(NIL, u);
  Sockets* s = sockets();
  close(s->reserve);
  s->reserve = -1;
  loop->waitfds = countingwait;
  int c = rawconnect(port);
  serverready = 0;
  std::string log = messages(2, [&] {
    Starved starved;
    ASSERT_TRUE(starved.full());
    passes(20);
    EXPECT_EQ(1, serverready);
    char b;
    EXPECT_EQ(-1, recv(c, &b, 1, MSG_DONTWAIT)) << "the connection waits";
    // The close frees a descriptor: the server is watched again and takes
    // the connection.
    EXPECT_EQ(u, call("udpDestroy", {u}));
    passes(20);
    EXPECT_EQ(2, serverready);
  });
  EXPECT_EQ(1u, count(log, "cannot accept")) << log;
  char b;
  EXPECT_EQ(0, recv(c, &b, 1, 0));
  close(c);
  EXPECT_EQ(0, m->stopped);
  // The reserve is taken again once descriptors are back.
  int c2 = rawconnect(port);
  passes(3);
  EXPECT_EQ(0, recv(c2, &b, 1, 0));
  close(c2);
  EXPECT_LE(0, s->reserve);
}

// A connection whose peer has shut its side, and what its callbacks
// heard. The read callback records each string ("(nil)" for nil) and, with
// deafatend, removes itself when it hears the end; the write callback
// counts its calls. The wait counts the passes that asked whether the
// connection is readable.
class TcpEndTest : public SocketsTest {
 protected:
  static TcpEndTest* current;
  std::vector<std::string> heard;
  bool deafatend = false;
  int writes = 0;
  static int asked;
  static int watchedfd;
  int listener = -1, peer = -1, fd = 0;
  uint32_t conn = NIL;

  static int askingwait(HostWaitFd* fds, int n, int timeoutms) {
    for (int i = 0; i < n; i++) asked += fds[i].fd == watchedfd && (fds[i].events & HOSTWAIT_READ);
    return cappedwait(fds, n, timeoutms);
  }
  static int readcb(void*) {
    TcpEndTest* t = current;
    uint32_t s = t->m->get(0);
    t->heard.push_back(s == NIL ? "(nil)" : t->str(s));
    if (t->deafatend && s != NIL && STRLEN(VALTOPNT(s)) == 0) t->call("tcpCbRead", {t->m->get(1), NIL});
    return natresult(t->m, 2, INTTOVAL(0));
  }
  static int writecb(void*) {
    current->writes++;
    return natresult(current->m, 1, INTTOVAL(0));
  }
  void SetUp() override {
    SocketsTest::SetUp();
    current = this;
    loop->waitfds = askingwait;
  }
  void TearDown() override {
    if (peer >= 0) close(peer);
    if (listener >= 0) close(listener);
    SocketsTest::TearDown();
  }
  // A native function record of n arguments, rooted.
  uint32_t callback(NATIVE fn, int n) { return PNTTOVAL(nativerecord(fn, n)); }
  // The connection, made by tcpOpen to a listener of the test; small
  // buffers on both sides make a long send stop short.
  void open(bool smallbuffers) {
    int port;
    listener = socket(AF_INET, SOCK_STREAM, 0);
    int size = 4096;
    if (smallbuffers) setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    listen(listener, 1);
    port = localport(listener);
    conn = callnative("tcpOpen", {S(std::to_string(port))});  // stays pushed
    ASSERT_NE(NIL, conn);
    fd = watchedfd = _tcpGetSocket(conn);
    if (smallbuffers) setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    peer = accept(listener, nullptr, nullptr);
    ASSERT_LE(0, peer);
  }
  void setread(bool on) { EXPECT_EQ(conn, call("tcpCbRead", {conn, on ? callback(readcb, 2) : NIL})); }
  int ends() const {
    int n = 0;
    for (const std::string& h : heard) n += h.empty();
    return n;
  }
};
TcpEndTest* TcpEndTest::current = nullptr;
int TcpEndTest::asked = 0;
int TcpEndTest::watchedfd = -1;

// At its end a connection is readable for good. While a read callback is
// set it hears "" at every pass; once none is there (removed after the
// end, removed by the callback that heard it, or never set) the connection
// is no longer watched for reading, yet still keeps the loop going. A read
// callback set again hears "" at every pass from the next on.
TEST_F(TcpEndTest, WithoutReadCallbackAConnectionAtItsEndIsNotWatched) {
  enum Way { REMOVED_AFTER, REMOVED_INSIDE, NEVER_SET };
  for (Way way : {REMOVED_AFTER, REMOVED_INSIDE, NEVER_SET}) {
    SCOPED_TRACE(way);
    heard.clear();
    open(false);
    if (way != NEVER_SET) setread(true);
    deafatend = way == REMOVED_INSIDE;
    ASSERT_EQ(7, send(peer, "request", 7, 0));
    shutdown(peer, SHUT_WR);
    passes(4);
    if (way == NEVER_SET) {
      EXPECT_TRUE(heard.empty());
    } else {
      ASSERT_FALSE(heard.empty());
      EXPECT_EQ("request", heard[0]);
      EXPECT_EQ(way == REMOVED_INSIDE ? 1 : 3, ends());
    }
    if (way == REMOVED_AFTER) setread(false);
    passes(1);
    size_t before = heard.size();
    asked = 0;
    passes(10);
    EXPECT_EQ(0, asked);
    EXPECT_EQ(before, heard.size());
    EXPECT_EQ(UNX_HANGUP, loop->fd_flags(fd)) << "watched for a failure alone";
    EXPECT_EQ(0, loop->nextevents()) << "an open connection keeps the loop going";
    deafatend = false;
    setread(true);
    passes(3);
    EXPECT_EQ(before + 3, heard.size());
    EXPECT_EQ(heard.size() - (way == NEVER_SET ? 0 : 1), static_cast<size_t>(ends()));
    EXPECT_EQ(conn, call("tcpClose", {conn}));
    m->drop(1);
    close(peer);
    close(listener);
    peer = listener = -1;
  }
  EXPECT_EQ(0, watched());
}

// A send that stops short after the end asks for the write callback
// alone: the connection is still not watched for reading, before the
// writable event nor after it.
TEST_F(TcpEndTest, AWriteAfterTheEndLeavesTheReadWatchOff) {
  open(true);
  EXPECT_EQ(conn, call("tcpCbWrite", {conn, callback(writecb, 1)}));
  shutdown(peer, SHUT_WR);
  passes(3);
  EXPECT_EQ(1, writes);  // established
  EXPECT_EQ(UNX_HANGUP, loop->fd_flags(fd));
  std::string reply(256 << 10, 'r');
  uint32_t next = call("tcpSend", {conn, S(reply), I(0)});
  ASSERT_NE(NIL, next);
  EXPECT_GT(static_cast<int>(reply.size()), VALTOINT(next));
  EXPECT_EQ(UNX_WRITE | UNX_HANGUP, loop->fd_flags(fd));
  char buf[65536];
  int got = 0;
  for (int i = 0; i < 20 && writes < 2; i++) {
    ssize_t k = recv(peer, buf, sizeof buf, MSG_DONTWAIT);
    if (k > 0) got += static_cast<int>(k);
    passes(1);
  }
  EXPECT_EQ(2, writes);
  EXPECT_LT(0, got);
  EXPECT_EQ(UNX_HANGUP, loop->fd_flags(fd));
}

TEST_F(SocketsTest, AddressesAndPorts) {
  int port;
  int l = rawlisten(&port);
  for (std::string a : {std::to_string(port), "127.0.0.1:" + std::to_string(port)}) {
    uint32_t c = callnative("tcpOpen", {S(a)});
    ASSERT_NE(NIL, c) << a;
    EXPECT_EQ("127.0.0.1:" + std::to_string(port), text(call("tcpRemoteAddr", {c})));
    EXPECT_EQ("127.0.0.1", text(call("tcpRemoteIp", {c})));
    EXPECT_EQ(I(port), call("tcpRemotePort", {c}));
    std::string out = messages(4, [&] {
      EXPECT_EQ(c, call("tcpClose", {c}));
      EXPECT_EQ(c, call("tcpClose", {c}));
    });
    EXPECT_NE(std::string::npos, out.find("kill tcp 0\n")) << out;
    EXPECT_EQ(NIL, call("tcpRemoteAddr", {c}));
    EXPECT_EQ(NIL, call("tcpRemoteIp", {c}));
    EXPECT_EQ(NIL, call("tcpRemotePort", {c}));
    m->drop(1);
  }
  close(l);
  // A port alone listens on every interface.
  uint32_t any = callnative("tcpserverCreate", {S("0"), NIL});
  ASSERT_NE(NIL, any);
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  getsockname(_tcpserverGetSocket(any), reinterpret_cast<sockaddr*>(&sa), &len);
  EXPECT_EQ(htonl(INADDR_ANY), sa.sin_addr.s_addr);
  EXPECT_EQ(any, call("tcpserverDestroy", {any}));
  EXPECT_EQ(0, _tcpserverGetSocket(any));
  EXPECT_EQ(0, watched());
}

TEST_F(SocketsTest, Datagrams) {
  uint32_t u = callnative("udpCreate", {NIL, NIL});
  ASSERT_NE(NIL, u);
  EXPECT_EQ(I(0), call("udpSendTo", {u, S("x"), S("127.0.0.1:9")}));
  // Too long for one datagram: the system refuses it, and so does the native.
  EXPECT_EQ(NIL, call("udpSendTo", {u, S(std::string(70000, 'a')), S("127.0.0.1:9")}));
  EXPECT_EQ(NIL, call("udpSendTo", {u, NIL, S("127.0.0.1:9")}));
  EXPECT_EQ(u, call("udpDestroy", {u}));
  EXPECT_EQ(NIL, call("udpSendTo", {u, S("x"), S("127.0.0.1:9")}));
  EXPECT_EQ(NIL, call("udpDestroy", {NIL}));
}

TEST_F(SocketsTest, HostNames) {
  uint32_t l = call("gethostbyname", {S("127.0.0.1")});
  ASSERT_NE(NIL, l);
  EXPECT_EQ("127.0.0.1", text(TABGET(VALTOPNT(l), 0)));
  EXPECT_EQ(NIL, call("gethostbyname", {NIL}));
  EXPECT_FALSE(text(call("gethostname")).empty());
}

TEST_F(SocketsTest, TimerRefusalsAndAFullTable) {
  for (uint32_t ms : {I(0), I(-5), NIL}) EXPECT_EQ(NIL, call("timerStart", {ms, NIL}));
  EXPECT_EQ(0, loop->ntimers);
  for (int i = 0; i < UNX_TIMERMAX; i++) ASSERT_NE(NIL, callnative("timerStart", {I(1000), NIL})) << i;
  EXPECT_EQ(NIL, call("timerStart", {I(1000), NIL}));
  uint32_t last = m->get(0);
  EXPECT_EQ(I(UNX_TIMERMAX - 1), TABGET(VALTOPNT(last), TIMER_ID));
  EXPECT_EQ(last, call("timerStop", {last}));
  EXPECT_EQ(NIL, TABGET(VALTOPNT(last), TIMER_ID));
  EXPECT_EQ(last, call("timerStop", {last}));
  EXPECT_EQ(UNX_TIMERMAX - 1, loop->ntimers);
  EXPECT_EQ(NIL, call("timerStop", {NIL}));
  m->drop(UNX_TIMERMAX);
  // Running timers are rooted: a collection keeps them all.
  liveWords();
  EXPECT_EQ(UNX_TIMERMAX - 1, loop->ntimers);
}

}  // namespace
