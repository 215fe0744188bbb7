#!/usr/bin/python3
"""Reads RIFF/WAVE files on its own, as an oracle independent of Orlenta's reader.

Prints one JSON object per file: "chunks" lists the top-level chunks (id, size, sha256 of the
body; for LIST the form type) and "info" the INFO entries in order as [id, value], the value
decoded from cp1252 up to its first zero byte. "riff_size_ok" tells whether the RIFF size matches
the file's length.
"""
import hashlib
import json
import struct
import sys


def dump(path):
    with open(path, "rb") as f:
        data = f.read()
    out = {"file": path, "chunks": [], "info": [], "riff_size_ok": False}
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        out["error"] = "not RIFF/WAVE"
        return out
    riff_size = struct.unpack("<I", data[4:8])[0]
    out["riff_size_ok"] = riff_size + 8 in (len(data), len(data) - 1)
    pos = 12
    while pos + 8 <= len(data):
        cid = data[pos:pos + 4].decode("latin-1")
        size = struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        chunk = {"id": cid, "size": size, "sha256": hashlib.sha256(body).hexdigest()}
        if cid == "LIST":
            chunk["form"] = body[:4].decode("latin-1")
            if chunk["form"] == "INFO":
                sub = 4
                while sub + 8 <= len(body):
                    sid = body[sub:sub + 4].decode("latin-1")
                    ssize = struct.unpack("<I", body[sub + 4:sub + 8])[0]
                    value = body[sub + 8:sub + 8 + ssize].split(b"\0", 1)[0]
                    out["info"].append([sid, value.decode("cp1252", errors="replace")])
                    sub += 8 + ssize + (ssize & 1)
        out["chunks"].append(chunk)
        pos += 8 + size + (size & 1)
    return out


for name in sys.argv[1:]:
    print(json.dumps(dump(name), ensure_ascii=False))
