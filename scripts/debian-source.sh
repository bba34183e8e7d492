# shellcheck shell=bash
# Sourced by scripts/setup.sh and the scripts that cross-build: how Debian's packages are
# installed, once for all of them, and how the source packages they cross-build are fetched.
# Defines `as_root`, `install_missing` and `fetch_source`.

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

# Installs those of the named packages that are not installed yet.
install_missing() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# fetch_source NAME PACKAGE VERSION SERIES DIR: unpacks the source package PACKAGE at VERSION
# into DIR, patches applied, as Debian builds it. The source list is the machine's own archive
# with deb-src added beside it. A machine set up before the archive moved on has a release
# whose source is gone; then the newest source whose version starts with SERIES is the
# nearest, and NAME tells the user which one was built.
fetch_source() {
  local name=$1 package=$2 version=$3 series=$4 dir=$5 candidate
  if ! apt-cache showsrc "$package" 2>/dev/null | grep -q "^Package: $package\$"; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      "${as_root[@]}" tee /etc/apt/sources.list.d/cloakwing-deb-src.sources >/dev/null
    "${as_root[@]}" apt-get update -qq
  fi
  for candidate in "$version" $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' |
    grep -F "$series" | sort -rV); do
    if (cd "$dir" && apt-get source -qq "$package=$candidate" >/dev/null 2>&1); then
      [ "$candidate" = "$version" ] ||
        echo "$name $version's source is gone from the archive; built $candidate" >&2
      return 0
    fi
  done
  echo "no source package of $name $version found" >&2
  return 1
}
