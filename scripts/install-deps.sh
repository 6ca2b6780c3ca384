#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those missing.
# Quiet and quick when everything is already there; apt-get update runs only when something is missing.
set -euo pipefail

build_packages=(
  cmake ninja-build g++ pkg-config python3 dpkg-dev
  libjpeg62-turbo-dev libpng-dev zlib1g-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core libcairo2-dev
  libcurl4-openssl-dev libsodium-dev libicu-dev libexiv2-dev liblcms2-dev
  libwebp-dev libheif-dev libjxl-dev
  qt6-base-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)

# Peer tools the tests use to cross-check what our readers and writers do, the browser that renders
# the gallery pages at a phone's and a desktop's width, and the FTP server and proxies the FTP
# tests run on 127.0.0.1.
test_packages=(
  python3-pil imagemagick libtiff-tools giflib-tools libjpeg-turbo-progs
  webp libheif-examples libjxl-tools
  python3-html5lib chromium xvfb xdg-utils
  python3-pyftpdlib python3-openssl openssl microsocks dante-server curl
  desktop-file-utils groff-base git exiv2
)

# Optional: clang with libFuzzer, only for the fuzzing builds (fuzz/README.md).
fuzz_packages=(clang)

want=("${build_packages[@]}")
for arg in "$@"; do
  case "$arg" in
    --test) want+=("${test_packages[@]}") ;;
    --fuzz) want+=("${fuzz_packages[@]}") ;;
  esac
done

missing=()
for pkg in "${want[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done

[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}" >&2
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq >&2
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
