#!/usr/bin/env python3
# Damages one thing in an Ogg file and mends the page's checksum, so that the Ogg layer
# takes the page and the damage reaches the decoder:
#   ogg_damage.py setup IN OUT     flips bytes inside the Vorbis setup header's codebooks
#   ogg_damage.py codebooks IN OUT flips one byte further into them: the header still reads
#   ogg_damage.py granule IN OUT   gives the last page the granule position -5
#   ogg_damage.py page IN OUT      flips a byte inside the third page, checksum left as it is
import struct
import sys


def crc(data):
    c = 0
    for byte in data:
        c ^= byte << 24
        for _ in range(8):
            c = ((c << 1) ^ 0x04C11DB7) if c & 0x80000000 else c << 1
        c &= 0xFFFFFFFF
    return c


def pages(d):
    at, out = 0, []
    while at < len(d):
        assert d[at:at + 4] == b"OggS", at
        n = d[at + 26]
        length = 27 + n + sum(d[at + 27:at + 27 + n])
        out.append((at, length))
        at += length
    return out


def mend(d, at, length):
    d[at + 22:at + 26] = b"\0\0\0\0"
    d[at + 22:at + 26] = struct.pack("<I", crc(bytes(d[at:at + length])))


what, src, dst = sys.argv[1:4]
d = bytearray(open(src, "rb").read())
if what == "setup":
    setup = d.find(b"\x05vorbis")
    at, length = [p for p in pages(d) if p[0] <= setup < p[0] + p[1]][0]
    for k in range(setup + 47, setup + 87):
        d[k] ^= 0x5A
    mend(d, at, length)
elif what == "codebooks":
    setup = d.find(b"\x05vorbis")
    at, length = [p for p in pages(d) if p[0] <= setup < p[0] + p[1]][0]
    d[setup + 116] ^= 0x5A
    mend(d, at, length)
elif what == "page":
    at, length = pages(d)[2]
    d[at + length // 2] ^= 0xFF
else:
    at, length = pages(d)[-1]
    d[at + 6:at + 14] = struct.pack("<q", -5)
    mend(d, at, length)
open(dst, "wb").write(d)
