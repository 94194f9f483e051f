#!/usr/bin/env bash
# The built .deb, unpacked into a temporary root as dpkg would unpack it: the
# files are where Linux hosts and desktops look for them, the dependencies
# were computed (and name the libraries JUCE opens itself), the unpacked
# renderer renders through the unpacked VST3 bundle, passing audio through
# unchanged at Entropy 0, and the unpacked program opens its window.
#   check_package.sh QUILLMERE.deb [EMULATOR...]
# A package for another architecture (arm64 on an x86 machine) has its
# programs run by the EMULATOR command (qemu-aarch64-static -L ...).
set -euo pipefail
# The program's window needs an X screen: a virtual one when there is none.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$@"
fi
deb=$1
run=("${@:2}")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_file() { [ -f "$root/$1" ] || fail "no file $1"; }

dpkg-deb -x "$deb" "$root"

# The VST3 bundle keeps each architecture's module in a folder of its own.
architecture=$(dpkg-deb -f "$deb" Architecture)
case $architecture in
    amd64) module_folder=x86_64-linux ;;
    arm64) module_folder=aarch64-linux ;;
    *) fail "no VST3 module folder known for architecture $architecture"; module_folder=unknown ;;
esac
expect_file usr/lib/vst3/QuillMere.vst3/Contents/$module_folder/QuillMere.so
expect_file usr/lib/lv2/QuillMere.lv2/manifest.ttl
expect_file usr/lib/lv2/QuillMere.lv2/libQuillMere.so
[ -x "$root/usr/bin/quillmere" ] || fail "usr/bin/quillmere is not an executable"
[ -x "$root/usr/bin/quillmere-render" ] || fail "usr/bin/quillmere-render is not an executable"
[ -x "$root/usr/lib/quillmere/quillmere-snapshot" ] || fail "usr/lib/quillmere/quillmere-snapshot is not an executable"

desktop=$root/usr/share/applications/quillmere.desktop
expect_file usr/share/applications/quillmere.desktop
grep -qx 'Exec=quillmere' "$desktop" || fail "the desktop entry does not start quillmere"
grep -qx 'Icon=quillmere' "$desktop" || fail "the desktop entry does not name the icon"
grep -q '^Categories=.*AudioVideo;' "$desktop" && grep -q '^Categories=.*Audio;' "$desktop" || fail "the desktop entry is not in Audio and AudioVideo"

for size in 16 22 24 32 48 64 128 256; do
    icon=usr/share/icons/hicolor/${size}x${size}/apps/quillmere.png
    expect_file "$icon"
    # A PNG's width and height are the big-endian words at bytes 16 and 20.
    dimensions=$(od -An -tu1 -j16 -N8 "$root/$icon" 2>/dev/null | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')
    [ "$dimensions" = "${size}x${size}" ] || fail "$icon is $dimensions"
done

for page in quillmere quillmere-render; do
    expect_file usr/share/man/man1/$page.1.gz
done
zcat "$root/usr/share/man/man1/quillmere-render.1.gz" | grep -q 'output\\-dir' || fail "the renderer's manual page lacks its --output-dir option"
expect_file usr/share/doc/quillmere/copyright
expect_file usr/share/doc/quillmere/changelog.gz

# Computed from the binaries, so naming the packages this release calls the
# libraries by (Debian 13's libasound2t64, Debian 12's libasound2), and the
# X11 libraries JUCE opens itself.
depends=$(dpkg-deb -f "$deb" Depends)
multiarch=$(dpkg-architecture -A "$architecture" -qDEB_HOST_MULTIARCH 2>/dev/null)
for library in libc.so.6 libstdc++.so.6 libexpat.so.1 libsndfile.so.1 libasound.so.2; do
    package=$(dpkg-query -S "*/$multiarch/$library" 2>/dev/null | sed -n '1s/[:,].*//p')
    [ -n "$package" ] || { fail "no installed package holds $library"; continue; }
    grep -q "\(^\|, \)$package\( \|,\|$\)" <<< "$depends" || fail "Depends does not name $package (for $library): $depends"
done
for package in libx11-6 libxext6; do
    grep -q "\b$package\b" <<< "$depends" || fail "Depends does not name $package: $depends"
done
release=$(. /etc/os-release && echo "$VERSION_ID")
[[ "$(dpkg-deb -f "$deb" Version)" == *+deb$release ]] || fail "the version does not name Debian $release: $(dpkg-deb -f "$deb" Version)"
recommends=$(dpkg-deb -f "$deb" Recommends)
for library in libjack-jackd2-0 libxrandr2 libxinerama1 libxcursor1 libxrender1 libxss1; do
    grep -q "\b$library\b" <<< "$recommends" || fail "Recommends does not name $library: $recommends"
done
[ "$(dpkg-deb -f "$deb" Section)" = sound ] || fail "not in the sound section"

# Every binary is built for the package's architecture.
machine=$(case $architecture in amd64) echo x86-64 ;; arm64) echo "ARM aarch64" ;; esac)
for binary in usr/bin/quillmere usr/bin/quillmere-render usr/lib/quillmere/quillmere-snapshot \
              usr/lib/vst3/QuillMere.vst3/Contents/$module_folder/QuillMere.so usr/lib/lv2/QuillMere.lv2/libQuillMere.so; do
    file -b "$root/$binary" | grep -q "ELF 64-bit.*, $machine," || fail "$binary is not an $architecture binary: $(file -b "$root/$binary")"
done

version=$("${run[@]}" "$root/usr/bin/quillmere-render" --version)
grep -qx "plug-in: QuillMere 1.0.0 by Tarnwick (VST3), $root/usr/lib/vst3/QuillMere.vst3" <<< "$version" \
    || fail "the unpacked renderer would not load the unpacked bundle: $version"

sox -n -r 44100 -c 2 -b 24 "$root/in.wav" synth 1 sine 440 sine 660 gain -1
"${run[@]}" "$root/usr/bin/quillmere-render" --quiet "$root/in.wav" "$root/out.wav" || fail "the unpacked renderer failed"
peak=$(sox -m -v 1 "$root/in.wav" -v -1 "$root/out.wav" -n stats 2>&1 | awk '/^Pk lev dB/ { print $4 }')
[ "$peak" = "-inf" ] || fail "rendered at Entropy 0, the file changed (difference peaks at $peak dB)"

# The unpacked program opens its window on the X screen (Xvfb in the tests),
# with settings of its own rather than the user's.
if [ -n "${DISPLAY:-}" ]; then
    mkdir -p "$root/home"
    HOME="$root/home" "${run[@]}" "$root/usr/bin/quillmere" > "$root/quillmere.log" 2>&1 &
    program=$!
    opened=false
    # 10 s, or a minute when emulated.
    tries=100
    [ ${#run[@]} -eq 0 ] || tries=600
    for _ in $(seq 1 "$tries"); do
        if xwininfo -root -tree 2>/dev/null | grep -q '"QuillMere"'; then
            opened=true
            break
        fi
        kill -0 "$program" 2>/dev/null || break
        sleep 0.1
    done
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    $opened || fail "the unpacked quillmere opened no window: $(head -c 500 "$root/quillmere.log")"
else
    fail "no DISPLAY to open the unpacked program's window on"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "the package's layout and programs are as expected"
