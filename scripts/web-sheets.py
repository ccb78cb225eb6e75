#!/usr/bin/env python3
"""Cuts the sprite sheets into tiles the page downloads as lossless WebP,
the ones the home screen draws first.

usage: web-sheets.py NATIVE_ASSETS SITE_DIR CACHE_DIR JOBS

Each tile holds the sheet's premultiplied pixels as they stand in its raw
form (SpriteSheets/*.pma), so what the browser decodes goes into the raw file
unchanged and the game draws the native build's pictures to the bit. Tiles
with no visible pixel are left out (the raw file starts as zeros). A sheet
whose tiles would all be of one tier is also tried as one picture: lossless
WebP copies what it has seen before, and a sheet of animation frames repeats
itself across the whole sheet far more than within a tile; the smaller way
is kept. Writes
SITE_DIR/sheets/*.webp and SITE_DIR/sheets.json: the raw files to make and
the tiles in the order the page fetches them (by tier: 0 the home screen,
1 the intro and the first minutes of a game, 2 the rest). cwebp's slowest,
smallest setting takes a minute a sheet, so each tile is kept under its hash
in CACHE_DIR.
"""
import hashlib
import json
import os
import plistlib
import re
import shutil
import struct
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

# The asset tool lays the screen-sized pictures out 750 + 2 pixels apart, two
# rows of them to a sheet: tiles of this size hold one half of one picture.
TILE_WIDTH, TILE_HEIGHT = 752, 667
# The largest picture a phone's WebGL is sure to take (a whole sheet goes as
# one only within it).
MAX_PICTURE = 4096
# Frames by name, first match wins; anything else is tier 2.
TIERS = [
    (0, r"^Background_StartScreen"),
    (1, r"^(IntroScreen|Background1|HelpOverlay|RedBorder|Heart|Hero|Helper|Shadow|Bullet|CrossAim|Bonus|Bubble"
        r"|Flock|Projectile|Explosion|GumBubble|StarRing|collisionSprite)"),
]


def tier_of(name):
    for tier, pattern in TIERS:
        if re.match(pattern, name):
            return tier
    return 2


def frame_box(entry):
    """The sheet pixels a frame covers, x0, y0, x1, y1 (a rotated frame lies
    on its side)."""
    x, y, w, h = map(int, re.findall(r"-?\d+", entry["frame"]))
    if entry.get("rotated"):
        w, h = h, w
    return x, y, x + w, y + h


def encode(job):
    pam, webp, cached = job
    if not os.path.exists(cached):
        subprocess.run(["cwebp", "-quiet", "-lossless", "-exact", "-z", "9", pam, "-o", cached + ".tmp"],
                       check=True)
        os.replace(cached + ".tmp", cached)
    shutil.copyfile(cached, webp)
    os.remove(pam)


def main():
    if len(sys.argv) != 5:
        sys.exit("usage: web-sheets.py NATIVE_ASSETS SITE_DIR CACHE_DIR JOBS")
    assets, site, cache, jobs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    out = os.path.join(site, "sheets")
    os.makedirs(out, exist_ok=True)
    os.makedirs(cache, exist_ok=True)
    folder = os.path.join(assets, "SpriteSheets")
    sheets, tiles, wholes, work = [], [], [], []
    names = sorted(n for n in os.listdir(folder) if n.endswith(".pma"))
    if not names:
        sys.exit(f"web-sheets: no raw sheets (*.pma) in {folder}")
    for name in names:
        stem = name[:-4]
        with open(os.path.join(folder, name), "rb") as f:
            raw = f.read()
        magic, version, width, height = struct.unpack("<4sIII", raw[:16])
        if magic != b"QPMA" or version != 1 or len(raw) != 16 + width * height * 4:
            sys.exit(f"web-sheets: {name} is not a whole raw image")
        with open(os.path.join(folder, stem + ".plist"), "rb") as f:
            frames = plistlib.load(f)["frames"]
        covers = [(frame_box(e), tier_of(n)) for n, e in frames.items()]
        sheets.append({"path": "SpriteSheets/" + name, "width": width, "height": height})

        def picture(x, y, w, h, stem_at):
            """Queues the sheet's pixels in x, y, w, h for encoding; None
            where none of them is visible."""
            pixels = b"".join(raw[16 + ((y + r) * width + x) * 4:16 + ((y + r) * width + x + w) * 4]
                              for r in range(h))
            if not any(pixels[3::4]):
                return None
            tiers = [t for (x0, y0, x1, y1), t in covers if x0 < x + w and x1 > x and y0 < y + h and y1 > y]
            pam = os.path.join(out, stem_at + ".pam")
            with open(pam, "wb") as f:
                f.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (w, h))
                f.write(pixels)
            digest = hashlib.sha256(b"%d:" % w + pixels).hexdigest()
            work.append((pam, os.path.join(out, stem_at + ".webp"), os.path.join(cache, digest + ".webp")))
            return {"file": f"sheets/{stem_at}.webp", "sheet": len(sheets) - 1, "x": x, "y": y,
                    "width": w, "height": h, "tier": min(tiers) if tiers else 2}

        cut = []
        for y in range(0, height, TILE_HEIGHT):
            for x in range(0, width, TILE_WIDTH):
                tile = picture(x, y, min(TILE_WIDTH, width - x), min(TILE_HEIGHT, height - y), f"{stem}-{x}-{y}")
                if tile:
                    cut.append(tile)
        tiles += cut
        if len(cut) > 1 and len({t["tier"] for t in cut}) == 1 and max(width, height) <= MAX_PICTURE:
            whole = picture(0, 0, width, height, stem)
            whole["tier"] = cut[0]["tier"]
            wholes.append(whole)
    # The biggest first: a whole sheet takes minutes, and should not start last.
    work.sort(key=lambda job: -os.path.getsize(job[0]))
    with ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        list(pool.map(encode, work))
    for tile in tiles + wholes:
        tile["bytes"] = os.path.getsize(os.path.join(site, tile["file"]))
    for whole in wholes:
        cut = [t for t in tiles if t["sheet"] == whole["sheet"]]
        if whole["bytes"] < sum(t["bytes"] for t in cut):
            for t in cut:
                os.remove(os.path.join(site, t["file"]))
            tiles = [t for t in tiles if t["sheet"] != whole["sheet"]] + [whole]
        else:
            os.remove(os.path.join(site, whole["file"]))
    tiles.sort(key=lambda t: (t["tier"], t["sheet"], t["y"], t["x"]))
    # Each tier's biggest picture leads it: the page fetches three at a time,
    # and a whole sheet fetched last would be decoded last, alone, while the
    # line stood idle.
    for tier in sorted({t["tier"] for t in tiles}):
        first = next(i for i, t in enumerate(tiles) if t["tier"] == tier)
        biggest = max((t for t in tiles if t["tier"] == tier), key=lambda t: t["bytes"])
        if biggest["width"] * biggest["height"] > TILE_WIDTH * TILE_HEIGHT:
            tiles.remove(biggest)
            tiles.insert(first, biggest)
    with open(os.path.join(site, "sheets.json"), "w") as f:
        json.dump({"sheets": sheets, "tiles": tiles}, f, indent=1)
        f.write("\n")
    by_tier = [sum(t["bytes"] for t in tiles if t["tier"] == n) / 1e6 for n in range(3)]
    print(f"web-sheets: {len(tiles)} tiles, {sum(by_tier):.2f} MB: "
          f"{by_tier[0]:.2f} MB for the home screen, {by_tier[1]:.2f} MB for the game's start")


if __name__ == "__main__":
    main()
