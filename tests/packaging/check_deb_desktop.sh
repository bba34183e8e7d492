#!/usr/bin/env bash
# The .deb as a Linux desktop sees it: lintian finds nothing to say, the software centres'
# description validates, and once installed (the package database's triggers run by apt)
# the file managers know our ".enc" files by their contents, the menu offers Cloakwing for
# them, and both manual pages render; removed, none of it is left.
# Needs root and an idle dpkg; skipped (77) otherwise. Usage: check_deb_desktop.sh <build-dir>
set -euo pipefail
build=$(realpath "$1")
source "$(dirname "$0")/deb_session.sh"
for tool in lintian appstreamcli gio xdg-mime mimetype update-mime-database man openssl; do
    command -v "$tool" >/dev/null || skip "$tool is missing (scripts/setup.sh installs it)"
done
if [ "$was_installed" != 0 ]; then
    skip "cloakwing is installed on this machine already, and removing it is not ours to do"
fi

type=application/x-cloakwing-encrypted
home="$out/home"
mkdir -p "$home" "$out/files"
# A home of its own, so that no type or default application of the user's has a say.
as_user() { env -u XDG_CONFIG_HOME HOME="$home" XDG_DATA_HOME="$home/data" "$@"; }
content_type() { as_user gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'; }
expect_type() {  # file, wanted type, why
    local got
    got=$(content_type "$1")
    [ "$got" = "$2" ] || fail "$(basename "$1") is $got, not $2: $3"
}

build_packages DEB
# Warnings and errors fail; our one override says why in the package itself. Lintian leaves
# a file in its temporary folder, so it gets the scratch one.
lintian_said=$(TMPDIR="$out" lintian --fail-on error,warning "$deb" 2>&1) ||
    fail "lintian: $lintian_said"
contents=$(dpkg-deb --contents "$deb")
files=$(awk '$1 !~ /^d/ { print substr($6, 2) }' <<<"$contents")

install_package
appstreamcli validate --no-net /usr/share/metainfo/org.cloakwing.Cloakwing.metainfo.xml >/dev/null ||
    fail "appstreamcli: $(appstreamcli validate --no-net /usr/share/metainfo/org.cloakwing.Cloakwing.metainfo.xml)"

# A real file of ours, and OpenSSL's own kind of ".enc", each also under a name without it.
# A few kilobytes, since GIO takes a short random file for text when no byte of it happens to
# be a control character.
cd "$out/files"
seq 1 1000 >report.txt
printf 'Secret#1\n' | /usr/bin/cloakwing-cli encrypt --password-stdin --output-dir . report.txt >/dev/null
openssl enc -aes-256-cbc -pbkdf2 -pass pass:Secret#1 -in report.txt -out openssl.enc
cp report.txt.enc ours-renamed
cp openssl.enc openssl-renamed

expect_type report.txt.enc "$type" "the installed type"
expect_type ours-renamed "$type" "the magic finds ours without the name"
expect_type openssl-renamed application/octet-stream "OpenSSL's file matches no magic of ours"
# One salt in 65536 begins as a gzip file does, and as many as a PostScript one.
for start in '\x1f\x8b' '%!'; do
    cp report.txt.enc salt-spells-another
    printf %b "$start" | dd of=salt-spells-another conv=notrunc status=none
    expect_type salt-spells-another "$type" "a salt that begins with another type's magic"
done
# xdg-mime asks GIO in a GNOME session, and File::MimeInfo's mimetype with no desktop at all.
for desktop in GNOME ""; do
    got=$(as_user env XDG_CURRENT_DESKTOP="$desktop" xdg-mime query filetype report.txt.enc)
    [ "$got" = "$type" ] || fail "xdg-mime query filetype says $got with XDG_CURRENT_DESKTOP='$desktop'"
done
icon=${type//\//-}
# Read whole before they are searched: grep -q leaving early would fail the pipe.
info=$(as_user gio info report.txt.enc)
grep -q "standard::icon: $icon," <<<"$info" || fail "the type is not shown with $icon"
[ -f "/usr/share/icons/hicolor/scalable/mimetypes/$icon.svg" ] || fail "the icon theme lacks $icon"
handlers=$(as_user gio mime "$type")
grep -q "cloakwing.desktop" <<<"$handlers" || fail "the menu does not offer Cloakwing for $type"

# Another package claiming "*.enc" as well, in the same database as ours: then the contents
# decide, and a file that is not ours goes to the other type, whose glob outweighs ours.
shared="$out/shared"
mkdir -p "$shared/mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml /usr/share/mime/packages/cloakwing.xml \
    "$shared/mime/packages/"
cat >"$shared/mime/packages/other-enc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-other-enc"><comment>Another program's .enc</comment><glob pattern="*.enc"/></mime-type>
</mime-info>
XML
update-mime-database "$shared/mime" 2>/dev/null
with_other() { XDG_DATA_DIRS="$shared" "$@"; }
[ "$(with_other content_type report.txt.enc)" = "$type" ] ||
    fail "with another claim on *.enc, ours is $(with_other content_type report.txt.enc): the magic did not decide"
[ "$(with_other content_type openssl.enc)" = application/x-other-enc ] ||
    fail "with another claim on *.enc, OpenSSL's is $(with_other content_type openssl.enc): our glob did not yield"

# Every option the program's own help names heads an item of its manual page's OPTIONS.
page=$(MANWIDTH=100 man -P cat cloakwing-cli 2>&1) || fail "man cloakwing-cli: $page"
items=$(sed -n '/^OPTIONS/,/^[A-Z]/p' <<<"$page" | grep -E '^ {7}-')
for option in $(/usr/bin/cloakwing-cli --help | grep -o -- '^  -[^ ]*\(, -[^ ]*\)\?' | tr -d ','); do
    grep -qE -- "(^| )$option([ ,=]|\$)" <<<"$items" || fail "man cloakwing-cli describes no $option"
done
for section in "EXIT STATUS" ENVIRONMENT FILES; do
    grep -q "^$section" <<<"$page" || fail "man cloakwing-cli has no $section"
done
page=$(MANWIDTH=100 man -P cat cloakwing 2>&1) || fail "man cloakwing: $page"
grep -q "^EXIT STATUS" <<<"$page" || fail "man cloakwing does not render"

remove_package
left=$(for file in $files; do [ -e "$file" ] && echo "$file"; done || true)
[ -z "$left" ] || fail "left after removal: $left"
got=$(content_type report.txt.enc)
[ "$got" != "$type" ] || fail "the type outlives the package"
handlers=$(as_user gio mime "$type" 2>&1 || true)
if grep -q "cloakwing.desktop" <<<"$handlers"; then fail "the menu still offers Cloakwing"; fi
echo "$(basename "$deb"): lintian and appstreamcli content; $type by magic and glob, with its icon and its program; both manual pages; nothing left after removal"
