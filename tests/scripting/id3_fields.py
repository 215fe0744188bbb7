"""Prints, for each file named on the command line, one JSON line with what mutagen reads of its
ID3v2 tag and what the file's last 128 bytes hold as an ID3v1 record.

{"file", "v2": null | {"version", "text": {id: value}, "apic": [[type, mime, desc, size]...]},
 "v1": null | {"title", "artist", "album", "year", "comment", "track", "genre"}}
"""
import json
import os
import sys

try:
    import mutagen.id3 as id3
except ImportError:
    print("SKIP: python3-mutagen is not installed")
    sys.exit(77)


def v2_of(path):
    try:
        tag = id3.ID3(path, v2_version=4, translate=False, load_v1=False)
    except id3.ID3NoHeaderError:
        return None
    text = {}
    for frame in tag.values():
        if isinstance(frame, id3.TCON):
            # The genre names, whatever form ("(3)Dance", "(27)") the version stores them in.
            text.setdefault("TCON", "/".join(frame.genres))
        elif isinstance(frame, id3.TextFrame) and not isinstance(frame, id3.TXXX):
            text.setdefault(frame.FrameID, "/".join(str(t) for t in frame.text))
    apic = [[int(p.type), p.mime, p.desc, len(p.data)] for p in tag.getall("APIC")]
    return {"version": tag.version[1], "text": text, "apic": apic}


def v1_of(path):
    with open(path, "rb") as f:
        f.seek(0, os.SEEK_END)
        if f.tell() < 128:
            return None
        f.seek(-128, os.SEEK_END)
        record = f.read(128)
    if record[:3] != b"TAG":
        return None

    def text(a, b):
        return record[a:b].split(b"\0")[0].decode("cp1252", "replace").rstrip(" ")

    track = record[126] if record[125] == 0 and record[126] != 0 else 0
    return {"title": text(3, 33), "artist": text(33, 63), "album": text(63, 93), "year": text(93, 97),
            "comment": text(97, 125 if track else 127), "track": track, "genre": record[127]}


for name in sys.argv[1:]:
    print(json.dumps({"file": os.path.basename(name), "v2": v2_of(name), "v1": v1_of(name)}))
