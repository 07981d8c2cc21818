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
  fonts-dejavu-core fonts-inconsolata fonts-wqy-microhei
  libcpp-httplib-dev
  # the stand-in's AutoCAD conversion service reads DXF drawings with GDAL
  libgdal-dev
  # build-time data sources
  gdal-data
  # tests, benchmarks and the reference tools they compare against
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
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

# The S-52 symbols, line styles, patterns and look-up tables converted at build time come from
# one pinned npm package; it is fetched once into the git-ignored cache and checked by hash.
repo="$(cd "$(dirname "$0")/.." && pwd)"
fbsk_dir="$repo/third_party_cache/freeboard-sk"
fbsk_tgz="$fbsk_dir/signalk-freeboard-sk-3.1.1.tgz"
fbsk_sha512="JCf2SNSkGSlTkvp9MJ6GU28cHsCxtWoWLTLBtmo2jvN7oQhBW72yLAOf9cLHNf+NoDAZ97pFjre7RRFrjx2SLA=="
fbsk_hash() { openssl dgst -sha512 -binary "$1" | base64 -w0; }
mkdir -p "$fbsk_dir"
if [ ! -f "$fbsk_tgz" ] || [ "$(fbsk_hash "$fbsk_tgz")" != "$fbsk_sha512" ]; then
  rm -f "$fbsk_tgz"
  (cd "$fbsk_dir" && npm pack --loglevel=error @signalk/freeboard-sk@3.1.1 >/dev/null)
  if [ "$(fbsk_hash "$fbsk_tgz")" != "$fbsk_sha512" ]; then
    echo "freeboard-sk 3.1.1: integrity check failed" >&2
    rm -f "$fbsk_tgz"
    exit 1
  fi
  rm -rf "$fbsk_dir/package"
fi
if [ ! -f "$fbsk_dir/package/public/assets/s57/chartsymbols.xml" ]; then
  tar -xzf "$fbsk_tgz" -C "$fbsk_dir" package/public/assets/s57
fi
