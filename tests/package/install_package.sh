#!/usr/bin/env bash
# Installs the .deb on this machine with apt-get, checks that its files are in
# place and that the renderer runs, then removes it and checks that nothing
# it installed is left. It changes the system, so it runs only when asked:
#   QUILLMERE_TEST_SYSTEM_INSTALL=1 ctest --preset package
set -euo pipefail
deb=$(realpath "$1")
if [ "${QUILLMERE_TEST_SYSTEM_INSTALL:-0}" != 1 ]; then
    echo "skipped: set QUILLMERE_TEST_SYSTEM_INSTALL=1 to install the package on this machine"
    exit 77
fi
if dpkg-query -W -f='${Status}' quillmere 2>/dev/null | grep -q "install ok installed"; then
    echo "quillmere is already installed here; not touching it"
    exit 1
fi

files=$(dpkg-deb -c "$deb" | awk '{ print substr($6, 2) }' | grep -v '/$')
export DEBIAN_FRONTEND=noninteractive
apt-get install -y "$deb" > /dev/null
status=0
for f in $files; do
    [ -e "$f" ] || { echo "FAIL: $f is missing after installing"; status=1; }
done
version=$(quillmere-render --version) || { echo "FAIL: the installed renderer does not run"; status=1; }
grep -q "/usr/lib/vst3/QuillMere.vst3" <<< "$version" || { echo "FAIL: the installed renderer does not find the bundle: $version"; status=1; }

apt-get remove --purge -y quillmere > /dev/null
for f in $files; do
    [ -e "$f" ] && { echo "FAIL: $f is left after removing"; status=1; }
done
for dir in /usr/lib/vst3/QuillMere.vst3 /usr/lib/lv2/QuillMere.lv2 /usr/lib/quillmere /usr/share/doc/quillmere; do
    [ -e "$dir" ] && { echo "FAIL: $dir is left after removing"; status=1; }
done
[ $status -eq 0 ] && echo "installed, used and removed without a trace"
exit $status
