// TCP and UDP sockets: servers, connections and datagram sockets over IPv4,
// never blocking; the program is called back when a connection arrives,
// when data arrives and when a connection can take more. The natives are
// shared; how sockets are watched is the platform's part: descriptors of
// the event loop on Unix (unx_sockevents.cpp), window messages on Windows
// (win32/win_sockevents.cpp).
#ifndef NYD_WIN_SOCK_H
#define NYD_WIN_SOCK_H

#include <cstdint>
#include <unordered_set>
#include <vector>

class Memory;

// The library object: the context of the socket natives.
class Sockets {
 public:
  Memory* m = nullptr;
  int serverkind = 0;  // extroot kinds of TcpServer, Tcp and Udp values
  int tcpkind = 0;
  int udpkind = 0;
  // Windows: the notification window's messages of servers, connections
  // and datagram sockets.
  int servermsg = 0;
  int tcpmsg = 0;
  int udpmsg = 0;

  // Unix: out of descriptors, a server cannot accept and its pending connection
  // would keep it readable at every pass of the loop. The reserve
  // descriptor makes room to take that connection and close it; without
  // one the server is left unwatched (paused) until a socket of this
  // library closes.
  int reserve = -1;
  bool starved = false;     // the shortage has been logged; cleared by the next accept
  std::vector<int> paused;  // descriptors of unwatched servers

  // Connections whose program waits for the write callback (a tcpSend
  // stopped short since it last ran), and those whose failure has been
  // told: a failure is told once, to the write callback only when it is
  // awaited.
  std::unordered_set<int> writers;
  std::unordered_set<int> failed;

  // Takes the three kinds and the reserve and registers the natives; 0 or
  // an error code.
  int init(Memory* mem);
  ~Sockets();

  // A server's accept failed for want of descriptors.
  void starve(int server);
  // A descriptor was freed: paused servers are watched again.
  void resume();
};

// Slots of the socket values; slot 0 of each is the info block, nil once
// the socket is closed.
constexpr int SOCK_INFO = 0;
constexpr int SERVER_ACCEPT = 1;  // TcpServer [info, accept callback]
constexpr int TCP_READ = 1;       // Tcp [info, read callback, write callback]
constexpr int TCP_WRITE = 2;
constexpr int UDP_RECEIVE = 1;  // Udp [info, receive callback]

// Info block words (raw): descriptor, port (host order), IPv4 address
// (network order).
constexpr int INFO_SOCKET = 0;
constexpr int INFO_PORT = 1;
constexpr int INFO_ADDR = 2;
constexpr int INFO_LENGTH = 3;

constexpr int SOCK_RECVMAX = 4096;  // bytes taken by one receive
// Connections one readiness event of a server takes off its queue: a burst
// of clients is accepted at once instead of one at a time behind every
// other event, yet a long burst still leaves the other events their turn.
constexpr int SOCK_ACCEPTBATCH = 32;

int socketsInit(void* arg, Memory* m, void** obj);
void socketsRelease(void* obj);

// The platform's part.
// The three sorts of socket.
constexpr int SOCK_SERVER = 0;
constexpr int SOCK_TCP = 1;
constexpr int SOCK_UDP = 2;
// After the kinds are taken: 0 or an error code.
int sockevents_init(Sockets* s);
void sockevents_release(Sockets* s);
// A new socket, before it is bound or connected: non-blocking from now on,
// its events asked for. 0, or -1 (the caller closes it).
int sockevents_prepare(Sockets* s, int fd, int sort);
// The socket's value has just been rooted: the socket is served from now
// on. 0, or -1 when it cannot be (the caller closes it).
int sockevents_watch(Sockets* s, int fd, int sort);
// tcpSend could not send everything: the write callback is wanted when the
// socket can take more.
void sockevents_wantwrite(Sockets* s, int fd);
// tcpCbRead set a read callback on an open connection.
void sockevents_readcallback(Sockets* s, int fd);
// A connection has failed, before its callbacks hear of it: it is watched
// from now on only for what its read callback may still hear.
void sockevents_failed(Sockets* s, int fd);
// A new connection accepted by a server, before its callback runs.
void sockevents_accepted(Sockets* s, int fd);
// A socket has been closed.
void sockevents_closed(Sockets* s, int fd);

// The events, shared by the platforms' handlers; each answers 1 when a
// language callback ran (or the event was consumed), else 0.
// The value of a socket of that kind, nil when none or closed.
uint32_t sockets_find(Sockets* s, int kind, int fd);
// A connection that the server accepted: given to its accept callback.
int sockets_accepted(Sockets* s, uint32_t server, int fd, int port, uint32_t addr);
// Data, the end of the stream or a failed receive on a connection (told as
// sockets_failed tells it); the receive's result in *got when asked
// (SOCKHOST_WOULDBLOCK included). With tellend false the end of the stream
// calls nothing (another notice tells it).
int sockets_readable(Sockets* s, uint32_t conn, int fd, int* got = nullptr, bool tellend = true);
// The connection can take more (or is established).
int sockets_writable(Sockets* s, uint32_t conn);
// The connection failed (refused, reset, broken). Told once, to every
// callback that can hear it: the read callback hears nil, then the write
// callback runs if the program waits for it (its tcpSend answers nil). One
// that no callback can hear is closed: nothing else could ever tell the
// program, and it would keep the event loop waiting for ever.
int sockets_failed(Sockets* s, uint32_t conn);
// A datagram arrived.
int sockets_datagram(Sockets* s, uint32_t udp, int fd);

// Kill functions of the three values (also what the close natives call).
int _tcpserverKill(void* sockets, uint32_t value, int flag);
int _tcpKill(void* sockets, uint32_t value, int flag);
int _udpKill(void* sockets, uint32_t value, int flag);

// The descriptor, port and address of a value (0 once closed).
int _tcpGetSocket(uint32_t value);
int _tcpGetPort(uint32_t value);
uint32_t _tcpGetIp(uint32_t value);
inline int _tcpserverGetSocket(uint32_t value) { return _tcpGetSocket(value); }
inline int _udpGetSocket(uint32_t value) { return _tcpGetSocket(value); }

#endif
