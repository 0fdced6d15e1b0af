"""What the socket benchmarks share: the client of a language test's peer,
a free loopback port, and the two servers compared (a Nydel program of
tests/lang run as boot.nyd, a Python asyncio server given as source)."""
import importlib.util
import os
import shutil
import socket
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
LANG = os.path.join(HERE, "..", "tests", "lang")


def load_peer(name):
    """The module tests/lang/peers/NAME.py."""
    spec = importlib.util.spec_from_file_location(name, os.path.join(LANG, "peers", name + ".py"))
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def start_nydel(exe, program, args):
    """The language test PROGRAM as boot.nyd of a fresh root, run with ARGS;
    (process, root), the root to be removed afterwards."""
    root = tempfile.mkdtemp(prefix="nydbench-")
    shutil.copy(os.path.join(LANG, program), os.path.join(root, "boot.nyd"))
    env = dict(os.environ, NYD_HOME=root)
    p = subprocess.Popen([exe] + [str(a) for a in args], cwd=root, env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return p, root


def start_asyncio(source, port):
    """The asyncio server SOURCE, which takes its port as argument; (process, None)."""
    return subprocess.Popen([sys.executable, "-c", source, str(port)]), None
