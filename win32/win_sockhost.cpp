// The host calls of the sockets library over Winsock 1.1. Sockets are made
// non-blocking by the library's asynchronous selection (win_sockevents.cpp),
// and never inherited by child processes, which would keep their ports
// open. Socket handles are small numbers: they fit the info block's word.
#include <winsock.h>

#include <cstring>

#include "sock_host.h"

namespace {

// Servers take their address exclusively: with the reuse flag alone a
// second server could take a port that one already listens on.
constexpr int EXCLUSIVEADDRUSE = ~SO_REUSEADDR;

SOCKET sock(int fd) { return static_cast<SOCKET>(fd); }

int newsocket(int type) {
  SOCKET s = socket(AF_INET, type, 0);
  if (s == INVALID_SOCKET) return -1;
  SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  return static_cast<int>(s);
}

sockaddr_in sockaddrof(uint32_t addr, int port) {
  sockaddr_in sa;
  memset(&sa, 0, sizeof sa);
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<u_short>(port));
  sa.sin_addr.s_addr = addr;
  return sa;
}

int setflag(int fd, int option) {
  BOOL on = TRUE;
  return setsockopt(sock(fd), SOL_SOCKET, option, reinterpret_cast<const char*>(&on), sizeof on) == 0 ? 0 : -1;
}

}  // namespace

int sockhost_startup() {
  WSADATA data;
  return WSAStartup(MAKEWORD(1, 1), &data) == 0 ? 0 : -1;
}

void sockhost_cleanup() { WSACleanup(); }

int sockhost_tcp() { return newsocket(SOCK_STREAM); }
int sockhost_udp() { return newsocket(SOCK_DGRAM); }

int sockhost_nonblock(int fd) {
  u_long on = 1;
  return ioctlsocket(sock(fd), FIONBIO, &on) == 0 ? 0 : -1;
}

int sockhost_reuseaddr(int fd) { return setflag(fd, SO_REUSEADDR); }
int sockhost_broadcast(int fd) { return setflag(fd, SO_BROADCAST); }
int sockhost_serveraddr(int fd) { return setflag(fd, EXCLUSIVEADDRUSE); }

int sockhost_bind(int fd, uint32_t addr, int port) {
  sockaddr_in sa = sockaddrof(addr, port);
  return bind(sock(fd), reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 ? 0 : -1;
}

// winsock.h's SOMAXCONN is Winsock 1.1's 5; this value asks the system for
// its largest queue.
constexpr int LISTENMAX = 0x7fffffff;

int sockhost_listen(int fd) { return listen(sock(fd), LISTENMAX) == 0 ? 0 : -1; }

int sockhost_connect(int fd, uint32_t addr, int port) {
  sockaddr_in sa = sockaddrof(addr, port);
  if (connect(sock(fd), reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return 0;
  return WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
}

int sockhost_accept(int fd, uint32_t* addr, int* port) {
  sockaddr_in sa;
  int len = sizeof sa;
  SOCKET s = accept(sock(fd), reinterpret_cast<sockaddr*>(&sa), &len);
  if (s == INVALID_SOCKET) return -1;
  SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  *addr = sa.sin_addr.s_addr;
  *port = ntohs(sa.sin_port);
  return static_cast<int>(s);
}

int sockhost_sndbuf(int fd, int* size) {
  int len = sizeof *size;
  *size = 0;
  return getsockopt(sock(fd), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<char*>(size), &len);
}

int sockhost_error(int fd) {
  int err = 0;
  int len = sizeof err;
  if (getsockopt(sock(fd), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0) return -1;
  return err;
}

bool sockhost_broken(int fd) {
  char none = 0;
  if (send(sock(fd), &none, 0, 0) != SOCKET_ERROR) return false;
  return WSAGetLastError() != WSAEWOULDBLOCK;
}

int sockhost_recv(int fd, char* buf, int n) {
  int k = recv(sock(fd), buf, n, 0);
  if (k >= 0) return k;
  return WSAGetLastError() == WSAEWOULDBLOCK ? SOCKHOST_WOULDBLOCK : -1;
}

// Winsock notifies FD_WRITE again only after a send that would have
// blocked, not after one that took part of the bytes: sending goes on until
// everything is taken or the socket would block, so that the write
// callback always comes back for the rest.
int sockhost_send(int fd, const char* bytes, int n) {
  int sent = 0;
  while (sent < n) {
    int k = send(sock(fd), bytes + sent, n - sent, 0);
    if (k > 0) {
      sent += k;
      continue;
    }
    if (k == 0) break;
    if (WSAGetLastError() != WSAEWOULDBLOCK) return sent ? sent : -1;
    return sent ? sent : SOCKHOST_WOULDBLOCK;
  }
  return sent;
}

int sockhost_recvfrom(int fd, char* buf, int n, uint32_t* addr, int* port) {
  sockaddr_in sa;
  int len = sizeof sa;
  memset(&sa, 0, sizeof sa);
  int k = recvfrom(sock(fd), buf, n, 0, reinterpret_cast<sockaddr*>(&sa), &len);
  *addr = sa.sin_addr.s_addr;
  *port = ntohs(sa.sin_port);
  if (k >= 0) return k;
  int err = WSAGetLastError();
  // A datagram longer than the buffer arrives cut, as on Unix.
  if (err == WSAEMSGSIZE) return n;
  return err == WSAEWOULDBLOCK ? SOCKHOST_WOULDBLOCK : -1;
}

int sockhost_sendto(int fd, const char* bytes, int n, uint32_t addr, int port) {
  sockaddr_in sa = sockaddrof(addr, port);
  int k = sendto(sock(fd), bytes, n, 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  return k < 0 ? -1 : k;
}

void sockhost_close(int fd) { closesocket(sock(fd)); }

void sockhost_drain(int fd) {
  char buf[4096];
  for (int i = 0; i < SOCKHOST_DRAINMAX; i++)
    if (recv(sock(fd), buf, sizeof buf, 0) <= 0) return;
}

uint32_t sockhost_inetaddr(const char* text) { return inet_addr(text); }

void sockhost_ntoa(uint32_t addr, char* out) {
  in_addr a;
  a.s_addr = addr;
  strncpy(out, inet_ntoa(a), 15);
  out[15] = 0;
}

int sockhost_hostname(char* buf, int n) {
  if (gethostname(buf, n) != 0) return -1;
  buf[n - 1] = 0;
  return 0;
}

int sockhost_hostbyname(const char* name, uint32_t* addrs, int max) {
  hostent* h = gethostbyname(name);
  if (!h || h->h_addrtype != AF_INET) return -1;
  int n = 0;
  for (char** p = h->h_addr_list; *p && n < max; p++) memcpy(&addrs[n++], *p, 4);
  return n;
}
