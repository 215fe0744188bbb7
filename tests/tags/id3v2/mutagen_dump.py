"""Prints, for each file named on the command line, one JSON line with what mutagen reads.

{"file", "id3": null | {"version", "text": [[id, value]...], "txxx": [[desc, value]...],
 "wxxx": [[desc, url]...], "url": [[id, url]...], "comm": [[lang, desc, text]...], "uslt": [...],
 "apic": [sha256...], "frames": [{"id", field: value...}...]},
 "mpeg": null | {"offset", "rate", "bitrate", "mode", "xingFrames", "samplesPerFrame", "version", "layer",
 "channels", "length", "trimmed"}}

Text values are joined with a zero character as the file stores them. Latin-1 text (encoding 0)
is re-read in Windows-1252, the code page the program uses for 8-bit text by default.

"frames" holds every frame mutagen reads, each with all of its fields except the text encoding
(so a save in another encoding compares equal), binary fields as {"sha256": ...}, frames mutagen
does not know as {"id", "raw": sha256 of the body}. The genre frame is given as mutagen's list of
genre names, sorted and without repeats that differ in case only, because a save writes the
genres in the version's own form. Time stamps ("TDRC" and the like) are read as plain text. Frames are grouped by identifier, in file order within a group.
"""
import hashlib
import json
import sys

try:
    import mutagen.id3 as id3
    import mutagen.mp3 as mp3
except ImportError:
    print("SKIP: python3-mutagen is not installed")
    sys.exit(77)

CP1252_HOLES = {0x81, 0x8D, 0x8F, 0x90, 0x9D}

# Time stamps are read as the text they are: mutagen would rewrite them in its own layout ("T"
# becomes a blank) and drop what it cannot parse.
for stamped in (id3.TDRC, id3.TDEN, id3.TDOR, id3.TDRL, id3.TDTG):
    stamped._framespec = id3.TextFrame._framespec


def as_cp1252(text, encoding):
    if encoding != 0:
        return text
    out = []
    for ch in text:
        code = ord(ch)
        if 0x80 <= code <= 0x9F and code not in CP1252_HOLES:
            out.append(bytes([code]).decode("cp1252"))
        else:
            out.append(ch)
    return "".join(out)


def join(values, encoding):
    return as_cp1252("\0".join(str(v) for v in values), encoding)


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def plain(value, encoding):
    """A frame field as JSON: texts as read, binary data by hash, sub-frames in full."""
    if isinstance(value, (bytes, bytearray)):
        return {"sha256": sha256(bytes(value))}
    if isinstance(value, str):
        return as_cp1252(value, encoding)
    if isinstance(value, id3.ID3TimeStamp):
        return as_cp1252(value.text, encoding)
    if isinstance(value, bool) or value is None:
        return value
    if isinstance(value, int):
        return int(value)
    if isinstance(value, float):
        return value
    if isinstance(value, (list, tuple)):
        return [plain(v, encoding) for v in value]
    if isinstance(value, id3.ID3Tags):
        return all_frames(value)
    return repr(value)


def genre_set(frame):
    seen = {}
    for genre in frame.genres:
        seen.setdefault(genre.casefold(), genre)
    return sorted(seen.values(), key=str.casefold)


def frame_fields(frame):
    enc = int(getattr(frame, "encoding", 0))
    fields = {"id": frame.FrameID}
    if frame.FrameID == "TCON":
        fields["genres"] = genre_set(frame)
        return fields
    for spec in list(frame._framespec) + list(frame._optionalspec):
        if spec.name == "encoding" or not hasattr(frame, spec.name):
            continue
        fields[spec.name] = plain(getattr(frame, spec.name), enc)
    return fields


def all_frames(tags):
    frames = [frame_fields(frame) for frame in tags.values()]
    for data in getattr(tags, "unknown_frames", []):
        frames.append({"id": data[:4].decode("latin-1"), "raw": sha256(bytes(data[10:]))})
    frames.sort(key=lambda frame: frame["id"])
    return frames


def read_id3(path):
    try:
        tags = id3.ID3(path, translate=False, load_v1=False)
    except Exception:
        return None
    result = {"version": list(tags.version), "text": [], "txxx": [], "wxxx": [], "url": [], "comm": [], "uslt": [],
              "apic": [], "frames": all_frames(tags)}
    for frame in tags.values():
        fid = frame.FrameID
        enc = int(getattr(frame, "encoding", 0))
        if fid == "TXXX":
            result["txxx"].append([as_cp1252(frame.desc, enc), join(frame.text, enc)])
        elif fid == "WXXX":
            result["wxxx"].append([as_cp1252(frame.desc, enc), frame.url])
        elif isinstance(frame, id3.UrlFrame):
            result["url"].append([fid, frame.url])
        elif fid in ("TIPL", "TMCL", "IPLS"):
            continue
        elif fid in ("COMM", "USLT"):
            lang = frame.lang if isinstance(frame.lang, str) else frame.lang.decode("latin-1")
            text = join(frame.text, enc) if fid == "COMM" else as_cp1252(frame.text, enc)
            result[fid.lower()].append([lang, as_cp1252(frame.desc, enc), text])
        elif isinstance(frame, id3.TextFrame):
            result["text"].append([fid, join(frame.text, enc)])
        elif fid == "APIC":
            result["apic"].append(sha256(frame.data))
    return result


class HeaderOnlyFrame(mp3.MPEGFrame):
    """The frame header as it stands, without the Xing header's averaged bitrate."""

    def _parse_vbr_header(self, *args):
        pass


def read_mpeg(path):
    try:
        info = mp3.MP3(path).info
    except Exception:
        return None
    frames = -1
    trimmed = 0
    with open(path, "rb") as f:
        f.seek(info.frame_offset)
        try:
            frame = HeaderOnlyFrame(f)
        except Exception:
            return None
        if frame.layer == 3:
            f.seek(info.frame_offset + mp3.XingHeader.get_offset(frame))
            try:
                xing = mp3.XingHeader(f)
                frames = xing.frames if not xing.is_info else -1
                lame = xing.lame_header
                if xing.frames != -1 and lame is not None:
                    # mutagen takes off no more than there is.
                    trimmed = min(lame.encoder_delay_start + lame.encoder_padding_end,
                                  xing.frames * (576 if frame.version >= 2 else 1152))
            except Exception:
                pass
    if frame.layer == 1:
        samples = 384
    elif frame.version >= 2 and frame.layer == 3:
        samples = 576
    else:
        samples = 1152
    # "length" is mutagen's own, in seconds; "trimmed" the samples it took off it for the encoder
    # delay and padding a LAME header declares.
    return {"offset": info.frame_offset, "rate": frame.sample_rate, "bitrate": frame.bitrate // 1000,
            "mode": frame.mode, "xingFrames": frames, "samplesPerFrame": samples,
            "version": info.version, "layer": info.layer, "channels": info.channels,
            "length": info.length, "trimmed": trimmed}


for path in sys.argv[1:]:
    print(json.dumps({"file": path, "id3": read_id3(path), "mpeg": read_mpeg(path)}))
