"""Walks the pages of Ogg files on its own, to check what a save wrote. One JSON object per file:
{"file", "pages": [[serial, sequence, flags, granule, checksum ok], ...], "headerPages": pages up to
the one ending the last header packet of the first stream, "comment": the second packet in hex,
"audio": [sha256 of each packet of the
first stream after its header packets], "others": sha256 of the pages of other streams, in order}.
"""
import hashlib
import json
import struct
import sys


def crc(data):
    value = 0
    for byte in data:
        value ^= byte << 24
        for _ in range(8):
            value = ((value << 1) ^ 0x04C11DB7) if value & 0x80000000 else value << 1
            value &= 0xFFFFFFFF
    return value


def walk(path):
    data = open(path, "rb").read()
    pages, packets, others = [], [], []
    pending, serial, header_count, header_pages = b"", None, None, None
    pos = 0
    while pos + 27 <= len(data) and data[pos:pos + 4] == b"OggS":
        flags, granule, page_serial, sequence, checksum, count = struct.unpack_from("<BqIIIB", data, pos + 5)
        lacing = data[pos + 27:pos + 27 + count]
        size = 27 + count + sum(lacing)
        page = data[pos:pos + size]
        ok = crc(page[:22] + b"\0\0\0\0" + page[26:]) == checksum
        pages.append([page_serial, sequence, flags, granule, ok])
        serial = page_serial if serial is None else serial
        if page_serial != serial:
            others.append(hashlib.sha256(page).hexdigest())
        else:
            at = 27 + count
            for length in lacing:
                pending += page[at:at + length]
                at += length
                if length < 255:
                    packets.append(pending)
                    pending = b""
                    if header_count is None:
                        header_count = 2 if packets[0].startswith(b"OpusHead") else 3
                    if len(packets) == header_count:
                        header_pages = len(pages)
        pos += size
    return {"file": path, "pages": pages, "headerPages": header_pages, "trailing": len(data) - pos,
            "comment": packets[1].hex() if len(packets) > 1 else None,
            "audio": [hashlib.sha256(p).hexdigest() for p in packets[header_count or 0:]], "others": others}


for argument in sys.argv[1:]:
    print(json.dumps(walk(argument)))
