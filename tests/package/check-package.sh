#!/usr/bin/env bash
# Builds the Debian package from the finished build (CPack, no rebuild), unpacks it into a
# scratch root as dpkg would install it, and checks what an installed Quillmere needs: the
# program, the launcher, the template in the data folder, the menu entry, every icon size,
# the software-centre metadata, and the run-time packages it declares.
#   check-package.sh <build folder> <scratch folder> <application id>
set -euo pipefail
build=$1 scratch=$2 appid=$3
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

rm -rf "$scratch"
mkdir -p "$scratch"
(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
    { cat "$scratch/cpack.log" >&2; fail "cpack could not build the package"; exit 1; }
debs=("$scratch"/out/quillmere_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { fail "expected one quillmere_*.deb, found: ${debs[*]}"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# The run-time packages: the libraries it links (found by dpkg-shlibdeps) and what it loads.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
names=$(sed 's/ ([^)]*)//g; s/ *| */\n/g; s/, /\n/g' <<<"$depends")
for p in libqt6widgets6 libqt6printsupport6 libqt6sql6 libqt6gui6 libqt6core6 libqt6sql6-sqlite libzip4 \
         qt6-qpa-plugins fonts-liberation libc6 libstdc++6 libqt6keychain1 libsecret-1-0; do
    grep -Fqx "$p" <<<"$names" || fail "Depends lacks $p"
done

root=$scratch/root
dpkg -x "$deb" "$root"

# Files where an installed program looks for them.
[ -x "$root/usr/bin/quillmere" ] || fail "usr/bin/quillmere missing or not executable"
[ -x "$root/usr/bin/quillmere-launcher" ] || fail "usr/bin/quillmere-launcher missing or not executable"
cmp -s "$root/usr/share/quillmere/empty.mdb" "$build/bin/empty.mdb" ||
    fail "usr/share/quillmere/empty.mdb is not the template the build made"
[ -e "$root/usr/bin/empty.mdb" ] && fail "the template is also in usr/bin"
[ -f "$root/usr/share/doc/quillmere/copyright" ] || fail "usr/share/doc/quillmere/copyright missing"
file -b "$root/usr/bin/quillmere" | grep -q "not stripped" && fail "the program is not stripped"

# The menu entry.
desktop=$root/usr/share/applications/$appid.desktop
if [ -f "$desktop" ]; then
    out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate refused $appid.desktop"
    [ -z "$out" ] || fail "desktop-file-validate: $out"
    key() { sed -n "s/^$1=//p" "$desktop"; }
    [ "$(key Exec)" = quillmere-launcher ] || fail "the menu entry does not start quillmere-launcher: $(key Exec)"
    [ "$(key Icon)" = quillmere ] || fail "the menu entry's icon is not quillmere: $(key Icon)"
    [ "$(key Categories)" = "Office;Finance;" ] || fail "categories: $(key Categories)"
    [ -n "$(key Comment)" ] || fail "the menu entry has no comment"
else
    fail "usr/share/applications/$appid.desktop missing"
fi

# The icon: the drawing itself and each size rendered from it, at that size.
icons=$root/usr/share/icons/hicolor
[ -f "$icons/scalable/apps/quillmere.svg" ] || fail "scalable icon missing"
for size in 16 22 24 32 48 64 128 256; do
    png=$icons/${size}x${size}/apps/quillmere.png
    if [ -f "$png" ]; then
        file -b "$png" | grep -q "PNG image data, $size x $size," || fail "$png is not a ${size}x${size} PNG: $(file -b "$png")"
    else
        fail "icon ${size}x${size} missing"
    fi
done

# What software centres show.
metainfo=$root/usr/share/metainfo/$appid.metainfo.xml
if [ -f "$metainfo" ]; then
    appstreamcli validate --no-net "$metainfo" >"$scratch/appstream.log" 2>&1 ||
        { cat "$scratch/appstream.log" >&2; fail "appstreamcli validate refused the metainfo"; }
    grep -q "<launchable type=\"desktop-id\">$appid.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not name the menu entry"
    grep -q "<screenshot type=\"default\">" "$metainfo" || fail "the metainfo has no screenshot"
else
    fail "usr/share/metainfo/$appid.metainfo.xml missing"
fi

# The launcher starts the program in Documents/Quillmere, making it on the first start, and
# finds the program beside itself. A stand-in program reports the folder it was started in.
bin=$scratch/launch/bin home=$scratch/launch/home
mkdir -p "$bin" "$home"
cp "$root/usr/bin/quillmere-launcher" "$bin/"
printf '#!/bin/sh\npwd\n' >"$bin/quillmere"
chmod +x "$bin/quillmere"
started=$(cd / && env -u XDG_CONFIG_HOME HOME="$home" "$bin/quillmere-launcher") || fail "the launcher failed"
[ "$started" = "$home/Documents/Quillmere" ] || fail "the launcher started the program in '$started'"
# A desktop whose Documents folder has another name (a translated one) is followed.
mkdir -p "$home/.config"
echo 'XDG_DOCUMENTS_DIR="$HOME/Dokumente"' >"$home/.config/user-dirs.dirs"
started=$(cd / && env -u XDG_CONFIG_HOME HOME="$home" "$bin/quillmere-launcher") || fail "the launcher failed"
if command -v xdg-user-dir >/dev/null; then
    [ "$started" = "$home/Dokumente/Quillmere" ] || fail "the launcher ignored the desktop's Documents folder: '$started'"
fi

[ $failures -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "the package is whole"
