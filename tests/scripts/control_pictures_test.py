#!/usr/bin/env python3
"""Runs package/bitmaps/make_control_bitmaps.py into a fresh folder and compares every file
with the committed one under bitmaps/controls (none missing, none extra, same bytes)."""
import filecmp
import os
import subprocess
import sys
import tempfile


def main():
    bitmaps = sys.argv[1]
    committed = os.path.join(bitmaps, "controls")
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([sys.executable, os.path.join(bitmaps, "make_control_bitmaps.py"), out], check=True)
        made = sorted(os.listdir(out))
        kept = sorted(os.listdir(committed))
        if made != kept:
            print("files differ: made %s, committed %s" % (sorted(set(made) - set(kept)), sorted(set(kept) - set(made))))
            return 1
        changed = [name for name in made if not filecmp.cmp(os.path.join(out, name), os.path.join(committed, name),
                                                            shallow=False)]
        if changed:
            print("not what the generator draws: %s" % changed)
            return 1
    print("%d pictures as generated" % len(made))
    return 0


if __name__ == "__main__":
    sys.exit(main())
