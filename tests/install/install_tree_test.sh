#!/usr/bin/env bash
# Installs a build folder into a temporary DESTDIR and checks what arrives: exactly the expected
# files, a program that runs from there, manual pages that groff reads without warnings, and a bash
# completion that offers commands, options, option values and files.
# Usage: install_tree_test.sh BUILD_DIR WITH_GUI(ON|OFF)
source "$(dirname "$0")/common.sh"
build=$1
gui=$2

DESTDIR="$work/root" cmake --install "$build" --prefix /usr/local >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install"; }
prefix="$work/root/usr/local"
cli="$prefix/bin/lumatrans-cli"

commands=$("$cli" --help | awk '/^Commands:/ { on = 1; next } on && NF { print $1 }')
[[ -n $commands ]] || fail "the installed lumatrans-cli lists no commands"

expected=(bin/lumatrans-cli share/lumatrans/help/help.html share/man/man1/lumatrans-cli.1
  share/bash-completion/completions/lumatrans-cli)
for command in $commands; do expected+=("share/man/man1/lumatrans-cli-$command.1"); done
if [[ $gui == ON ]]; then
  expected+=(bin/lumatrans share/applications/lumatrans.desktop share/man/man1/lumatrans.1
    share/icons/hicolor/scalable/apps/lumatrans.svg)
  for size in 16 22 24 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/lumatrans.png")
  done
fi
diff -u <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f -printf '%P\n' | sort) ||
  fail "installed files differ from the expected list (- expected, + installed)"
[[ -z $(cd "$work/root" && find . -path ./usr/local -prune -o -type f -print) ]] || fail "files outside the prefix"
[[ -x $cli ]] || fail "lumatrans-cli is not executable"

# Manual pages: groff reports malformed requests and unknown escapes as warnings.
for page in "$prefix"/share/man/man1/*.1; do
  warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed on $(basename "$page")"
  [[ -z $warnings ]] || fail "groff warns on $(basename "$page"): $warnings"
  grep -q '^\.SH SYNOPSIS' "$page" || fail "$(basename "$page") has no synopsis"
done
grep -q -- '\\-\\-recursive' "$prefix/share/man/man1/lumatrans-cli-convert.1" ||
  fail "the convert page does not describe --recursive"

# Completion, run the way bash runs it; without the bash-completion package files come from compgen.
mkdir -p "$work/cwd/sub"
touch "$work/cwd/pic.jpg"
complete_line() {
  (cd "$work/cwd" && bash --norc --noprofile -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _lumatrans_cli
    printf "%s\n" "${COMPREPLY[@]}"' _ "$prefix/share/bash-completion/completions/lumatrans-cli" "$@")
}
# words typed | one word the completion must offer | one it must not
cases=(
  "lumatrans-cli co|convert|info"
  "lumatrans-cli |thumbs|"
  "lumatrans-cli convert --pre|--preset|--recursive"
  "lumatrans-cli convert --format p|png|jpg"
  "lumatrans-cli convert --preset W|Website|Email"
  "lumatrans-cli thumbs --out|--output|"
  "lumatrans-cli profiles a|add|remove"
  "lumatrans-cli info p|pic.jpg|"
  "lumatrans-cli convert --image p|pic.jpg|"
  "lumatrans-cli convert --output |sub|pic.jpg"
)
for case in "${cases[@]}"; do
  IFS='|' read -r line want unwanted <<<"$case"
  read -r -a words <<<"$line"
  [[ $line == *" " ]] && words+=("")
  got=$(complete_line "${words[@]}")
  grep -qx -- "$want" <<<"$got" || fail "completing '$line' does not offer $want (got: ${got//$'\n'/ })"
  [[ -z $unwanted ]] || ! grep -qx -- "$unwanted" <<<"$got" || fail "completing '$line' offers $unwanted"
done
echo "installed $(printf '%s\n' "${expected[@]}" | wc -l) files; manual pages and completion checked"
