#!/usr/bin/env bash
# Builds the Debian package (build-deb/vemto_0.05_amd64.deb) with Debian's
# hardening flags and checks it: lintian reports no error, the unpacked package
# holds every file it should, its vemto runs, its manual pages render without
# warnings, and its AppStream metadata validates.
#   tools/package.sh
source "$(dirname "$0")/common.sh"
cd "$(dirname "$0")/.."
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
quietly cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=None -DVEMTO_BUILD_GUI=ON -DVEMTO_BUILD_TESTS=OFF \
  -DVEMTO_WERROR=ON -DVEMTO_STATIC_COMMAND=OFF \
  "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
cmake --build build-deb
rm -f build-deb/vemto_*.deb
(cd build-deb && quietly cpack)
deb=$(ls build-deb/vemto_*.deb)
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends

lintian_log=$(mktemp)
lintian --tag-display-limit 0 "$deb" >"$lintian_log" 2>&1 || true
cat "$lintian_log"
if grep -q '^E:' "$lintian_log"; then
  echo "package: lintian reports errors" >&2
  exit 1
fi

root=$(mktemp -d)
trap 'rm -rf "$root" "$lintian_log"' EXIT
dpkg-deb -x "$deb" "$root"
for file in usr/bin/vemto usr/bin/vemto_gui usr/share/applications/vemto.desktop \
            usr/share/icons/hicolor/48x48/apps/vemto.png usr/share/icons/hicolor/scalable/apps/vemto.svg \
            usr/share/mime/packages/vemto-s98.xml usr/share/man/man1/vemto.1.gz usr/share/man/man1/vemto_gui.1.gz \
            usr/share/metainfo/io.github.vemto.metainfo.xml usr/share/doc/vemto/copyright usr/share/doc/vemto/changelog.gz; do
  [ -e "$root/$file" ] || { echo "package: $file is missing" >&2; exit 1; }
done
"$root/usr/bin/vemto" --version
for page in vemto vemto_gui; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "package: man $page warns:" >&2; echo "$warnings" >&2; exit 1; }
done
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/io.github.vemto.metainfo.xml" ||
  { echo "package: the AppStream metadata does not validate" >&2; exit 1; }
desktop-file-validate "$root/usr/share/applications/vemto.desktop"
echo "package: $deb checked"
