"""How the test scripts of tests/lang start the VM under test: a Unix build
as it is, nydwin.exe under wine (scripts/wine-run.sh PREFIX).

Their command lines are `SCRIPT [--wine PREFIX] EXE ...` (parse_args).
nydwin's root is the folder of its executable, so that it is linked into
the folder meant to be the root (vm_command); a Unix build takes its root
from NYD_HOME, which the caller sets either way. Under wine the caller's
environment also gets WINE_ENV: NYD_CONSOLE=1 copies nydwin's terminal to
the standard handles, NYD_HIGHADDR=1 puts its heap above 4 GiB.
"""
import os

WINE_RUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "wine-run.sh")
WINE_ENV = {"NYD_CONSOLE": "1", "NYD_HIGHADDR": "1"}


def parse_args(argv):
    """The wine prefix (absolute; None for a Unix build), the executable
    (absolute) and the arguments after it."""
    prefix = None
    if argv and argv[0] == "--wine":
        prefix, argv = os.path.abspath(argv[1]), argv[2:]
    return prefix, os.path.abspath(argv[0]), argv[1:]


def vm_command(exe, prefix, root):
    """The command that runs exe with root as its root folder (under wine
    exe is linked into root)."""
    if not prefix:
        return [exe]
    winexe = os.path.join(root, os.path.basename(exe))
    os.link(exe, winexe)
    return [WINE_RUN, prefix, winexe]
