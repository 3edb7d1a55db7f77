#!/usr/bin/env bash
# Runs inside the Debian 11 build root: builds the static libraries Debian 11 does not ship
# (ISA-L's libisal.a, libyuv, which Debian 11 lacks altogether, libdeflate with a pkg-config file) from Debian's own source
# packages, and installs them with their headers and licences under /opt/zentu-static. It builds
# libjpeg-turbo too: Debian 11's static library is 2.0.6, and the native build's 2.1.5 encodes
# faster, so the portable binary takes the same release as the native one.
#   portable-static-deps.sh STAMP    (STAMP is written to /opt/zentu-static/.complete at the end)
set -euo pipefail
prefix=/opt/zentu-static
src=/usr/local/src/zentu
rm -rf "$prefix" "$src"
mkdir -p "$prefix/lib/pkgconfig" "$prefix/include" "$prefix/share/licenses" "$src"

# Debian 11's ISA-L source is no longer served; Debian 12's packs the same upstream release.
echo "deb-src http://deb.debian.org/debian bookworm main" >/etc/apt/sources.list.d/zentu-sources.list
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
cd "$src"
apt-get source -qq libisal/bookworm libyuv/bookworm libjpeg-turbo/bookworm libdeflate/bookworm \
  >source.log 2>&1 || { cat source.log; exit 1; }

# ISA-L: only the deflate part (igzip and the checksums it uses).
cd "$src"/libisal-*/
make -s -f Makefile.unx -j"$(nproc)" units=igzip lib
cp bin/isa-l.a "$prefix/lib/libisal.a"
mkdir -p "$prefix/include/isa-l"
cp include/*.h "$prefix/include/isa-l/"
cp isa-l.h "$prefix/include/" 2>/dev/null || true
cat >"$prefix/lib/pkgconfig/libisal.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libisal
Description: ISA-L, deflate part, built statically for the portable build
Version: $(dpkg-parsechangelog -S Version | sed 's/-.*//')
Libs: -L\${libdir} -lisal
Cflags: -I\${includedir}
PC
cp debian/copyright "$prefix/share/licenses/libisal.copyright"

# libyuv: the static library alone, without JPEG (the program gives it none to decode).
cd "$src"/libyuv-*/
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_JPEG=ON >/dev/null
cmake --build build --target yuv
cp build/libyuv.a "$prefix/lib/"
cp -r include/libyuv include/libyuv.h "$prefix/include/"
cp debian/copyright "$prefix/share/licenses/libyuv.copyright"

# libdeflate (the PNG encoder's Adler-32): Debian 11's 1.7 ships no pkg-config file; Debian 12's
# release, the native build's, built as a static library.
cd "$src"/libdeflate-*/
make -s -j"$(nproc)" libdeflate.a CFLAGS="-O2 -fPIC"
cp libdeflate.a "$prefix/lib/"
cp libdeflate.h "$prefix/include/"
cat >"$prefix/lib/pkgconfig/libdeflate.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libdeflate
Description: libdeflate, built statically for the portable build
Version: $(dpkg-parsechangelog -S Version | sed 's/-.*//')
Libs: -L\${libdir} -ldeflate
Cflags: -I\${includedir}
PC
cp debian/copyright "$prefix/share/licenses/libdeflate.copyright"

# libjpeg-turbo: the static libraries with their SIMD code (nasm), no shared objects. It
# installs its own pkg-config file, which the build then finds before the system's.
cd "$src"/libjpeg-turbo-*/
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR="$prefix/lib" -DENABLE_SHARED=OFF \
  -DENABLE_STATIC=ON -DWITH_TURBOJPEG=ON -DWITH_JAVA=OFF -DREQUIRE_SIMD=ON >/dev/null
cmake --build build
cmake --install build >/dev/null
test -f "$prefix/lib/libturbojpeg.a" -a -f "$prefix/lib/pkgconfig/libturbojpeg.pc"
cp debian/copyright "$prefix/share/licenses/libjpeg-turbo.copyright"

echo "$1" >"$prefix/.complete"
