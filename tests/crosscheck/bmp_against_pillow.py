#!/usr/bin/python3
"""Each BMP of the manifest through horalux-decode and through Pillow.

A file the manifest calls whole must be reported drawn whole (exit 0) and its
PNG must equal Pillow's decode pixel for pixel; a refused one must be
reported with nothing drawn (exit 1) and a message naming its cause.
  bmp_against_pillow.py WORKDIR HORALUX_DECODE
"""
import struct
import subprocess
import sys

from PIL import Image

# Files the loader draws whole that Pillow cannot serve as a reference for.
NO_REFERENCE = {
    "bitfields-32bit-7c00-7e0-1f": "Pillow refuses 16-bit masks on 32 bits",
    "bitfields-16bit-ff0000-3e0-1f": "Pillow refuses mixed masks",
    "layout-bfoffbits-into-a-full-table": "Pillow takes the pixels at bfOffBits, inside the table",
    "layout-bfoffbits-past-the-end--4-bit": "Pillow takes bfOffBits, past the end",
    "layout-bfoffbits-past-the-end--24-bit": "Pillow takes bfOffBits, past the end",
    "layout-biclrused-above-2-d--8-bit": "Pillow refuses a table above 256 entries",
}


def precision_bits(bmp_path):
    """Bits per channel the file holds: 16-bit files keep 5 (green 6 in 5-6-5).

    Decoders widen 5- and 6-bit samples to 8 bits by different rules (bit
    replication, or scaling), so those are compared at the file's own bits.
    """
    with open(bmp_path, "rb") as f:
        head = f.read(66)
    bit_count, compression = struct.unpack_from("<HI", head, 28)
    if bit_count != 16:
        return (8, 8, 8)
    green_mask = struct.unpack_from("<I", head, 58)[0] if compression == 3 and len(head) >= 62 else 0
    return (5, 6, 5) if green_mask == 0x7E0 else (5, 5, 5)


def table_size(image):
    """Entries of the table the file declares (None without one).

    A pixel value past them has no colour in the file: the loader draws it
    black, Pillow a grey ramp, so such pixels are left out (and counted).
    """
    return len(image.getpalette()) // 3 if image.mode == "P" else None


def mismatches(ours, source, bits):
    theirs = source.convert("RGB")
    entries = table_size(source)
    indices = source.getdata() if entries is not None else None
    if ours.size != theirs.size:
        return ["size %dx%d, Pillow %dx%d" % (ours.size + theirs.size)]
    shifts = [8 - b for b in bits]
    found = []
    width = ours.size[0]
    for i, (a, b) in enumerate(zip(ours.getdata(), theirs.getdata())):
        if indices is not None and indices[i] >= entries:
            continue
        if any((x >> s) != (y >> s) for x, y, s in zip(a, b, shifts)):
            found.append("pixel %d,%d: %s, Pillow %s" % (i % width, i // width, a, b))
            if len(found) == 3:
                break
    return found


def check(work, tool, name, expect, cause):
    bmp = "%s/%s.bmp" % (work, name)
    png = "%s/%s.png" % (work, name)
    run = subprocess.run([tool, bmp, "--png", png], capture_output=True, text=True)
    said = run.stderr.strip()
    if expect == "refused":
        if run.returncode != 1 or "nothing drawn" not in said or cause not in said:
            return ["want refused naming \"%s\"; exit %d: %s" % (cause, run.returncode, said)]
        return []
    if run.returncode != 0 or "drawn whole" not in said:
        return ["want drawn whole; exit %d: %s" % (run.returncode, said)]
    if name in NO_REFERENCE:
        print("drawn whole, not compared: %s (%s)" % (name, NO_REFERENCE[name]))
        return []
    try:
        theirs = Image.open(bmp)
        theirs.load()
    except Exception as e:  # Pillow's own refusal is a finding too
        return ["Pillow cannot read it: %s" % e]
    return mismatches(Image.open(png).convert("RGB"), theirs, precision_bits(bmp))


def main():
    work, tool = sys.argv[1], sys.argv[2]
    passed = failed = 0
    with open(work + "/manifest.txt") as manifest:
        for line in manifest:
            name, expect, *cause = line.rstrip("\n").split("\t")
            problems = check(work, tool, name, expect, cause[0] if cause else "")
            if problems:
                failed += 1
                print("FAIL %s: %s" % (name, "; ".join(problems)))
            else:
                passed += 1
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 and passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
