"""Peer of tcp_reply_after_end.nyd: listens on the port, sends a request and
shuts its write side, then takes the VM's reply up to the end of the stream:
4,112,384 bytes whose byte i is i % 251, every byte checked."""
import socket
import sys

from one_client import accept_one, pattern

SIZE = 64256 * 64


def main():
    conn = accept_one(int(sys.argv[1]))
    conn.sendall(b"request")
    conn.shutdown(socket.SHUT_WR)
    expected = pattern(SIZE)
    got = 0
    while True:
        data = conn.recv(1 << 20)
        if not data:
            break
        if data != expected[got % 251:got % 251 + len(data)]:
            sys.exit("wrong bytes after %d" % got)
        got += len(data)
    if got != SIZE:
        sys.exit("%d bytes, expected %d" % (got, SIZE))
    conn.close()


main()
