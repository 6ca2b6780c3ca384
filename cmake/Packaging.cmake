# The Debian package: `cpack -G DEB` in a build folder makes lumatrans_VERSION_ARCH.deb from the
# install rules. dpkg-shlibdeps (dpkg-dev) works out the library packages the programs need.

set(LUMA_PACKAGE_MAINTAINER "Lumatrans maintainers <maintainers@lumatrans.invalid>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME lumatrans)
set(CPACK_PACKAGE_VENDOR "Lumatrans")
set(CPACK_PACKAGE_CONTACT "${LUMA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch image converter with presets, thumbnail galleries and FTP upload")
set(CPACK_PACKAGE_DESCRIPTION
  "Lumatrans converts many images at once with one of five presets: size, format, colour depth,\n\
text and image watermarks, new names and a destination folder. It reads and writes BMP, JPEG, GIF,\n\
PCX, PNG and TIFF and reads WMF and EMF. It also makes HTML thumbnail galleries and sends the\n\
results to an FTP server.\n\
\n\
The package holds the desktop program (lumatrans) and the same engine for the terminal\n\
(lumatrans-cli).")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The desktop program draws through a Qt platform plugin; the help page and "open the result" go
# through xdg-open; text watermarks need at least one font.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-dejavu-core")

include(CPack)
