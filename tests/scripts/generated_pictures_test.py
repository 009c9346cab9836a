#!/usr/bin/env python3
"""Runs a picture generator of package/bitmaps into a fresh folder and compares every file with
the committed ones in its folder (none missing, none extra, same bytes).

Usage: generated_pictures_test.py BITMAPS_DIR GENERATOR FOLDER
"""
import filecmp
import os
import subprocess
import sys
import tempfile


def main():
    bitmaps, generator, folder = sys.argv[1:4]
    committed = os.path.join(bitmaps, folder)
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([sys.executable, "-B", os.path.join(bitmaps, generator), out], check=True)
        made, kept = sorted(os.listdir(out)), sorted(os.listdir(committed))
        if made != kept:
            print("files differ: made only %s, committed only %s" % (sorted(set(made) - set(kept)),
                                                                     sorted(set(kept) - set(made))))
            return 1
        changed = [n for n in made if not filecmp.cmp(os.path.join(out, n), os.path.join(committed, n), shallow=False)]
        if changed:
            print("not what %s draws: %s" % (generator, changed))
            return 1
    print("%d %s pictures as generated" % (len(made), folder))
    return 0


if __name__ == "__main__":
    sys.exit(main())
