#!/usr/bin/env bash
# Builds the .deb and .tar.gz, checks their contents and metadata, then installs the .deb on
# this machine with apt, starts the installed program, and removes the package again.
# Needs root; skipped (77) elsewhere. Usage: check_deb.sh <build-dir>
set -euo pipefail
build=$(realpath "$1")
if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
    echo "skipped: needs root and apt-get"
    exit 77
fi
out=$(mktemp -d)
was_installed=$(dpkg-query -W -f='${Status}' cloakwing 2>/dev/null | grep -c "install ok installed" || true)
cleanup() {
    if [ "$was_installed" = 0 ] && dpkg-query -W cloakwing >/dev/null 2>&1; then
        DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq cloakwing >/dev/null 2>&1 || true
    fi
    rm -rf "$out"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$out" && cpack --config "$build/CPackConfig.cmake" -G "DEB;TGZ" >/dev/null)
deb=$(ls "$out"/cloakwing_*.deb)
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

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
"$(dirname "$0")/check_installed_program.sh" /usr
echo "$(basename "$deb") and $(basename "$tgz") built, checked, installed and started"
