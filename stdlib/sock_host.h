// The host calls of the sockets library: IPv4 TCP and UDP sockets, always
// non-blocking once made. The Windows build replaces unx_sockhost.cpp with
// win32/win_sockhost.cpp. Addresses are IPv4 words in network byte order, ports
// in host order.
#ifndef NYD_SOCK_HOST_H
#define NYD_SOCK_HOST_H

#include <cstdint>

// The socket layer, started once by the library's init (0, or -1 when it
// cannot be) and cleaned up once by its release.
int sockhost_startup();
void sockhost_cleanup();

// A new socket, or -1; SOCKHOST_NOFD (below) when the process or the
// system has no descriptor left for it.
int sockhost_tcp();
int sockhost_udp();

// 0 or -1.
int sockhost_nonblock(int fd);
int sockhost_reuseaddr(int fd);
// A server's address option, before its bind: the address may be taken
// again while old connections linger, but never while another server
// listens on it.
int sockhost_serveraddr(int fd);
int sockhost_broadcast(int fd);
int sockhost_bind(int fd, uint32_t addr, int port);
// Listens with the system's largest queue of pending connections, so that
// a burst of clients waits in it rather than in their own retries.
int sockhost_listen(int fd);

// 0 when connected or on the way, -1 when the connection failed at once.
int sockhost_connect(int fd, uint32_t addr, int port);

// The accepted socket and its peer, or -1; SOCKHOST_NOFD when the process
// or the system has no descriptor (or buffer) left for it: the connection
// then stays queued, and the server stays readable.
constexpr int SOCKHOST_NOFD = -3;
int sockhost_accept(int fd, uint32_t* addr, int* port);

// A descriptor held in reserve for sockhost_shed, or -1.
int sockhost_reserve();
// Takes the oldest pending connection of a server that could not accept it
// for want of descriptors, and closes it: the reserve (*reserve, -1 when
// none) is given up for that time and taken again. 0 when a connection was
// taken off the queue, else -1.
int sockhost_shed(int server, int* reserve);

// getsockopt's result, and the send buffer's size in *size.
int sockhost_sndbuf(int fd, int* size);

// The socket's pending error (0 when none), which reading clears.
int sockhost_error(int fd);
// Whether a connection can no longer send (reset, refused or broken) even
// with no error pending: a send of no bytes fails. Sends nothing. Windows
// only, whose close notice may tell a reset as a plain close.
bool sockhost_broken(int fd);

// Bytes received (0 at the end of the stream), SOCKHOST_WOULDBLOCK where
// the platform tells that nothing is there yet, or -1.
constexpr int SOCKHOST_WOULDBLOCK = -2;
int sockhost_recv(int fd, char* buf, int n);
// Bytes sent, SOCKHOST_WOULDBLOCK when the socket can take nothing now, or
// -1 on failure.
int sockhost_send(int fd, const char* bytes, int n);

// One datagram (cut to n bytes) and its sender, SOCKHOST_WOULDBLOCK where
// the platform tells that none is there, or -1.
int sockhost_recvfrom(int fd, char* buf, int n, uint32_t* addr, int* port);
// Bytes sent, or -1.
int sockhost_sendto(int fd, const char* bytes, int n, uint32_t addr, int port);

void sockhost_close(int fd);
// Reads and drops the bytes a connection has received and nobody read, up
// to SOCKHOST_DRAINMAX receives of 4096 bytes: closed with them unread, it
// would be reset, and the bytes it still had to send lost.
constexpr int SOCKHOST_DRAINMAX = 64;
void sockhost_drain(int fd);

// The dotted-address parser (255.255.255.255 for text that is no address)
// and printer (out holds 16 bytes).
uint32_t sockhost_inetaddr(const char* text);
void sockhost_ntoa(uint32_t addr, char* out);

// The host's name into buf (n bytes), 0 or -1.
int sockhost_hostname(char* buf, int n);
// Up to max IPv4 addresses of a host name; their count, or -1 when the
// resolver does not know the name.
int sockhost_hostbyname(const char* name, uint32_t* addrs, int max);

#endif
