#!/usr/bin/env python3
"""The macOS bundle as far as a machine without the SDK can see it: the Info.plist the build
writes from its template, and the icon file. Usage: check_macos_bundle.py <build-dir>
<source-dir> <version>"""
import plistlib
import struct
import sys
import xml.etree.ElementTree as ElementTree

build, source, version = sys.argv[1:4]
problems = []


def expect(condition, what):
    if not condition:
        problems.append(what)


with open(f"{build}/packaging/Info.plist", "rb") as file:
    info = plistlib.load(file)

expect(info.get("CFBundleShortVersionString") == version, f"short version is not {version}")
expect(info.get("CFBundleVersion") == version, f"bundle version is not {version}")
expect(info.get("CFBundleExecutable") == "Cloakwing", "the executable is not Cloakwing")
expect(info.get("NSHighResolutionCapable") is True, "not marked high-resolution capable")
minimum = info.get("LSMinimumSystemVersion", "")
expect(minimum.replace(".", "").isdigit(), f"no minimum macOS: '{minimum}'")
expect(info.get("CFBundleIconFile") == "cloakwing.icns", "the icon is not cloakwing.icns")

# The document type names the type the bundle declares, and that type carries the extension
# and the MIME type the Linux package gives our files.
mime_xml = ElementTree.parse(f"{source}/packaging/cloakwing-mime.xml")
namespace = {"m": "http://www.freedesktop.org/standards/shared-mime-info"}
linux_type = mime_xml.find("m:mime-type", namespace).get("type")
declared = {t["UTTypeIdentifier"]: t for t in info.get("UTExportedTypeDeclarations", [])}
documents = info.get("CFBundleDocumentTypes", [])
named = [name for d in documents for name in d.get("LSItemContentTypes", [])]
expect(named and all(name in declared for name in named), f"document types {named} are not declared")
for name in named:
    tags = declared[name].get("UTTypeTagSpecification", {})
    expect(tags.get("public.filename-extension") == ["enc"], f"{name} is not the .enc extension")
    expect(tags.get("public.mime-type") == [linux_type], f"{name} is not {linux_type}")

# Every size Finder and the Dock ask for, 16 to 1024 pixels with the @2x ones: the classic
# 16 and 32 entries with their masks, the rest PNG of exactly their size.
with open(f"{source}/resources/cloakwing.icns", "rb") as file:
    icns = file.read()
expect(icns[:4] == b"icns" and struct.unpack(">I", icns[4:8])[0] == len(icns), "not an icns file")
entries, offset = {}, 8
while offset + 8 <= len(icns):
    kind, length = icns[offset:offset + 4].decode("latin-1"), struct.unpack(">I", icns[offset + 4:offset + 8])[0]
    entries[kind] = icns[offset + 8:offset + length]
    offset += max(length, 8)
for kind in ("is32", "s8mk", "il32", "l8mk"):
    expect(kind in entries, f"the icon lacks {kind}")
png_sizes = {"ic07": 128, "ic08": 256, "ic09": 512, "ic10": 1024,
             "ic11": 32, "ic12": 64, "ic13": 256, "ic14": 512}
for kind, size in png_sizes.items():
    data = entries.get(kind, b"")
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        problems.append(f"the icon's {kind} is no PNG")
        continue
    expect(struct.unpack(">II", data[16:24]) == (size, size), f"the icon's {kind} is not {size} pixels")

if problems:
    print("FAIL: " + "; ".join(problems), file=sys.stderr)
    sys.exit(1)
print(f"Info.plist {version}, macOS {minimum} and later, .enc as {named[0]}; icon in {len(entries)} entries")
