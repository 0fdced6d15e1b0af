// The socket natives and the events they share on every platform.
//
// Every open socket value is an external root keyed by its descriptor, so
// the value (and the program's callbacks in it) lives until the program
// closes it; nothing else closes a socket but a connection's failure that
// no callback can hear. The socket calls live in sock_host.h, the way
// sockets are watched in the platform's part.
#include "win_sock.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "compiler.h"
#include "extroots.h"
#include "interpreter.h"
#include "sock_host.h"
#include "stdlib_native.h"
#include "terminal.h"
#include "util.h"

namespace {

Extroots* rootsof(Memory* m) { return m->util->extroots; }

const char* cstr(uint32_t w) { return STRSTART(VALTOPNT(w)); }

// A port text: decimal digits only, at most 65535 ("0" asks the system for
// a port); -1 for any other text, which must never become a port.
int portof(const char* text) {
  if (!*text) return -1;
  int port = 0;
  for (const char* p = text; *p; p++) {
    if (*p < '0' || *p > '9') return -1;
    port = port * 10 + (*p - '0');
    if (port > 65535) return -1;
  }
  return port;
}

// "a.b.c.d:port", or a port alone with the given default address, from the
// string value given to the native. 0, or -1 with a warning for text that
// names no address and port (a zero byte would cut it short): a program
// must never talk on a port or an address it did not ask for.
int parseaddr(Memory* m, const char* native, uint32_t address, uint32_t defaultaddr, uint32_t* addr, int* port) {
  if (natzerobyte(m, native, address)) return -1;
  const char* text = cstr(address);
  std::string s(text);
  size_t colon = s.find(':');
  if (colon == std::string::npos) {
    // A dotted address whose port was forgotten is no port either.
    if (s.find('.') != std::string::npos) {
      m->term->printf(2, "Sockets : no port in address %s\n", text);
      return -1;
    }
    *port = portof(text);
    *addr = defaultaddr;
  } else {
    *port = portof(text + colon + 1);
    s.resize(colon);
    *addr = sockhost_inetaddr(s.c_str());
    // The parser's answer for text that is no address is also the
    // broadcast address, which stays valid when written out.
    if (*addr == sockhost_inetaddr("255.255.255.255") && s != "255.255.255.255") {
      m->term->printf(2, "Sockets : bad address %s\n", text);
      return -1;
    }
  }
  if (*port < 0) {
    m->term->printf(2, "Sockets : bad port in address %s\n", text);
    return -1;
  }
  return 0;
}

// Addresses to reach default to the loopback, addresses to bind to every
// interface.
int openaddr(Memory* m, const char* native, uint32_t address, uint32_t* addr, int* port) {
  return parseaddr(m, native, address, sockhost_inetaddr("127.0.0.1"), addr, port);
}
int bindaddr(Memory* m, const char* native, uint32_t address, uint32_t* addr, int* port) {
  return parseaddr(m, native, address, 0, addr, port);
}

// Sets the info block of the value on the stack top.
int setinfo(Memory* m, int fd, int port, uint32_t addr) {
  int k = m->pushmalloc(INFO_LENGTH, TYPE_BINARY);
  if (k) return k;
  uint32_t info = VALTOPNT(m->get(0));
  TABSETRAW(info, INFO_SOCKET, static_cast<uint32_t>(fd));
  TABSETRAW(info, INFO_PORT, static_cast<uint32_t>(port));
  TABSETRAW(info, INFO_ADDR, addr);
  m->tabset(VALTOPNT(m->get(1)), SOCK_INFO, m->get(0));
  m->drop(1);
  return 0;
}

// Roots the value on the stack top and watches its socket. A socket that
// cannot be watched (on Unix: descriptor too high, table full) would never
// be served: it is closed at once and the value on the stack becomes nil.
int rootandwatch(Sockets* s, int kind, int fd, EXTROOTCB kill, int sort) {
  Memory* m = s->m;
  int k = rootsof(m)->registerextroot(kind, static_cast<uint32_t>(fd), NIL, kill, s);
  if (k) return k;
  if (sockevents_watch(s, fd, sort)) {
    kill(s, m->get(0), 0);
    m->stackset(m->getslot(0), NIL);
  }
  return 0;
}

// Pushes a new connection value for the socket; nil when it cannot be
// watched.
int pushconnection(Sockets* s, int fd, int port, uint32_t addr) {
  Memory* m = s->m;
  int k;
  if ((k = m->pushmallocClear(3)) || (k = setinfo(m, fd, port, addr))) return k;
  return rootandwatch(s, s->tcpkind, fd, _tcpKill, SOCK_TCP);
}

// Runs the function on the stack top with its arguments below it and drops
// the result. 1: a callback ran.
int runcallback(Memory* m) {
  if (!m->util->interpreter->go()) m->drop(1);
  return 1;
}

// A new socket. When the system has no descriptor left (on Unix files and
// sockets share them), the files that only garbage still holds are closed
// and it is asked once more.
int newsocket(Memory* m, int (*make)()) {
  int fd = make();
  if (fd == SOCKHOST_NOFD) {
    m->reclaimdescriptors();
    fd = make();
  }
  return fd;
}

// ---- natives ----

int tcpserverCreate(void* context) {
  Sockets* s = static_cast<Sockets*>(context);
  Memory* m = s->m;
  uint32_t address = m->get(1);
  if (address == NIL) return natresult(m, 2, NIL);
  uint32_t addr;
  int port;
  if (bindaddr(m, "tcpserverCreate", address, &addr, &port)) return natresult(m, 2, NIL);
  int fd = newsocket(m, sockhost_tcp);
  if (fd < 0) return natresult(m, 2, NIL);
  sockhost_serveraddr(fd);
  if (sockevents_prepare(s, fd, SOCK_SERVER)) {
    sockhost_close(fd);
    return natresult(m, 2, NIL);
  }
  if (sockhost_bind(fd, addr, port)) {
    m->term->printf(2, "Sockets : Tcp port %d on %x busy\n", port, addr);
    sockhost_close(fd);
    return natresult(m, 2, NIL);
  }
  if (sockhost_listen(fd)) {
    m->term->printf(2, "Sockets : Tcp port %d listen error\n", port);
    sockhost_close(fd);
    return natresult(m, 2, NIL);
  }
  m->term->printf(4, "Sockets : create Tcp server %x:%d (socket=%d)\n", addr, port, fd);
  m->stackset(m->getslot(1), NIL);
  int k;
  if ((k = m->deftab(2)) || (k = setinfo(m, fd, port, addr))) return k;
  return rootandwatch(s, s->serverkind, fd, _tcpserverKill, SOCK_SERVER);
}

int tcpOpen(void* context) {
  Sockets* s = static_cast<Sockets*>(context);
  Memory* m = s->m;
  uint32_t address = m->get(0);
  if (address == NIL) return 0;
  uint32_t addr;
  int port;
  if (openaddr(m, "tcpOpen", address, &addr, &port)) return natresult(m, 1, NIL);
  int fd = newsocket(m, sockhost_tcp);
  if (fd < 0) return natresult(m, 1, NIL);
  if (sockevents_prepare(s, fd, SOCK_TCP) || sockhost_connect(fd, addr, port)) {
    sockhost_close(fd);
    return natresult(m, 1, NIL);
  }
  int k = pushconnection(s, fd, port, addr);
  if (k) return k;
  return natresult(m, 1, m->pull());
}

int udpCreate(void* context) {
  Sockets* s = static_cast<Sockets*>(context);
  Memory* m = s->m;
  uint32_t address = m->get(1);
  uint32_t addr = 0;
  int port = 0;
  if (address != NIL && bindaddr(m, "udpCreate", address, &addr, &port)) return natresult(m, 2, NIL);
  int fd = newsocket(m, sockhost_udp);
  if (fd < 0) return natresult(m, 2, NIL);
  if (sockevents_prepare(s, fd, SOCK_UDP)) {
    sockhost_close(fd);
    return natresult(m, 2, NIL);
  }
  if (port && sockhost_bind(fd, addr, port)) {
    m->term->printf(2, "Sockets : Udp port %d on %x busy\n", port, addr);
    sockhost_close(fd);
    return natresult(m, 2, NIL);
  }
  sockhost_reuseaddr(fd);
  sockhost_broadcast(fd);
  m->term->printf(4, "Sockets : create Udp %x:%d (socket=%d)\n", addr, port, fd);
  m->stackset(m->getslot(1), NIL);
  int k;
  if ((k = m->deftab(2)) || (k = setinfo(m, fd, port, addr))) return k;
  return rootandwatch(s, s->udpkind, fd, _udpKill, SOCK_UDP);
}

// tcpClose, tcpserverDestroy, udpDestroy: the value stays as the result.
template <EXTROOTCB Kill>
int closenative(void* context) {
  Sockets* s = static_cast<Sockets*>(context);
  uint32_t v = s->m->get(0);
  if (v != NIL) Kill(s, v, 0);
  return 0;
}

int tcpserverDestroy(void* context) { return closenative<_tcpserverKill>(context); }
int tcpClose(void* context) { return closenative<_tcpKill>(context); }
int udpDestroy(void* context) { return closenative<_udpKill>(context); }

// tcpCbRead and tcpCbWrite.
template <int Slot>
int setcallback(void* context) {
  Sockets* s = static_cast<Sockets*>(context);
  Memory* m = s->m;
  uint32_t cb = m->pull();
  uint32_t conn = m->get(0);
  if (conn == NIL) return 0;
  m->tabset(VALTOPNT(conn), Slot, cb);
  int fd = _tcpGetSocket(conn);
  if (Slot == TCP_READ && cb != NIL && fd) sockevents_readcallback(s, fd);
  return 0;
}

int tcpCbRead(void* context) { return setcallback<TCP_READ>(context); }
int tcpCbWrite(void* context) { return setcallback<TCP_WRITE>(context); }

int tcpSend(void* context) {
  Sockets* s = static_cast<Sockets*>(context);
  Memory* m = s->m;
  uint32_t startw = m->get(0);
  uint32_t str = m->get(1);
  uint32_t conn = m->get(2);
  int start = startw == NIL ? 0 : VALTOINT(startw);
  if (str == NIL || conn == NIL || start < 0) return natresult(m, 3, NIL);
  int len = static_cast<int>(STRLEN(VALTOPNT(str)));
  int fd = _tcpGetSocket(conn);
  if (start >= len || !fd) return natresult(m, 3, NIL);
  int sent = sockhost_send(fd, cstr(str) + start, len - start);
  if (sent == -1) return natresult(m, 3, NIL);
  if (sent == SOCKHOST_WOULDBLOCK) sent = 0;
  // The write callback says when the socket can take the rest (or that
  // the connection failed).
  if (sent < len - start) {
    s->writers.insert(fd);
    sockevents_wantwrite(s, fd);
  }
  return natresult(m, 3, INTTOVAL(start + sent));
}

int udpSendTo(void* context) {
  Memory* m = static_cast<Sockets*>(context)->m;
  uint32_t address = m->get(0);
  uint32_t data = m->get(1);
  uint32_t sock = m->get(2);
  int fd = sock == NIL ? 0 : _udpGetSocket(sock);
  if (address == NIL || data == NIL || !fd) return natresult(m, 3, NIL);
  uint32_t addr;
  int port;
  if (openaddr(m, "udpSendTo", address, &addr, &port)) return natresult(m, 3, NIL);
  int k = sockhost_sendto(fd, cstr(data), static_cast<int>(STRLEN(VALTOPNT(data))), addr, port);
  return natresult(m, 3, k < 0 ? NIL : INTTOVAL(0));
}

int pushaddress(Memory* m, uint32_t addr, int port) {
  char ip[16], text[32];
  sockhost_ntoa(addr, ip);
  snprintf(text, sizeof text, "%s:%d", ip, port);
  return m->pushstring(text);
}

int tcpRemoteAddr(void* context) {
  Memory* m = static_cast<Sockets*>(context)->m;
  uint32_t conn = m->get(0);
  if (conn == NIL || !_tcpGetSocket(conn)) return natresult(m, 1, NIL);
  int k = pushaddress(m, _tcpGetIp(conn), _tcpGetPort(conn));
  if (k) return k;
  return natresult(m, 1, m->pull());
}

int tcpRemoteIp(void* context) {
  Memory* m = static_cast<Sockets*>(context)->m;
  uint32_t conn = m->get(0);
  if (conn == NIL || !_tcpGetSocket(conn)) return natresult(m, 1, NIL);
  char ip[16];
  sockhost_ntoa(_tcpGetIp(conn), ip);
  int k = m->pushstring(ip);
  if (k) return k;
  return natresult(m, 1, m->pull());
}

int tcpRemotePort(void* context) {
  Memory* m = static_cast<Sockets*>(context)->m;
  uint32_t conn = m->get(0);
  if (conn == NIL || !_tcpGetSocket(conn)) return natresult(m, 1, NIL);
  return natresult(m, 1, INTTOVAL(_tcpGetPort(conn)));
}

int _gethostname(void* context) {
  Memory* m = static_cast<Sockets*>(context)->m;
  char name[256];
  if (sockhost_hostname(name, sizeof name)) return m->pushstring("localhost");
  return m->pushstring(name);
}

int _gethostbyname(void* context) {
  Memory* m = static_cast<Sockets*>(context)->m;
  uint32_t name = m->get(0);
  if (name == NIL) return 0;
  if (natzerobyte(m, "gethostbyname", name)) return natresult(m, 1, NIL);
  uint32_t addrs[64];
  int n = sockhost_hostbyname(cstr(name), addrs, 64);
  int k;
  for (int i = 0; i < n; i++) {
    char ip[16];
    sockhost_ntoa(addrs[i], ip);
    if ((k = m->pushstring(ip))) return k;
  }
  if ((k = m->push(NIL))) return k;
  for (int i = 0; i < n; i++)
    if ((k = m->deftab(2))) return k;
  return natresult(m, 1, m->pull());
}

const char* const socketsname[] = {
    nullptr,     nullptr,       "tcpserverCreate", "tcpserverDestroy", "tcpRemoteAddr", "tcpRemoteIp",
    "tcpRemotePort", "tcpClose", "tcpCbRead",      "tcpCbWrite",       "tcpSend",       "tcpOpen",
    "gethostname", "gethostbyname", nullptr,       "udpCreate",        "udpDestroy",    "udpSendTo",
};
const NATIVEVAL socketsval[] = {
    0,
    0,
    NATIVEFUN(tcpserverCreate),
    NATIVEFUN(tcpserverDestroy),
    NATIVEFUN(tcpRemoteAddr),
    NATIVEFUN(tcpRemoteIp),
    NATIVEFUN(tcpRemotePort),
    NATIVEFUN(tcpClose),
    NATIVEFUN(tcpCbRead),
    NATIVEFUN(tcpCbWrite),
    NATIVEFUN(tcpSend),
    NATIVEFUN(tcpOpen),
    NATIVEFUN(_gethostname),
    NATIVEFUN(_gethostbyname),
    0,
    NATIVEFUN(udpCreate),
    NATIVEFUN(udpDestroy),
    NATIVEFUN(udpSendTo),
};
const int socketscode[] = {CODE_TYPE, CODE_TYPE, 2, 1, 1, 1, 1, 1, 2, 2, 3, 1, 0, 1, CODE_TYPE, 2, 1, 3};
const char* const socketstype[] = {
    "TcpServer",
    "Tcp",
    "fun[S fun[TcpServer Tcp]I]TcpServer",
    "fun[TcpServer]TcpServer",
    "fun[Tcp]S",
    "fun[Tcp]S",
    "fun[Tcp]I",
    "fun[Tcp]Tcp",
    "fun[Tcp fun[Tcp S]I]Tcp",
    "fun[Tcp fun[Tcp]I]Tcp",
    "fun[Tcp S I]I",
    "fun[S]Tcp",
    "fun[]S",
    "fun[S]list S",
    "Udp",
    "fun[S fun[Udp S S]I]Udp",
    "fun[Udp]Udp",
    "fun[Udp S S]I",
};

constexpr int SOCKETS_ENTRIES = 18;
static_assert(sizeof(socketsname) / sizeof(socketsname[0]) == SOCKETS_ENTRIES &&
                  sizeof(socketsval) / sizeof(socketsval[0]) == SOCKETS_ENTRIES &&
                  sizeof(socketscode) / sizeof(socketscode[0]) == SOCKETS_ENTRIES &&
                  sizeof(socketstype) / sizeof(socketstype[0]) == SOCKETS_ENTRIES,
              "sockets table");

// The common part of the kill functions.
int killsocket(Sockets* s, uint32_t value, int kind, const char* trace) {
  Memory* m = s->m;
  int fd = _tcpGetSocket(value);
  m->term->printf(4, trace, fd);
  if (fd) {
    // What a connection still sends must reach its peer.
    if (kind == s->tcpkind) sockhost_drain(fd);
    sockhost_close(fd);
    rootsof(m)->removeextroot(kind, static_cast<uint32_t>(fd));
    m->tabset(VALTOPNT(value), SOCK_INFO, NIL);
    s->writers.erase(fd);
    s->failed.erase(fd);
    sockevents_closed(s, fd);
  }
  return 0;
}

}  // namespace

// ---- library ----

int Sockets::init(Memory* mem) {
  m = mem;
  Extroots* x = rootsof(m);
  serverkind = x->getavailableid();
  tcpkind = x->getavailableid();
  udpkind = x->getavailableid();
  if (int k = sockevents_init(this)) return k;
  return m->util->compiler->addnative(SOCKETS_ENTRIES, socketsname, socketsval, socketscode, socketstype, this);
}

Sockets::~Sockets() { sockevents_release(this); }

int socketsInit(void*, Memory* m, void** obj) {
  if (sockhost_startup()) return -1;
  return nydlibnew<Sockets>(m, obj);
}

// Also after a failed init: the socket layer is left as it was found.
void socketsRelease(void* obj) {
  delete static_cast<Sockets*>(obj);
  sockhost_cleanup();
}

// ---- info blocks ----

static uint32_t infoword(uint32_t value, int i) {
  uint32_t info = TABGET(VALTOPNT(value), SOCK_INFO);
  return info == NIL ? 0 : TABGET(VALTOPNT(info), static_cast<uint32_t>(i));
}

int _tcpGetSocket(uint32_t value) { return static_cast<int>(infoword(value, INFO_SOCKET)); }
int _tcpGetPort(uint32_t value) { return static_cast<int>(infoword(value, INFO_PORT)); }
uint32_t _tcpGetIp(uint32_t value) { return infoword(value, INFO_ADDR); }

// ---- kill functions ----

int _tcpserverKill(void* sockets, uint32_t value, int) {
  Sockets* s = static_cast<Sockets*>(sockets);
  return killsocket(s, value, s->serverkind, "kill tcp server %d\n");
}

int _tcpKill(void* sockets, uint32_t value, int) {
  Sockets* s = static_cast<Sockets*>(sockets);
  return killsocket(s, value, s->tcpkind, "kill tcp %d\n");
}

int _udpKill(void* sockets, uint32_t value, int) {
  Sockets* s = static_cast<Sockets*>(sockets);
  return killsocket(s, value, s->udpkind, "kill udp %d\n");
}

// ---- events ----

uint32_t sockets_find(Sockets* s, int kind, int fd) {
  uint32_t v = rootsof(s->m)->searchextroot(kind, static_cast<uint32_t>(fd));
  return v == NIL || TABGET(VALTOPNT(v), SOCK_INFO) == NIL ? NIL : v;
}

int sockets_accepted(Sockets* s, uint32_t server, int fd, int port, uint32_t addr) {
  Memory* m = s->m;
  if (sockevents_prepare(s, fd, SOCK_TCP)) {
    sockhost_close(fd);
    return 1;
  }
  // Without an accept callback nobody could ever serve or close the
  // connection: refuse it rather than stop the machine.
  if (TABGET(VALTOPNT(server), SERVER_ACCEPT) == NIL) {
    sockhost_close(fd);
    return 1;
  }
  if (m->push(server) || pushconnection(s, fd, port, addr)) return 1;
  if (m->get(0) == NIL) {  // it could not be watched: dropped
    m->drop(2);
    return 1;
  }
  sockevents_accepted(s, fd);
  if (m->push(TABGET(VALTOPNT(m->get(1)), SERVER_ACCEPT))) return 1;
  return runcallback(m);
}

int sockets_readable(Sockets* s, uint32_t conn, int fd, int* got, bool tellend) {
  Memory* m = s->m;
  char buf[SOCK_RECVMAX];
  int n = sockhost_recv(fd, buf, SOCK_RECVMAX);
  if (got) *got = n;
  // Nothing there after all (a stale notice): nothing to tell.
  if (n == SOCKHOST_WOULDBLOCK || (n == 0 && !tellend)) return 0;
  if (n < 0) return sockets_failed(s, conn);
  if (TABGET(VALTOPNT(conn), TCP_READ) == NIL) return 0;
  if (m->push(conn)) return 1;
  if (m->pushbinary(buf, n)) return 1;
  if (m->push(TABGET(VALTOPNT(m->get(1)), TCP_READ))) return 1;
  return runcallback(m);
}

int sockets_writable(Sockets* s, uint32_t conn) {
  Memory* m = s->m;
  s->writers.erase(_tcpGetSocket(conn));
  uint32_t cb = TABGET(VALTOPNT(conn), TCP_WRITE);
  if (cb == NIL) return 0;
  if (m->push(conn) || m->push(cb)) return 1;
  return runcallback(m);
}

int sockets_failed(Sockets* s, uint32_t conn) {
  Memory* m = s->m;
  int fd = _tcpGetSocket(conn);
  if (!s->failed.insert(fd).second) return 0;
  bool awaited = s->writers.erase(fd) > 0;
  sockevents_failed(s, fd);
  uint32_t tcp = VALTOPNT(conn);
  bool reader = TABGET(tcp, TCP_READ) != NIL;
  if (!reader && !(awaited && TABGET(tcp, TCP_WRITE) != NIL)) {
    m->term->printf(4, "Sockets : tcp %d failed, no callback to hear it\n", fd);
    _tcpKill(s, conn, 0);
    return 1;
  }
  // Held on the stack through the read callback, which may close it or
  // take its write callback away.
  if (m->push(conn)) return 1;
  if (reader) {
    if (m->push(conn) || m->push(NIL) || m->push(TABGET(tcp, TCP_READ))) return 1;
    runcallback(m);
    if (m->stopped) return 1;
  }
  conn = m->get(0);
  uint32_t cb = TABGET(VALTOPNT(conn), TCP_WRITE);
  if (awaited && cb != NIL && _tcpGetSocket(conn) == fd) {
    if (m->push(conn) || m->push(cb)) return 1;
    runcallback(m);
    if (m->stopped) return 1;
  }
  m->drop(1);
  return 1;
}

int sockets_datagram(Sockets* s, uint32_t udp, int fd) {
  Memory* m = s->m;
  char buf[SOCK_RECVMAX];
  uint32_t addr;
  int port;
  int n = sockhost_recvfrom(fd, buf, SOCK_RECVMAX, &addr, &port);
  if (n == SOCKHOST_WOULDBLOCK) return 0;
  if (TABGET(VALTOPNT(udp), UDP_RECEIVE) == NIL) return 0;
  if (m->push(udp)) return 1;
  if (n >= 0 ? m->pushbinary(buf, n) : m->push(NIL)) return 1;
  if (pushaddress(m, addr, port)) return 1;
  if (m->push(TABGET(VALTOPNT(m->get(2)), UDP_RECEIVE))) return 1;
  return runcallback(m);
}
