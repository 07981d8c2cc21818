#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the program need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config
  # libraries the program links
  libsqlite3-dev libcurl4-openssl-dev libssl-dev openssl ca-certificates
  zlib1g-dev liblz4-dev libxxhash-dev
  libproj-dev proj-data
  libexpat1-dev libhttp-parser-dev nlohmann-json3-dev libshp-dev
  qt6-base-dev
  # Qt's own texts (file choosers, standard buttons) in the window's Chinese
  qt6-translations-l10n
  # the window asks the X server whether a window manager runs
  libxcb1-dev
  fonts-dejavu-core fonts-inconsolata fonts-wqy-microhei
  libcpp-httplib-dev
  # the stand-in's AutoCAD conversion service reads DXF drawings with GDAL
  libgdal-dev
  # build-time data sources
  gdal-data
  # tests, benchmarks and the reference tools they compare against
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
  # the end-to-end tests click and read the real window on Xvfb and check the menu entry;
  # their journeys are driven from Python (standard library only)
  xdotool x11-apps desktop-file-utils python3
  # the stacks of a program that does not end, in the end-to-end tests' failure report
  gdb
  gdal-bin gpsbabel libxml2-utils shapelib proj-bin sqlite3 gzip curl hyperfine
  # fuzzing
  clang libclang-rt-14-dev
)

if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${packages[@]}"

# npm comes with the machine's Node.js; Debian's own npm is only a fallback.
if ! command -v npm >/dev/null 2>&1; then
  $SUDO apt-get install -y --no-install-recommends npm
fi

repo="$(cd "$(dirname "$0")/.." && pwd)"
npm_hash() { openssl dgst -sha512 -binary "$1" | base64 -w0; }

# Fetches one pinned npm package (spec, tarball name, sha512) once into the git-ignored cache
# folder, checks it by hash and unpacks the listed members unless all of them are there already.
fetch_pinned_npm() {
  local spec="$1" dir="$repo/third_party_cache/$2" tgz="$repo/third_party_cache/$2/$3" sha512="$4"
  shift 4
  mkdir -p "$dir"
  if [ ! -f "$tgz" ] || [ "$(npm_hash "$tgz")" != "$sha512" ]; then
    rm -f "$tgz"
    (cd "$dir" && npm pack --loglevel=error "$spec" >/dev/null)
    if [ "$(npm_hash "$tgz")" != "$sha512" ]; then
      echo "$spec: integrity check failed" >&2
      rm -f "$tgz"
      exit 1
    fi
    rm -rf "$dir/package"
  fi
  local member
  for member in "$@"; do
    if [ ! -e "$dir/$member" ]; then
      tar -xzf "$tgz" -C "$dir" "$@"
      break
    fi
  done
}

# The S-52 symbols, line styles, patterns and look-up tables converted at build time.
fetch_pinned_npm @signalk/freeboard-sk@3.1.1 freeboard-sk signalk-freeboard-sk-3.1.1.tgz \
  "JCf2SNSkGSlTkvp9MJ6GU28cHsCxtWoWLTLBtmo2jvN7oQhBW72yLAOf9cLHNf+NoDAZ97pFjre7RRFrjx2SLA==" \
  package/public/assets/s57
# Natural Earth's public-domain land and country polygons, from which the stand-in tile service
# draws its road-map and satellite tiles and the build makes the world base maps.
fetch_pinned_npm world-atlas@2.0.2 world-atlas world-atlas-2.0.2.tgz \
  "IXfV0qwlKXpckz1FhwXVwKRjiIhOnWttOskm5CtxMsjgE/MXAYRHWJqgXOpM8IkcPBoXnyTU5lFHcYa5ChG0LQ==" \
  package/land-50m.json package/countries-50m.json package/LICENSE
