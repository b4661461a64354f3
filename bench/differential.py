#!/usr/bin/env python3
"""Runs two builds of vantor-bsp on the same inputs and reports every output that differs.

usage: bench/differential.py OLD_TOOL NEW_TOOL [COUNT] [SEED] [INPUT...]

Generates COUNT entity texts (default 3000) that mix well-formed entities with the cases the
reader's rules turn on (CR LF, lone CR, 2047-byte pieces, zero bytes, stray braces and quotes,
classnames in any case), adds any INPUT files given, and runs verify, census, tree, purge,
apply (-o and --dry-run) and diff over each with both tools. For each command it compares the
exit status, standard output and standard error (with the temporary folder's name taken out)
and, where one is written, the output file. A line per difference names the input and the
command; the summary counts them by command. The inputs of the differences stay in the work
folder for a look.
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile

RULES = b"""filter:
{ "classname" "weapon_railgun" }
modify:
{
    match:   { "classname" "/^func_door/" }
    replace: { "speed" "200" }
}
add:
{ "classname" "info_player_start" "origin" "0 0 64" }
"""

CLASSNAMES = [b"worldspawn", b"light", b"Light", b"func_door", b"weapon_railgun",
              b"info_player_start", b"info_null", b"CLASSNAME", b""]
KEYS = [b"origin", b"targetname", b"target", b"classname", b"Classname", b"speed", b"wait",
        b"model", b"message", b" ", b""]


def pair(rng, key, value):
    return b'"' + key + b'" "' + value + b'"'


def entity(rng, end):
    lines = [b"{"]
    if rng.random() < 0.9:
        lines.append(pair(rng, rng.choice([b"classname", b"classname", b"Classname"]),
                          rng.choice(CLASSNAMES)))
    for _ in range(rng.randrange(0, 6)):
        value = bytes(rng.choice(b"abc 0123456789_") for _ in range(rng.randrange(0, 20)))
        lines.append(pair(rng, rng.choice(KEYS), value))
    rng.shuffle(lines[1:])
    lines.append(b"}")
    return b"".join(line + end for line in lines)


def mutate(rng, text):
    """One of the edits the reader's rules are about."""
    choice = rng.randrange(14)
    at = rng.randrange(len(text) + 1)
    if choice == 0:
        return text[:at] + b"\0" + text[at:]
    if choice == 1:
        return text + b"\0"
    if choice == 2:
        return text.rstrip(b"\r\n") + b"\0"
    if choice == 3:
        return text[:at] + b"\r" + text[at:]
    if choice == 4:
        return text[:at] + b"\n" + text[at:]
    if choice == 5:
        return text[:at] + rng.choice([b"{", b"}", b'"', b" ", b"\t"]) + text[at:]
    if choice == 6:
        # A value that puts the line's end on the 2047-byte edge of a piece.
        n = rng.choice([2030, 2037, 2038, 2039, 2040, 2046, 2047, 2048, 4100])
        return text[:at] + b'"k" "' + b"v" * n + b'"\r\n' + text[at:]
    if choice == 7:
        return text[:at]
    if choice == 8:
        return text.replace(b"\r\n", b"\n")
    if choice == 9:
        return b"\n" + text
    if choice == 10:
        return text + b"{\r\n"
    if choice == 11:
        return text + b"\0junk\r\n"
    if choice == 12:
        return text.rstrip(b"\r\n")
    return text


def make_text(rng):
    end = rng.choice([b"\r\n", b"\r\n", b"\n"])
    text = b"".join(entity(rng, end) for _ in range(rng.randrange(0, 12)))
    for _ in range(rng.choice([0, 0, 1, 1, 2, 3])):
        text = mutate(rng, text)
    return text


def run(tool, args, cwd):
    done = subprocess.run([tool] + args, cwd=cwd, capture_output=True, timeout=60)
    clean = lambda b: b.replace(cwd.encode(), b"<dir>")
    return done.returncode, clean(done.stdout), clean(done.stderr)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 64
    old, new = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 3000
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    extra = [os.path.abspath(p) for p in sys.argv[5:]]
    rng = random.Random(seed)
    work = tempfile.mkdtemp(prefix="vantor-differential-")
    with open(os.path.join(work, "rules.cfg"), "wb") as f:
        f.write(RULES)
    inputs = []
    for i in range(count):
        path = os.path.join(work, "t%05d.txt" % i)
        with open(path, "wb") as f:
            f.write(make_text(rng))
        inputs.append(path)
    inputs += extra
    differences = {}
    kept = set()
    for index, path in enumerate(inputs):
        other = inputs[(index + 1) % len(inputs)]
        commands = [
            ("verify", ["verify", path], None),
            ("census", ["census", path], None),
            ("tree", ["tree", path], None),
            ("purge", ["purge", "copy.txt", rng.choice(["light", "info_null", "func_door", ""])],
             "copy.txt"),
            ("apply-o", ["apply", os.path.join(work, "rules.cfg"), path, "-o", "out.txt"],
             "out.txt"),
            ("apply-dry", ["apply", os.path.join(work, "rules.cfg"), path, "--dry-run"], None),
            ("diff", ["diff", path, other], None),
        ]
        for name, args, written in commands:
            results = []
            for tool in (old, new):
                cwd = os.path.join(work, "run")
                shutil.rmtree(cwd, ignore_errors=True)
                os.mkdir(cwd)
                if name == "purge":
                    shutil.copyfile(path, os.path.join(cwd, "copy.txt"))
                got = run(tool, args, cwd)
                results.append((got, read(os.path.join(cwd, written)) if written else None))
            if results[0] != results[1]:
                differences.setdefault(name, []).append(path)
                kept.add(path)
                (a, fa), (b, fb) = results
                what = "exit %d/%d" % (a[0], b[0]) if a[0] != b[0] else (
                    "stdout" if a[1] != b[1] else "stderr" if a[2] != b[2] else "file")
                print("%s %s: %s" % (name, os.path.basename(path), what))
    for path in inputs[:count]:
        if path not in kept:
            os.remove(path)
    shutil.rmtree(os.path.join(work, "run"), ignore_errors=True)
    total = sum(len(v) for v in differences.values())
    print("%d inputs, %d commands each: %d differences (%s); inputs of the differences in %s" %
          (len(inputs), 7, total,
           ", ".join("%s %d" % (k, len(v)) for k, v in sorted(differences.items())) or "none",
           work))
    return 0


if __name__ == "__main__":
    sys.exit(main())
