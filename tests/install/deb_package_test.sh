#!/usr/bin/env bash
# Builds the Debian package of a build folder with cpack and checks its control fields and contents:
# the name, section and maintainer, Depends worked out from the libraries the programs link, and
# the files a user expects under /usr.
# Usage: deb_package_test.sh BUILD_DIR WITH_GUI(ON|OFF)
source "$(dirname "$0")/common.sh"
build=$1
gui=$2

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }
debs=("$work"/out/lumatrans_*_"$(dpkg --print-architecture)".deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { ls "$work/out" >&2; fail "no single lumatrans_VERSION_ARCH.deb"; }
deb=${debs[0]}

info=$(dpkg-deb --info "$deb")
field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == lumatrans ]] || fail "Package is '$(field Package)'"
[[ $(field Section) == graphics ]] || fail "Section is '$(field Section)'"
[[ $(field Maintainer) == *@* ]] || fail "Maintainer has no address"
[[ -n $(field Description) ]] || fail "no Description"
depends=$(field Depends)
wanted=(libjpeg62-turbo libpng16-16 libcurl libsodium libcairo2)
[[ $gui == ON ]] && wanted+=(libqt6widgets6)
for lib in "${wanted[@]}"; do
  grep -q "\\b$lib" <<<"$depends" || fail "Depends does not name $lib: $depends"
done

contents=$(dpkg-deb --contents "$deb" | awk '{ print $NF }')
wanted=(./usr/bin/lumatrans-cli ./usr/share/lumatrans/help/help.html
  ./usr/share/man/man1/lumatrans-cli-convert.1 ./usr/share/bash-completion/completions/lumatrans-cli)
[[ $gui == ON ]] && wanted+=(./usr/bin/lumatrans ./usr/share/applications/lumatrans.desktop
  ./usr/share/icons/hicolor/scalable/apps/lumatrans.svg ./usr/share/icons/hicolor/48x48/apps/lumatrans.png)
for file in "${wanted[@]}"; do
  grep -qx -- "$file" <<<"$contents" || fail "the package lacks $file"
done
! grep -q '^\./usr/local' <<<"$contents" || fail "the package installs under /usr/local"
echo "$(basename "$deb"): Depends: $depends"
echo "$info" | grep -E '^ (Package|Version|Section|Installed-Size):'
