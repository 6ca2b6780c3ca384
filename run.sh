#!/usr/bin/env bash
# Installs what is missing, builds the Release configuration and starts the desktop program
# lumatrans, or the terminal program lumatrans-cli when the first argument is one of its commands.
# Programs run in the caller's current folder, so relative paths in the arguments work.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$here/build/release"

"$here/scripts/install-deps.sh"

cli=false
case "${1:-}" in
  convert | presets | info | thumbs | profiles | firewalls | upload | help | -h | --help | --version) cli=true ;;
esac

echo "== Configuring $build" >&2
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMA_BUILD_TESTS=OFF -DLUMA_BUILD_BENCH=OFF >/dev/null
# A terminal command needs only lumatrans-cli, which builds much faster than the desktop program.
targets=(lumatrans-cli)
have_gui=false
if [[ $cli == false ]] && grep -q '^build src/app/lumatrans:' "$build/build.ninja"; then
  have_gui=true
  targets+=(lumatrans)
fi
echo "== Building ${targets[*]} (the first build takes a few minutes)" >&2
cmake --build "$build" --target "${targets[@]}"

if [[ $cli == false && $have_gui == true ]]; then
  if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" || -n "${QT_QPA_PLATFORM:-}" ]]; then
    exec "$build/src/app/lumatrans" "$@"
  fi
  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset), so the desktop program cannot start; the terminal program works:" >&2
  exec "$build/src/cli/lumatrans-cli" --help
fi
if [[ $# -eq 0 ]]; then set -- --help; fi
exec "$build/src/cli/lumatrans-cli" "$@"
