#!/usr/bin/env python3
"""Runs package/bitmaps/make_layout_bitmaps.py into a fresh folder and compares every file
with the committed one under bitmaps/layout (none missing, none extra, same bytes)."""
import filecmp
import os
import subprocess
import sys
import tempfile


def main():
    bitmaps = sys.argv[1]
    committed = os.path.join(bitmaps, "layout")
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([sys.executable, os.path.join(bitmaps, "make_layout_bitmaps.py"), out], check=True)
        made, kept = sorted(os.listdir(out)), sorted(os.listdir(committed))
        if made != kept:
            print("files differ: made only %s, committed only %s" % (sorted(set(made) - set(kept)),
                                                                     sorted(set(kept) - set(made))))
            return 1
        changed = [n for n in made if not filecmp.cmp(os.path.join(out, n), os.path.join(committed, n), shallow=False)]
        if changed:
            print("not what the generator draws: %s" % changed)
            return 1
    print("%d layout pictures as generated" % len(made))
    return 0


if __name__ == "__main__":
    sys.exit(main())
