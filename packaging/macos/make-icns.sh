#!/usr/bin/env bash
# Writes resources/cloakwing.icns from resources/cloakwing-icon.svg: every size macOS asks for,
# 16 to 1024 pixels, with the @2x ones. Run by hand when the icon changes and check the result
# in, so that no build needs these tools. Needs Debian's librsvg2-bin (rsvg-convert) and
# icnsutils (png2icns).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in 16 32 64 128 256 512 1024; do
    rsvg-convert -w "$size" -h "$size" "$root/resources/cloakwing-icon.svg" -o "$work/$size.png"
done
# png2icns writes 16 and 32 as the classic RGB entries with their masks; every larger size, and
# the @2x ones, go in as PNG data, which png2icns would write as JPEG 2000 instead.
png2icns "$work/small.icns" "$work/16.png" "$work/32.png" >/dev/null
python3 - "$work" "$root/resources/cloakwing.icns" <<'PY'
import struct, sys
work, target = sys.argv[1], sys.argv[2]
body = open(f"{work}/small.icns", "rb").read()[8:]
entries = ((b"ic07", 128), (b"ic08", 256), (b"ic09", 512), (b"ic10", 1024),  # 1024 is 512@2x
           (b"ic11", 32), (b"ic12", 64), (b"ic13", 256), (b"ic14", 512))  # 16, 32, 128, 256 @2x
for kind, size in entries:
    png = open(f"{work}/{size}.png", "rb").read()
    body += kind + struct.pack(">I", 8 + len(png)) + png
open(target, "wb").write(b"icns" + struct.pack(">I", 8 + len(body)) + body)
PY
