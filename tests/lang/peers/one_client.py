"""Shared by the peers that serve one connection of the VM and check a
stream of patterned bytes."""
import socket


def accept_one(port):
    """Listens on the loopback port, says "ready" and answers the first
    connection, with a time limit on its calls."""
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", port))
    srv.listen(1)
    srv.settimeout(60)
    print("ready", flush=True)
    conn, _ = srv.accept()
    conn.settimeout(60)
    return conn


def pattern(size):
    """At least size bytes whose byte i is i % 251, and 251 more: the bytes
    from offset got are pattern[got % 251:]."""
    return bytes(i % 251 for i in range(251)) * (size // 251 + 2)
