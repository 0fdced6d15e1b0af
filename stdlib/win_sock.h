// TCP and UDP sockets on the event loop: servers, connections and datagram
// sockets over IPv4, never blocking; the program is called back when a
// connection arrives, when data arrives and when a connection can take more.
#ifndef NYD_WIN_SOCK_H
#define NYD_WIN_SOCK_H

#include <cstdint>
#include <vector>

class Memory;

// The library object: the context of the socket natives.
class Sockets {
 public:
  Memory* m = nullptr;
  int serverkind = 0;  // extroot kinds of TcpServer, Tcp and Udp values
  int tcpkind = 0;
  int udpkind = 0;

  // Out of descriptors, a server cannot accept and its pending connection
  // would keep it readable at every pass of the loop. The reserve
  // descriptor makes room to take that connection and close it; without
  // one the server is left unwatched (paused) until a socket of this
  // library closes.
  int reserve = -1;
  bool starved = false;     // the shortage has been logged; cleared by the next accept
  std::vector<int> paused;  // descriptors of unwatched servers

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
constexpr int SOCK_BACKLOG = 3;

int socketsInit(void* arg, Memory* m, void** obj);
void socketsRelease(void* obj);

// Event-loop callbacks: (descriptor, the Sockets, 1 readable or 2 writable);
// 1 when a language callback ran.
int tcpserverEvent(int fd, void* sockets, int event);
int tcpEvent(int fd, void* sockets, int event);
int udpEvent(int fd, void* sockets, int event);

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
