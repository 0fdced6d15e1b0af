"""Peer of tcp_reply_after_end.nyd and tcp_reset_after_end.nyd: listens on
the port, sends a request and shuts its write side, then takes the VM's
reply: 4,112,384 bytes whose byte i is i % 251 up to the end of the stream,
every byte checked; with "reset", the first 65536 of them, after which it
resets the connection."""
import socket
import struct
import sys

from one_client import accept_one, pattern

SIZE = 64256 * 64


def main():
    conn = accept_one(int(sys.argv[1]))
    reset = sys.argv[2:] == ["reset"]
    conn.sendall(b"request")
    conn.shutdown(socket.SHUT_WR)
    expected = pattern(SIZE)
    got = 0
    while not reset or got < 65536:
        data = conn.recv(65536 - got if reset else 1 << 20)
        if not data:
            break
        if data != expected[got % 251:got % 251 + len(data)]:
            sys.exit("wrong bytes after %d" % got)
        got += len(data)
    if reset:
        conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    elif got != SIZE:
        sys.exit("%d bytes, expected %d" % (got, SIZE))
    conn.close()


main()
