#!/usr/bin/env python3
"""Chained Ogg streams of awkward shapes, made from whole Ogg Vorbis links
(such as tests/ogg_links.sh makes with sox and oggenc) by rewriting their
pages: serial numbers, flags, checksums. The tests, the Ogg fuzzer's seeds
and bench/ogg_chains.sh take their streams from here.

Usage: oggshapes.py LINKDIR OUTDIR N [NAME...]
  LINKDIR holds link1.ogg (4000 frames), link3.ogg (8000 frames, all its
  audio in its last page) and tiny.ogg (a link of a few frames), all of
  one format; the shapes (all, or those named; see shapes()) are written
  into OUTDIR as NAME.ogg. N is the number of links or streams of the
  large shapes (many-tiny, many-starts).
"""
import os
import struct
import sys

# ---- pages ----

def _table():
    t = []
    for i in range(256):
        r = i << 24
        for _ in range(8):
            r = ((r << 1) ^ 0x04C11DB7) if r & 0x80000000 else r << 1
        t.append(r & 0xFFFFFFFF)
    return t

_T = _table()


def crc(data, c=0):
    """Ogg's page checksum (polynomial 0x04c11db7, no reflection)."""
    for x in data:
        c = ((c << 8) & 0xFFFFFFFF) ^ _T[(c >> 24) ^ x]
    return c


def checksum(p):
    """Sets the checksum of page p (a bytearray) and returns it."""
    p[22:26] = b"\0\0\0\0"
    p[22:26] = struct.pack("<I", crc(p))
    return p


# The checksum is linear in the bytes: changing the serial number (bytes
# 14 to 17) of a page of length L changes it by the checksum of those
# four bytes' difference followed by L - 18 zero bytes, a linear map of
# the difference's 32 bits kept per length. Pages are renumbered by the
# hundred thousand for the benchmarks.
_shift = {}


def _zeros(c, n):
    for _ in range(n):
        c = ((c << 8) & 0xFFFFFFFF) ^ _T[c >> 24]
    return c


def with_serial(p, serial):
    """A copy of page p (whose checksum is right) with another serial."""
    old = struct.unpack_from("<I", p, 14)[0]
    diff = struct.pack("<I", (old ^ serial) & 0xFFFFFFFF)
    n = len(p) - 18
    basis = _shift.get(n)
    if basis is None:
        basis = _shift[n] = [_zeros(1 << b, n) for b in range(32)]
    d = crc(b"\0" * 14 + diff)
    delta = 0
    for b in range(32):
        if d >> b & 1:
            delta ^= basis[b]
    q = bytearray(p)
    q[14:18] = struct.pack("<I", serial & 0xFFFFFFFF)
    q[22:26] = struct.pack("<I", struct.unpack_from("<I", p, 22)[0] ^ delta)
    return q


def pages(s):
    """The pages of a stream that holds nothing else, as bytearrays."""
    out, at = [], 0
    while at + 27 <= len(s) and s[at:at + 4] == b"OggS":
        n = s[at + 26]
        end = at + 27 + n + sum(s[at + 27:at + 27 + n])
        out.append(bytearray(s[at:end]))
        at = end
    return out


def page(serial, seq, body, flags=0, granule=0):
    """A page holding one packet."""
    lacing = [255] * (len(body) // 255) + [len(body) % 255]
    p = bytearray(b"OggS" + bytes([0, flags]) + struct.pack("<qIII", granule, serial, seq, 0) +
                  bytes([len(lacing)]) + bytes(lacing) + body)
    return checksum(p)


def flagged(p, flags):
    q = bytearray(p)
    q[5] |= flags
    return checksum(q)


def join(pp):
    return b"".join(bytes(p) for p in pp)


def relinked(link, serial):
    """A link's pages under another serial number."""
    return join(with_serial(p, serial) for p in pages(link))


BOS, EOS = 2, 4

# ---- shapes ----

def other(serial):
    """The first and last page of a stream that is not Vorbis."""
    return page(serial, 0, b"not vorbis", BOS), page(serial, 1, b"its end", EOS)


def grouped(link, serial, otherserial, otherfirst):
    """A link grouped with another stream, whose start page comes before
    or after the Vorbis one."""
    pp = [with_serial(p, serial) for p in pages(link)]
    begins, ends = other(otherserial)
    head = [begins, pp[0]] if otherfirst else [pp[0], begins]
    return join(head + pp[1:] + [ends])


def headers_only(link, serial):
    """A link's header pages alone, the second carrying the end of the
    stream: no audio page."""
    pp = [with_serial(p, serial) for p in pages(link)[:2]]
    return join([pp[0], flagged(pp[1], EOS)])


def bad_audio(link, serial):
    """A link whose audio pages (link3's: one) have a wrong checksum."""
    pp = [with_serial(p, serial) for p in pages(link)]
    for p in pp[2:]:
        p[-1] ^= 1
    return join(pp)


def many_starts(link, serial, n):
    """A link whose Vorbis start page is followed by the start pages of n
    other streams, one 8-byte packet each."""
    pp = [with_serial(p, serial) for p in pages(link)]
    template = page(0, 0, b"8 bytes!", BOS)
    return join([pp[0]] + [with_serial(template, 1000000 + i) for i in range(n)] + pp[1:])


def many_links(link, n, first=1000):
    """n copies of a link, each with a serial of its own."""
    pp = pages(link)
    return b"".join(join(with_serial(p, first + i) for p in pp) for i in range(n))


def shapes(link1, link3, tiny, n):
    """name -> a function making the shape's bytes. link1, link3: whole
    links of one format (4000 and 8000 frames); tiny: a small link of the
    same rate and channels."""
    a = lambda: relinked(link1, 101)
    c = lambda: relinked(link3, 103)
    return {
        # a link that cannot be decoded between two whole ones
        "headers-only-between": lambda: a() + headers_only(link3, 102) + c(),
        "bad-audio-between": lambda: a() + bad_audio(link3, 102) + c(),
        "headers-only-last": lambda: a() + headers_only(link3, 102),
        "headers-only-first": lambda: headers_only(link3, 102) + c(),
        # two grouped links
        "grouped-other-first": lambda: grouped(link1, 201, 202, True) + grouped(link1, 203, 204, True),
        "grouped-other-second": lambda: grouped(link1, 201, 202, False) + grouped(link1, 203, 204, False),
        "grouped-then-plain": lambda: grouped(link1, 201, 202, True) + c(),
        # a link beginning many streams, first or after a whole link
        "many-starts": lambda: many_starts(link1, 301, n),
        "many-starts-second": lambda: a() + many_starts(link1, 301, n),
        "few-starts-second": lambda: a() + many_starts(link1, 301, 3),
        # many small links
        "many-tiny": lambda: many_links(tiny, n),
    }


def write(linkdir, out, n, names=None):
    """Writes the shapes (those named, or all) into out as NAME.ogg."""
    read = lambda name: open(os.path.join(linkdir, name), "rb").read()
    os.makedirs(out, exist_ok=True)
    for name, make in shapes(read("link1.ogg"), read("link3.ogg"), read("tiny.ogg"), n).items():
        if names and name not in names:
            continue
        with open(os.path.join(out, name + ".ogg"), "wb") as f:
            f.write(make())


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    write(sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:])


if __name__ == "__main__":
    main()
