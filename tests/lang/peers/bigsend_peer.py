"""Peer of tcp_bigsend.nyd: listens on the port, takes 16,835,072 bytes
whose byte i is i % 251 from the VM, checks every byte, answers "ok" and waits for the
VM to close the connection."""
import socket
import sys

SIZE = 64256 * 262


def main():
    port = int(sys.argv[1])
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", port))
    srv.listen(1)
    srv.settimeout(60)
    print("ready", flush=True)
    conn, _ = srv.accept()
    conn.settimeout(60)
    pattern = bytes(i % 251 for i in range(251)) * (SIZE // 251 + 2)
    got = 0
    while got < SIZE:
        data = conn.recv(1 << 20)
        if not data:
            sys.exit("connection closed after %d bytes" % got)
        if data != pattern[got % 251:got % 251 + len(data)]:
            sys.exit("wrong bytes after %d" % got)
        got += len(data)
    if got != SIZE:
        sys.exit("%d bytes, expected %d" % (got, SIZE))
    conn.sendall(b"ok")
    if conn.recv(1):
        sys.exit("bytes after the end")
    conn.close()


main()
