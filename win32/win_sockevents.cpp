// The sockets' platform part on Windows: every socket is in asynchronous
// mode, and Winsock notifies the notification window with one of the
// library's three messages (servers, connections, datagram sockets); the
// handlers run on the main thread. A notice carries the socket in wParam,
// the event and the error code in lParam.
#include <winsock.h>

#include "memory.h"
#include "sock_host.h"
#include "terminal.h"
#include "win_sock.h"
#include "winhook.h"
#include "winutil.h"

namespace {

constexpr long SERVER_EVENTS = FD_ACCEPT;
constexpr long TCP_EVENTS = FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE;
constexpr long UDP_EVENTS = FD_READ;

Winhook* hookof(Sockets* s) { return s->m->winutil ? s->m->winutil->getwinhook() : nullptr; }

int tcpserverEvent(void* obj, int, uintptr_t wparam, intptr_t lparam) {
  Sockets* s = static_cast<Sockets*>(obj);
  int fd = static_cast<int>(wparam);
  if (sockets_find(s, s->serverkind, fd) == NIL) return 0;
  if (WSAGETSELECTERROR(lparam) || WSAGETSELECTEVENT(lparam) != FD_ACCEPT) return 0;
  for (int i = 0; i < SOCK_ACCEPTBATCH; i++) {
    // Found again each time: an accept callback may close the server.
    uint32_t server = sockets_find(s, s->serverkind, fd);
    if (server == NIL) return 1;
    uint32_t addr;
    int port;
    int ns = sockhost_accept(fd, &addr, &port);
    if (ns < 0) return 1;  // the queue is empty
    sockets_accepted(s, server, ns, port, addr);
  }
  return 1;
}

int tcpEvent(void* obj, int, uintptr_t wparam, intptr_t lparam) {
  Sockets* s = static_cast<Sockets*>(obj);
  int fd = static_cast<int>(wparam);
  uint32_t conn = sockets_find(s, s->tcpkind, fd);
  if (conn == NIL) return 0;
  // A refused or broken connection: its read callback hears nil.
  if (WSAGETSELECTERROR(lparam)) return sockets_failed(s, conn);
  int event = WSAGETSELECTEVENT(lparam);
  if (event == FD_WRITE) return sockets_writable(s, conn);
  // The end of the stream is told once, by FD_CLOSE: a read notice that
  // finds it (wine sends them at the end too) calls nothing.
  if (event == FD_READ) return sockets_readable(s, conn, fd, nullptr, false);
  if (event != FD_CLOSE) return 0;
  // A reset may come as a plain FD_CLOSE (wine's), even after the end of
  // the stream was told: a connection that can no longer send has failed.
  if (sockhost_broken(fd)) return sockets_failed(s, conn);
  // FD_CLOSE may come while bytes still wait: read on until the receive
  // gives the end, or the program would never hear it.
  int got = 0;
  int k = sockets_readable(s, conn, fd, &got);
  if (got > 0 && sockets_find(s, s->tcpkind, fd) != NIL)
    if (Winhook* hook = hookof(s)) PostMessageA(reinterpret_cast<HWND>(hook->gethwnd()), static_cast<UINT>(s->tcpmsg),
                                                static_cast<WPARAM>(fd), FD_CLOSE);
  return k;
}

int udpEvent(void* obj, int, uintptr_t wparam, intptr_t lparam) {
  Sockets* s = static_cast<Sockets*>(obj);
  int fd = static_cast<int>(wparam);
  uint32_t udp = sockets_find(s, s->udpkind, fd);
  if (udp == NIL) return 0;
  if (WSAGETSELECTERROR(lparam)) return 1;
  if (WSAGETSELECTEVENT(lparam) != FD_READ) return 0;
  return sockets_datagram(s, udp, fd);
}

}  // namespace

int sockevents_init(Sockets* s) {
  Winhook* hook = hookof(s);
  if (!hook) return -1;
  s->servermsg = hook->msg_newid();
  s->tcpmsg = hook->msg_newid();
  s->udpmsg = hook->msg_newid();
  hook->msg_create(s, s->servermsg, tcpserverEvent);
  hook->msg_create(s, s->tcpmsg, tcpEvent);
  hook->msg_create(s, s->udpmsg, udpEvent);
  return 0;
}

void sockevents_release(Sockets*) {}

// The asynchronous selection also makes the socket non-blocking. A socket
// whose notices could reach nobody is refused, with a word.
int sockevents_prepare(Sockets* s, int fd, int sort) {
  Winhook* hook = hookof(s);
  const char* what = sort == SOCK_SERVER ? "Tcp server" : sort == SOCK_UDP ? "Udp socket" : "Tcp connection";
  HWND h = hook ? reinterpret_cast<HWND>(hook->target("Sockets", what)) : nullptr;
  if (!h) return -1;
  int msg = sort == SOCK_SERVER ? s->servermsg : sort == SOCK_UDP ? s->udpmsg : s->tcpmsg;
  long events = sort == SOCK_SERVER ? SERVER_EVENTS : sort == SOCK_UDP ? UDP_EVENTS : TCP_EVENTS;
  if (WSAAsyncSelect(static_cast<SOCKET>(fd), h, static_cast<u_int>(msg), events) == 0) return 0;
  s->m->term->printf(2, "Sockets : %s %d not watched (error %d)\n", what, fd, WSAGetLastError());
  return -1;
}

int sockevents_watch(Sockets*, int, int) { return 0; }

// Winsock itself notifies FD_WRITE once a send that would have blocked can
// go on.
void sockevents_wantwrite(Sockets*, int) {}

// Winsock tells the end of the stream once: nothing to watch again.
void sockevents_readcallback(Sockets*, int) {}

// Winsock has no more to tell of a failed connection.
void sockevents_failed(Sockets*, int) {}

void sockevents_accepted(Sockets*, int) {}

// Closing the socket ended its notices.
void sockevents_closed(Sockets*, int) {}

