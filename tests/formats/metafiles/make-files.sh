#!/usr/bin/env bash
# Remakes the metafiles of this folder and their reference renders from the SVG drawings with the
# office suite's drawing program (Debian: libreoffice-draw) and ImageMagick. Not run by the
# tests; the files it made are kept beside it.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work"
for name in drawing badge; do
  soffice --headless --convert-to wmf --outdir . "$name.svg"
  soffice --headless --convert-to emf --outdir . "$name.svg"
  for kind in wmf emf; do
    # The drawing program renders the metafile on a page; the reference is the drawing on
    # white, cut to its content.
    soffice --headless --convert-to png --outdir "$work/$kind" "$name.$kind"
    convert "$work/$kind/$name.png" -alpha remove -background white -trim +repage -type TrueColor \
      "$name-$kind-reference.png"
  done
done
