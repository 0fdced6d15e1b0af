/*
 * Wraps the POSIX IPv4 socket calls for the shared socket natives. Each result becomes 0 or -1, a
 * count, SOCKHOST_NOFD when descriptors run out, or SOCKHOST_WOULDBLOCK when a send cannot proceed
 * now. Addresses travel in network byte order and ports in host order. A spare descriptor from
 * sockhost_reserve lets sockhost_shed accept and drop a pending connection when no descriptor is
 * left.
 */
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "sock_host.h"

#ifndef MSG_NOSIGNAL
// Where the flag is missing, sends pass 0 and the call does not suppress SIGPIPE.
#define MSG_NOSIGNAL 0
#endif

static struct sockaddr_in sockaddrof(uint32_t addr, int port) {
  struct sockaddr_in sa;
  memset(&sa, 0, sizeof sa);
  sa.sin_family = AF_INET;
  // The address is stored as given, already in network order; only the port is swapped, so port 80
  // becomes the bytes 0x00 0x50.
  sa.sin_port = htons(static_cast<uint16_t>(port));
  sa.sin_addr.s_addr = addr;
  return sa;
}

int sockhost_startup() { return 0; }
void sockhost_cleanup() {}

static int newsocket(int type) {
  int s = socket(AF_INET, type, 0);
  // Only descriptor exhaustion becomes SOCKHOST_NOFD, so the caller can free some and retry; any
  // other failure stays negative.
  return s < 0 && (errno == EMFILE || errno == ENFILE) ? SOCKHOST_NOFD : s;
}

int sockhost_tcp() { return newsocket(SOCK_STREAM); }
int sockhost_udp() { return newsocket(SOCK_DGRAM); }

int sockhost_nonblock(int fd) {
  int on = 1;
  return ioctl(fd, FIONBIO, &on) == 0 ? 0 : -1;
}

static int setflag(int fd, int option) {
  int on = 1;
  return setsockopt(fd, SOL_SOCKET, option, &on, sizeof on) == 0 ? 0 : -1;
}

int sockhost_reuseaddr(int fd) { return setflag(fd, SO_REUSEADDR); }
int sockhost_broadcast(int fd) { return setflag(fd, SO_BROADCAST); }
// Here a second server on a port in use fails at its bind all the same.
int sockhost_serveraddr(int fd) { return setflag(fd, SO_REUSEADDR); }

int sockhost_bind(int fd, uint32_t addr, int port) {
  struct sockaddr_in sa = sockaddrof(addr, port);
  return bind(fd, reinterpret_cast<struct sockaddr*>(&sa), sizeof sa) == 0 ? 0 : -1;
}

int sockhost_listen(int fd) { return listen(fd, SOMAXCONN) == 0 ? 0 : -1; }

int sockhost_connect(int fd, uint32_t addr, int port) {
  struct sockaddr_in sa = sockaddrof(addr, port);
  if (connect(fd, reinterpret_cast<struct sockaddr*>(&sa), sizeof sa) == 0) return 0;
  // On a non-blocking socket a connect still under way counts as success; its outcome shows later,
  // for example through sockhost_error.
  return errno == EINPROGRESS || errno == EAGAIN ? 0 : -1;
}

int sockhost_accept(int fd, uint32_t* addr, int* port) {
  struct sockaddr_in sa;
  socklen_t len = sizeof sa;
  int s = accept(fd, reinterpret_cast<struct sockaddr*>(&sa), &len);
  // A lack of buffers or memory is also reported as exhaustion; the peer address is written only
  // on success.
  if (s < 0) return errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM ? SOCKHOST_NOFD : -1;
  *addr = sa.sin_addr.s_addr;
  *port = ntohs(sa.sin_port);
  return s;
}

int sockhost_reserve() { return open("/dev/null", O_RDONLY | O_CLOEXEC); }

// Closing the reserve frees one descriptor, so the pending connection can be taken off the queue
// and closed at once; the reserve is then reopened and is -1 if that fails.
int sockhost_shed(int server, int* reserve) {
  if (*reserve < 0) return -1;
  close(*reserve);
  int s = accept(server, nullptr, nullptr);
  if (s >= 0) close(s);
  *reserve = sockhost_reserve();
  return s >= 0 ? 0 : -1;
}

int sockhost_sndbuf(int fd, int* size) {
  socklen_t len = sizeof *size;
  *size = 0;
  return getsockopt(fd, SOL_SOCKET, SO_SNDBUF, size, &len);
}

int sockhost_error(int fd) {
  int err = 0;
  socklen_t len = sizeof err;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno ? errno : -1;
  return err;
}

int sockhost_recv(int fd, char* buf, int n) {
  ssize_t k = recv(fd, buf, static_cast<size_t>(n), 0);
  return k < 0 ? -1 : static_cast<int>(k);
}

int sockhost_send(int fd, const char* bytes, int n) {
  // A peer gone away must not raise SIGPIPE in hosts that keep it.
  ssize_t k = send(fd, bytes, static_cast<size_t>(n), MSG_NOSIGNAL);
  if (k >= 0) return static_cast<int>(k);
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINPROGRESS ? SOCKHOST_WOULDBLOCK : -1;
}

int sockhost_recvfrom(int fd, char* buf, int n, uint32_t* addr, int* port) {
  struct sockaddr_in sa;
  socklen_t len = sizeof sa;
  memset(&sa, 0, sizeof sa);
  ssize_t k = recvfrom(fd, buf, static_cast<size_t>(n), 0, reinterpret_cast<struct sockaddr*>(&sa), &len);
  *addr = sa.sin_addr.s_addr;
  *port = ntohs(sa.sin_port);
  return k < 0 ? -1 : static_cast<int>(k);
}

int sockhost_sendto(int fd, const char* bytes, int n, uint32_t addr, int port) {
  struct sockaddr_in sa = sockaddrof(addr, port);
  ssize_t k =
      sendto(fd, bytes, static_cast<size_t>(n), MSG_NOSIGNAL, reinterpret_cast<struct sockaddr*>(&sa), sizeof sa);
  return k < 0 ? -1 : static_cast<int>(k);
}

void sockhost_close(int fd) { close(fd); }

void sockhost_drain(int fd) {
  char buf[4096];
  for (int i = 0; i < SOCKHOST_DRAINMAX; i++)
    if (recv(fd, buf, sizeof buf, MSG_DONTWAIT) <= 0) return;
}

uint32_t sockhost_inetaddr(const char* text) { return inet_addr(text); }

void sockhost_ntoa(uint32_t addr, char* out) {
  struct in_addr a;
  a.s_addr = addr;
  // inet_ntoa returns a shared buffer; a dotted address has at most 15 characters, so out must
  // hold 16.
  strncpy(out, inet_ntoa(a), 15);
  out[15] = 0;
}

int sockhost_hostname(char* buf, int n) {
  if (gethostname(buf, static_cast<size_t>(n)) != 0) return -1;
  // The name may be cut without a terminator, so the last byte is forced to zero.
  buf[n - 1] = 0;
  return 0;
}

int sockhost_hostbyname(const char* name, uint32_t* addrs, int max) {
  struct hostent* h = gethostbyname(name);
  if (!h || h->h_addrtype != AF_INET) return -1;
  int n = 0;
  // Each entry is copied as four bytes in network order; fewer than the list holds are returned
  // once max is reached.
  for (char** p = h->h_addr_list; *p && n < max; p++) memcpy(&addrs[n++], *p, 4);
  return n;
}
