"""Peer of tcp_bigsend.nyd: listens on the port, takes 16,835,072 bytes
whose byte i is i % 251 from the VM, checks every byte, answers "ok" and waits for the
VM to close the connection."""
import sys

from one_client import accept_one, pattern

SIZE = 64256 * 262


def main():
    conn = accept_one(int(sys.argv[1]))
    expected = pattern(SIZE)
    got = 0
    while got < SIZE:
        data = conn.recv(1 << 20)
        if not data:
            sys.exit("connection closed after %d bytes" % got)
        if data != expected[got % 251:got % 251 + len(data)]:
            sys.exit("wrong bytes after %d" % got)
        got += len(data)
    if got != SIZE:
        sys.exit("%d bytes, expected %d" % (got, SIZE))
    conn.sendall(b"ok")
    if conn.recv(1):
        sys.exit("bytes after the end")
    conn.close()


main()
