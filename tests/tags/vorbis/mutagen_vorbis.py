"""Prints what mutagen reads from Ogg Vorbis, Ogg Opus and FLAC files, one JSON object per line.

Usage: mutagen_vorbis.py FILE...   Exit status 77 when mutagen is not installed.
Each line: {"file", "kind" ("OggVorbis", "OggOpus", "FLAC" or null), "comments": [[name, value], ...]
in file order, "vendor", "channels", "sampleRate", "bitsPerSample", "totalSamples", for Opus
"length" in seconds, for FLAC "pictures": [{type, mime, desc, width, height, depth, colors, size,
sha256}, ...] of the PICTURE blocks, and "commentPictures" in the same form for the
METADATA_BLOCK_PICTURE comments (FLAC and Ogg)}.
"""
import base64
import hashlib
import json
import sys

try:
    import mutagen
    from mutagen.flac import FLAC, Picture
    from mutagen.oggopus import OggOpus
    from mutagen.oggvorbis import OggVorbis
except ImportError:
    print("mutagen is not installed")
    sys.exit(77)


def picture(p):
    return {"type": p.type, "mime": p.mime, "desc": p.desc, "width": p.width, "height": p.height,
            "depth": p.depth, "colors": p.colors, "size": len(p.data), "sha256": hashlib.sha256(p.data).hexdigest()}


def comment_pictures(tags):
    found = []
    for name, value in tags or []:
        if name.lower() == "metadata_block_picture":
            try:
                found.append(picture(Picture(base64.b64decode(value))))
            except Exception:  # not a picture block: nothing to show, as in Orlenta
                pass
    return found


def describe(path):
    result = {"file": path, "kind": None}
    try:
        audio = mutagen.File(path)
    except Exception as error:  # mutagen refuses the file: nothing to compare with
        result["error"] = "%s: %s" % (type(error).__name__, error)
        return result
    if isinstance(audio, OggVorbis):
        result["kind"] = "OggVorbis"
    elif isinstance(audio, OggOpus):
        result["kind"] = "OggOpus"
        result["length"] = audio.info.length
    elif isinstance(audio, FLAC):
        result["kind"] = "FLAC"
        result["bitsPerSample"] = audio.info.bits_per_sample
        result["totalSamples"] = audio.info.total_samples
        result["pictures"] = [picture(p) for p in audio.pictures]
    else:
        return result
    result["channels"] = audio.info.channels
    result["sampleRate"] = getattr(audio.info, "sample_rate", 48000)
    result["hasTags"] = audio.tags is not None
    result["comments"] = [[name, value] for name, value in (audio.tags or [])]
    result["commentPictures"] = comment_pictures(audio.tags)
    if audio.tags is not None:
        result["vendor"] = audio.tags.vendor
    return result


for argument in sys.argv[1:]:
    print(json.dumps(describe(argument)))
