#!/usr/bin/env bash
# The Debian package as `cpack` builds it: the files of an installation under /usr, the
# libraries it needs declared, and the program unpacked from it renders the demo scene with no
# option but --render (it finds share/orvello beside its own folder).
#   deb_package_test.sh BUILD_DIR
set -uo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

(cd "$build" && cpack --config CPackConfig.cmake -B "$scratch/out") >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; echo "FAIL: cpack"; exit 1; }
debs=("$scratch"/out/orvello_*.deb)
[ -f "${debs[0]}" ] || { cat "$scratch/cpack.log"; echo "FAIL: cpack wrote no .deb"; exit 1; }
deb=${debs[0]}

listing=$(dpkg-deb -c "$deb") || fail "dpkg-deb cannot list the package"
for file in usr/bin/orvello usr/share/orvello/data.sdd usr/share/orvello/preview.png usr/share/orvello/dialog.png usr/share/xscreensaver/config/orvello.xml \
    usr/share/applications/orvello.desktop usr/share/man/man6/orvello.6 \
    usr/share/doc/orvello/LICENSE; do
    grep -qE " \./$file\$" <<<"$listing" || fail "the package does not hold /$file"
done
grep -qE '^l.* \./usr/libexec/xscreensaver/orvello -> \.\./\.\./bin/orvello$' <<<"$listing" ||
    fail "the package does not link /usr/libexec/xscreensaver/orvello to the program"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = orvello ] || fail "package name '$(field Package)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
    fail "architecture '$(field Architecture)'"
[ -n "$(field Version)" ] || fail "no version"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
depends=$(field Depends)
for package in libc6 libstdc++6 libsdl2-2.0-0 libvorbisfile3 libunarr1 libjpeg62-turbo \
    libpng16-16 libglu1-mesa libgl1 libegl1 libseccomp2 libx11-6 libxinerama1 libxrandr2; do
    grep -qE "(^|, )${package//+/\\+}( |,|\$)" <<<"$depends" ||
        fail "Depends lacks $package: $depends"
done
dpkg-deb -I "$deb" >/dev/null || fail "dpkg-deb cannot read the control data"

dpkg-deb -x "$deb" "$scratch/root" || fail "dpkg-deb cannot unpack the package"
mkdir -p "$scratch/config" "$scratch/work"
(cd "$scratch/work" && HOME=$scratch XDG_CONFIG_HOME=$scratch/config \
    "$scratch/root/usr/bin/orvello" --render "$scratch/demo.png") >"$scratch/run.log" 2>&1 ||
    { cat "$scratch/run.log"; fail "the unpacked program did not render the demo"; }
# A 1024 x 768 PNG: the signature, then the header's width and height.
header=$(od -An -tx1 -N24 "$scratch/demo.png" 2>/dev/null | tr -d ' \n')
[ "$header" = 89504e470d0a1a0a0000000d4948445200000400""00000300 ] ||
    fail "the unpacked program wrote no 1024 x 768 PNG"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "ok: $(basename "$deb"), $(wc -l <<<"$listing") entries; Depends: $depends"
