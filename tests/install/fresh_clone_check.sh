#!/usr/bin/env bash
# Follows the README on a fresh clone of what is committed: `./run.sh convert` started from another
# folder, with relative paths and a glob, builds lumatrans-cli alone with ninja's progress showing
# and converts the files into a relative output folder. A Release build from nothing is too slow
# for every ctest run, so test.sh runs this once; ccache is used when it is installed.
source "$(dirname "$0")/common.sh"
repo=$(cd "$(dirname "$0")/../.." && pwd)

if git -C "$repo" rev-parse --git-dir >/dev/null 2>&1; then
  git clone --quiet "$repo" "$work/clone"
else
  # Not a git checkout (an unpacked archive): the tree without its build folders stands in.
  mkdir "$work/clone"
  tar -C "$repo" --exclude=./build -cf - . | tar -C "$work/clone" -xf -
fi
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR="$work" CCACHE_NOHASHDIR=1
fi

mkdir -p "$work/photos"
cp "$work/clone/fuzz/corpus/bmp/rgb.bmp" "$work/photos/first photo.bmp"
cp "$work/clone/fuzz/corpus/bmp/rgb.bmp" "$work/photos/second.bmp"
(cd "$work/photos" && ../clone/run.sh convert --format png --output converted ./*.bmp) >"$work/run.log" 2>&1 ||
  { tail -n 30 "$work/run.log" >&2; fail "./run.sh convert failed"; }

grep -q '^\[1/[0-9]*\]' "$work/run.log" || { head -n 20 "$work/run.log" >&2; fail "no build progress shown"; }
[[ ! -e $work/clone/build/release/src/app/lumatrans ]] || fail "a terminal command also built the desktop program"
count=$(find "$work/photos/converted" -name '*.png' -type f | wc -l)
[[ $count -eq 2 ]] || { tail -n 30 "$work/run.log" >&2; fail "expected 2 PNG files in photos/converted, found $count"; }
echo "fresh clone: lumatrans-cli built alone, 2 files converted with relative paths"
