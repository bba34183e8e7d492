# What the checks that install the .deb on this machine share: they run only as root while
# no other apt or dpkg holds the package database (skipped, 77, otherwise), build the package
# into a scratch folder, and remove it again on the way out unless it was installed before.
# Sourced with the build folder in $build; sets $out, $deb and $was_installed.

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "skipped: $*"; exit 77; }

dpkg_is_busy() {
    # dpkg and apt hold these with fcntl locks; taking one for an instant tells whether
    # someone else has it.
    python3 - <<'PY'
import fcntl, sys
for name in ("/var/lib/dpkg/lock-frontend", "/var/lib/dpkg/lock"):
    try:
        with open(name, "r+") as lock:
            fcntl.lockf(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except FileNotFoundError:
        pass
    except OSError:
        sys.exit(0)
sys.exit(1)
PY
}

if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
    skip "needs root and apt-get"
fi
if dpkg_is_busy; then
    skip "another apt or dpkg is using the package database"
fi

out=$(mktemp -d)
was_installed=$(dpkg-query -W -f='${Status}' cloakwing 2>/dev/null | grep -c "install ok installed" || true)
remove_package() {
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq -o DPkg::Lock::Timeout=60 cloakwing \
        >/dev/null 2>&1
}
deb_session_cleanup() {
    if [ "$was_installed" = 0 ] && dpkg-query -W cloakwing >/dev/null 2>&1; then
        remove_package || true
    fi
    rm -rf "$out"
}
trap deb_session_cleanup EXIT

build_packages() {
    (cd "$out" && cpack --config "$build/CPackConfig.cmake" -G "$1" >/dev/null)
    deb=$(ls "$out"/cloakwing_*.deb)
}

install_package() {
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=60 "$deb" \
        >/dev/null
}
