"""Dumps every corpus file with orlenta-cli and checks the ID3v1 values against the record bytes.

The record is decoded here on its own, as the format describes it: the last 128 bytes, "TAG",
fields cut at trailing blanks/zeros and at the first zero, Windows-1252 text.
"""
import json
import os
import subprocess
import sys

SKIP = 77
WINDOWS_1252_HOLES = {0x81, 0x8D, 0x8F, 0x90, 0x9D}


def decode(raw):
    raw = raw.rstrip(b" \0")
    raw = raw.split(b"\0", 1)[0]
    return "".join(chr(b) if b in WINDOWS_1252_HOLES else bytes([b]).decode("cp1252") for b in raw)


def expected_record(data):
    if len(data) < 128 or data[-128:-125] != b"TAG":
        return None
    rec = data[-128:]
    year_text = decode(rec[93:97]).lstrip(" ")
    digits = year_text[1:] if year_text[:1] in "+-" else year_text
    year = int(year_text) if digits.isdigit() and int(year_text) >= 0 else 0
    v11 = rec[125] == 0 and rec[126] != 0
    return {
        "exists": True,
        "title": decode(rec[3:33])[:30],
        "artist": decode(rec[33:63])[:30],
        "album": decode(rec[63:93])[:30],
        "year": year,
        "comment": decode(rec[97:127]),
        "track": rec[126] if v11 else 0,
        "genre": rec[127],
        "description": "ID3v1.1" if v11 else "ID3v1.0",
    }


def main():
    corpus = os.environ.get("ORLENTA_CORPUS_DIR", "")
    if not os.path.isdir(corpus):
        print("SKIPPED: the shared corpus is not there (%r)" % corpus)
        return SKIP
    cli = os.environ["ORLENTA_CLI"]
    files = sorted(
        os.path.join(root, name)
        for root, _, names in os.walk(corpus)
        for name in names
        if not name.endswith(".md")
    )
    result = subprocess.run([cli, "dump", "--json", *files], capture_output=True, timeout=300)
    if result.returncode != 0:
        print("orlenta-cli failed with status %d:\n%s" % (result.returncode, result.stderr.decode()))
        return 1
    lines = result.stdout.decode("utf-8").splitlines()
    if len(lines) != len(files):
        print("expected %d JSON lines, got %d" % (len(files), len(lines)))
        return 1
    failures = 0
    with_record = 0
    for path, line in zip(files, lines):
        dumped = json.loads(line)
        if dumped["file"] != path:
            print("%s: dumped as %s" % (path, dumped["file"]))
            failures += 1
            continue
        with open(path, "rb") as handle:
            expected = expected_record(handle.read())
        actual = dumped["id3v1"]
        if expected is None:
            if actual["exists"]:
                print("%s: no ID3v1 record, but dump says there is one" % path)
                failures += 1
            continue
        with_record += 1
        for key, value in expected.items():
            if actual.get(key) != value:
                print("%s: %s is %r, the record says %r" % (path, key, actual.get(key), value))
                failures += 1
    print("%d files dumped, %d with an ID3v1 record, %d mismatches" % (len(files), with_record, failures))
    return 1 if failures or with_record == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
