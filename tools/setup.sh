#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the program need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config
  # libraries the program links
  libsqlite3-dev libcurl4-openssl-dev libssl-dev ca-certificates
  zlib1g-dev liblz4-dev libxxhash-dev
  libproj-dev proj-data
  libexpat1-dev libhttp-parser-dev nlohmann-json3-dev libshp-dev
  qt6-base-dev
  fonts-dejavu-core fonts-inconsolata fonts-wqy-microhei
  libcpp-httplib-dev
  # build-time data sources
  gdal-data
  # tests, benchmarks and the reference tools they compare against
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
  gdal-bin gpsbabel libxml2-utils shapelib proj-bin sqlite3 gzip curl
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
