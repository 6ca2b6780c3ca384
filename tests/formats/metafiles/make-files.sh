#!/usr/bin/env bash
# Remakes the metafiles of this folder and their reference renders from drawing.svg with the
# office suite's drawing program (Debian: libreoffice-draw) and ImageMagick. Not run by the
# tests; the files it made are kept beside it.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work"
soffice --headless --convert-to wmf --outdir . drawing.svg
soffice --headless --convert-to emf --outdir . drawing.svg
for kind in wmf emf; do
  # The drawing program renders the metafile on a page; the reference is the drawing on white,
  # cut to its content.
  soffice --headless --convert-to png --outdir "$work/$kind" "drawing.$kind"
  convert "$work/$kind/drawing.png" -alpha remove -background white -trim +repage -type TrueColor \
    "drawing-$kind-reference.png"
done
