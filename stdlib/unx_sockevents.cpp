// The sockets' platform part on Unix: every socket is a descriptor of the
// event loop, watched for reading (and for writing while a connection owes
// its write callback). A connection at the end of its stream stays readable
// for good: once no read callback is there to hear it, it is no longer
// watched for reading until one is set again, but still for a hang-up, so
// that its failure is told (or closes it) whatever it waits for. A failed
// connection is watched for nothing more than its read callback hears. A
// server that cannot accept for want of descriptors first has the files
// that only garbage holds closed; if that frees none, it sheds the
// connection through a reserve descriptor, or is paused until a socket
// closes.
#include <algorithm>

#include "memory.h"
#include "sock_host.h"
#include "terminal.h"
#include "unx_hook.h"
#include "win_sock.h"
#include "winutil.h"

namespace {

Unxhook* loopof(Memory* m) { return m->winutil ? m->winutil->getunxhook() : nullptr; }

// Adds and removes interest bits of a socket's entry, keeping the others.
void interest(Sockets* s, int fd, int on, int off) {
  Unxhook* loop = loopof(s->m);
  int flags = loop ? loop->fd_flags(fd) : -1;
  if (flags >= 0) loop->fd_update(fd, (flags | on) & ~off);
}

int tcpserverEvent(int fd, void* sockets, int) {
  Sockets* s = static_cast<Sockets*>(sockets);
  for (int i = 0; i < SOCK_ACCEPTBATCH; i++) {
    // Found again each time: an accept callback may close the server.
    uint32_t server = sockets_find(s, s->serverkind, fd);
    if (server == NIL) return i > 0;
    uint32_t addr;
    int port;
    int ns = sockhost_accept(fd, &addr, &port);
    if (ns == SOCKHOST_NOFD && s->m->getdescriptors() > 0) {
      // Files that only garbage holds may have taken the descriptors.
      s->m->reclaimdescriptors();
      ns = sockhost_accept(fd, &addr, &port);
    }
    if (ns == SOCKHOST_NOFD) s->starve(fd);
    if (ns < 0) return 1;  // the queue is empty, or the server starves
    s->starved = false;
    if (s->reserve < 0) s->reserve = sockhost_reserve();
    sockets_accepted(s, server, ns, port, addr);
  }
  return 1;
}

int tcpEvent(int fd, void* sockets, int event) {
  Sockets* s = static_cast<Sockets*>(sockets);
  uint32_t conn = sockets_find(s, s->tcpkind, fd);
  if (conn == NIL) return 0;
  if (event == UNX_WRITE) {
    interest(s, fd, 0, UNX_WRITE);
    // A connection that failed after tcpOpen may first show as writable:
    // the program hears of it as a failure, never as a writable
    // connection.
    if (sockhost_error(fd)) return sockets_failed(s, conn);
    return sockets_writable(s, conn);
  }
  if (event == UNX_HANGUP) return sockets_failed(s, conn);
  if (event != UNX_READ) return 0;
  bool deaf = TABGET(VALTOPNT(conn), TCP_READ) == NIL;
  int got = 0;
  int k = sockets_readable(s, conn, fd, &got);
  // The end of the stream, which nobody hears, would be received again at
  // every pass.
  if (deaf && got == 0) interest(s, fd, 0, UNX_READ);
  return k;
}

int udpEvent(int fd, void* sockets, int) {
  Sockets* s = static_cast<Sockets*>(sockets);
  uint32_t udp = sockets_find(s, s->udpkind, fd);
  if (udp == NIL) return 0;
  return sockets_datagram(s, udp, fd);
}

}  // namespace

int sockevents_init(Sockets* s) {
  s->reserve = sockhost_reserve();
  return 0;
}

void sockevents_release(Sockets* s) {
  if (s->reserve >= 0) sockhost_close(s->reserve);
  s->reserve = -1;
}

int sockevents_prepare(Sockets*, int fd, int) {
  sockhost_nonblock(fd);
  return 0;
}

int sockevents_watch(Sockets* s, int fd, int sort) {
  Unxhook* loop = loopof(s->m);
  if (!loop) return -1;
  if (sort == SOCK_SERVER) return loop->fd_create(fd, s, tcpserverEvent, UNX_READ);
  if (sort == SOCK_UDP) return loop->fd_create(fd, s, udpEvent, UNX_READ);
  return loop->fd_create(fd, s, tcpEvent, UNX_READ | UNX_WRITE | UNX_HANGUP);
}

void sockevents_wantwrite(Sockets* s, int fd) { interest(s, fd, UNX_WRITE, 0); }

// A connection left unwatched at its end gives the new callback its "" at
// the next pass.
void sockevents_readcallback(Sockets* s, int fd) { interest(s, fd, UNX_READ, 0); }

// A failed connection stays hung up: watched for that, or for writing, it
// would wake every pass.
void sockevents_failed(Sockets* s, int fd) { interest(s, fd, 0, UNX_WRITE | UNX_HANGUP); }

void sockevents_accepted(Sockets* s, int fd) {
  int size;
  int res = sockhost_sndbuf(fd, &size);
  s->m->term->printf(4, "Sockets : SNDBUF=%d (res=%d)\n", size, res);
}

void sockevents_closed(Sockets* s, int fd) {
  if (Unxhook* loop = loopof(s->m)) loop->fd_delete(fd);
  // The number may come back for another socket: it must not be resumed
  // as a server.
  s->paused.erase(std::remove(s->paused.begin(), s->paused.end(), fd), s->paused.end());
  s->resume();
}

void Sockets::starve(int server) {
  if (!starved) m->term->printf(2, "Sockets : out of descriptors, socket %d cannot accept\n", server);
  starved = true;
  if (reserve < 0) reserve = sockhost_reserve();
  if (!sockhost_shed(server, &reserve)) return;
  Unxhook* loop = loopof(m);
  if (loop && !loop->fd_update(server, 0)) paused.push_back(server);
}

void Sockets::resume() {
  if (Unxhook* loop = loopof(m))
    for (int fd : paused) loop->fd_update(fd, UNX_READ);
  paused.clear();
}
