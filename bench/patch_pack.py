#!/usr/bin/python3
"""The large pack file of the bench's patch rows and three next versions of it, made from a seed.

The pack is a tar of 50 inner files of varied sizes (every fifth text-like: 16 symbols, which zstd
brings to about half), SIZE in all (1 GiB unless --mib says otherwise). The next versions, each a
valid tar too:

  a  1 % of the pack rewritten in place, in 20 regions inside inner files (the size unchanged);
  b  1 MiB inserted into the first inner file, 1 MiB and a few bytes into it, shifting the rest;
  c  3 inner files replaced by new contents of other sizes (43.7 MiB new at 1 GiB, in proportion).

    patch_pack.py FOLDER [--mib MIB] [--seed SEED]

writes FOLDER/base/NAME, FOLDER/a/NAME, FOLDER/b/NAME and FOLDER/c/NAME (NAME is PACK_NAME) and
FOLDER/pack.json, what was made (each version's size and its new bytes). Nothing is written again
when pack.json says the same versions were made with the same size and seed. The same seed and
size give the same bytes on every machine: new bytes come from random.Random seeded with a text
naming the seed, the version and the piece; unchanged bytes are copied from the base pack.
"""
import json
import os
import random
import sys
import tarfile

PACK_NAME = "zentaria.pak"
SHAPES = ("a", "b", "c")
MIB = 1 << 20
FILES = 50
BLOCK = 512  # a tar record: every inner file is a whole number of them, so no padding is written
TEXT = bytes(b"etaoinshrdlu \n.,"[i % 16] for i in range(256))  # a byte to one of 16 symbols


def is_text(index):
    return index % 5 == 4


def new_bytes(tag, length, text):
    """`length` bytes of the generator seeded with `tag`, in pieces of at most 1 MiB."""
    rng = random.Random(tag)
    while length > 0:
        piece = rng.randbytes(min(length, MIB))
        yield piece.translate(TEXT) if text else piece
        length -= len(piece)


class Pack:
    """One version: inner files, each a name and a list of segments, ("new", tag, length, text) or
    ("base", offset in the base pack, length)."""

    def __init__(self):
        self.files = []

    def add(self, name, segments):
        self.files.append((name, segments))

    def write(self, path, base_path=None):
        """Writes the tar to `path` (through a temporary file renamed into place): the offsets of
        each inner file's data in it."""
        offsets = []
        temporary = path + ".part"
        with open(temporary, "wb") as out:
            base = open(base_path, "rb") if base_path else None
            try:
                for name, segments in self.files:
                    info = tarfile.TarInfo(name)
                    info.size = sum(s[-2] if s[0] == "new" else s[2] for s in segments)
                    info.mtime, info.mode, info.uname, info.gname = 1700000000, 0o644, "", ""
                    out.write(info.tobuf(format=tarfile.USTAR_FORMAT))
                    offsets.append(out.tell())
                    for segment in segments:
                        if segment[0] == "new":
                            for piece in new_bytes(*segment[1:]):
                                out.write(piece)
                        else:
                            out.flush()
                            _, at, length = segment
                            while length > 0:
                                done = os.copy_file_range(base.fileno(), out.fileno(), length, at)
                                if done <= 0:
                                    raise OSError("the base pack ended early")
                                at, length = at + done, length - done
                            out.seek(0, os.SEEK_END)
                    assert info.size % BLOCK == 0
                out.write(bytes(2 * BLOCK))  # the end of the archive
            finally:
                if base:
                    base.close()
        os.replace(temporary, path)
        return offsets


def sizes(total, rng):
    """Sizes of the 50 inner files, whole records, filling a tar of `total` bytes exactly."""
    room = total - FILES * BLOCK - 2 * BLOCK  # the headers and the end of the archive
    weights = [rng.uniform(0.5, 1.5) for _ in range(FILES)]
    records = [int(room // BLOCK * w / sum(weights)) for w in weights]
    records[-1] += room // BLOCK - sum(records)
    return [r * BLOCK for r in records]


def name(index):
    return "data/%s%02d.%s" % (("text", index, "txt") if is_text(index) else ("pack", index, "bin"))


def make(folder, total, seed):
    rng = random.Random("%s:sizes" % seed)
    lengths = sizes(total, rng)
    base = Pack()
    for i, length in enumerate(lengths):
        base.add(name(i), [("new", "%s:base:%d" % (seed, i), length, is_text(i))])
    os.makedirs(os.path.join(folder, "base"), exist_ok=True)
    base_path = os.path.join(folder, "base", PACK_NAME)
    data = base.write(base_path)

    def kept(i, start=0, end=None):
        end = lengths[i] if end is None else end
        return [("base", data[i] + start, end - start)] if end > start else []

    made = {"base": {"size": os.path.getsize(base_path), "new": total}}

    # a: 20 regions of 1/2000 of the pack each, one in each twentieth, inside an inner file.
    region = total // 2000
    starts = {}  # inner file: the regions' starts in it
    place = random.Random("%s:a:places" % seed)
    for k in range(20):
        at = int((k + place.uniform(0.1, 0.9)) * total / 20)
        i = max(j for j in range(FILES) if data[j] <= at)
        starts.setdefault(i, []).append(min(max(at - data[i], 0), lengths[i] - region))
    a = Pack()
    for i in range(FILES):
        segments, done = [], 0
        for k, start in enumerate(sorted(starts.get(i, []))):
            start = max(start, done)
            if start + region > lengths[i]:
                continue  # no room left after the region before it
            segments += kept(i, done, start) + [("new", "%s:a:%d:%d" % (seed, i, k), region, is_text(i))]
            done = start + region
        a.add(name(i), segments + kept(i, done))
    made["a"] = {"new": sum(s[2] for _, segs in a.files for s in segs if s[0] == "new")}

    # b: 1 MiB inserted 1 MiB and 4,099 bytes into the first inner file.
    b = Pack()
    cut = min(MIB + 4099, lengths[0])
    b.add(name(0), kept(0, 0, cut) + [("new", "%s:b" % seed, MIB, is_text(0))] + kept(0, cut))
    for i in range(1, FILES):
        b.add(name(i), kept(i))
    made["b"] = {"new": MIB}

    # c: three inner files (one of them text-like) replaced, 43.7/1024 of the pack's size new.
    c = Pack()
    replaced = {10: 0.30, 24: 0.37, 41: 0.33}
    new_total = total * 43.7 / 1024
    for i in range(FILES):
        if i in replaced:
            length = int(new_total * replaced[i]) // BLOCK * BLOCK
            c.add(name(i), [("new", "%s:c:%d" % (seed, i), length, is_text(i))])
        else:
            c.add(name(i), kept(i))
    made["c"] = {"new": sum(s[2] for _, segs in c.files for s in segs if s[0] == "new")}

    for shape, pack in (("a", a), ("b", b), ("c", c)):
        os.makedirs(os.path.join(folder, shape), exist_ok=True)
        path = os.path.join(folder, shape, PACK_NAME)
        pack.write(path, base_path)
        made[shape]["size"] = os.path.getsize(path)
    return made


def ensure(folder, mib=1024, seed=1):
    """Makes the four versions in `folder` unless pack.json says they are there: what was made."""
    record = os.path.join(folder, "pack.json")
    wanted = {"mib": mib, "seed": seed}
    try:
        with open(record) as f:
            known = json.load(f)
        if known["made"] == wanted and all(
                os.path.getsize(os.path.join(folder, v, PACK_NAME)) == known["versions"][v]["size"]
                for v in ("base",) + SHAPES):
            return known["versions"]
    except (OSError, ValueError, KeyError):
        pass
    versions = make(folder, mib * MIB, seed)
    with open(record, "w") as f:
        json.dump({"made": wanted, "versions": versions}, f, indent=1)
    return versions


if __name__ == "__main__":
    args = sys.argv[1:]
    if not args or args[0].startswith("-"):
        sys.exit(__doc__)
    options = dict(zip(args[1::2], args[2::2]))
    if set(options) - {"--mib", "--seed"} or len(args) % 2 == 0:
        sys.exit(__doc__)
    print(json.dumps(ensure(args[0], int(options.get("--mib", 1024)), int(options.get("--seed", 1))), indent=1))
