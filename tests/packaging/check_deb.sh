#!/usr/bin/env bash
# Builds the .deb and .tar.gz, checks their contents and metadata, then installs the .deb on
# this machine with apt, starts the installed program, and removes the package again.
# Needs root and an idle dpkg; skipped (77) otherwise. Usage: check_deb.sh <build-dir>
set -euo pipefail
build=$(realpath "$1")
source "$(dirname "$0")/deb_session.sh"

build_packages "DEB;TGZ"
tgz=$(ls "$out"/cloakwing-*.tar.gz)

fields=$(dpkg-deb --info "$deb")
for want in "Package: cloakwing" "Architecture: $(dpkg --print-architecture)" "Section: utils"; do
    grep -q "$want" <<<"$fields" || fail "control lacks '$want'"
done
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libqt6widgets6 libssl3 libicu72 libc6; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
contents=$(dpkg-deb --contents "$deb")
for file in ./usr/bin/cloakwing ./usr/bin/cloakwing-cli ./usr/share/cloakwing/Cloake.png \
            ./usr/share/applications/cloakwing.desktop \
            ./usr/share/icons/hicolor/256x256/apps/cloakwing.png \
            ./usr/share/icons/hicolor/scalable/apps/cloakwing.svg; do
    grep -q " $file\$" <<<"$contents" || fail "the .deb lacks $file"
done
listing=$(tar -tzf "$tgz")
grep -q "/bin/cloakwing$" <<<"$listing" || fail "the .tar.gz lacks bin/cloakwing"

install_package
"$(dirname "$0")/check_installed_program.sh" /usr
echo "$(basename "$deb") and $(basename "$tgz") built, checked, installed and started"
