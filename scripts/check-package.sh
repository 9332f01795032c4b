#!/usr/bin/env bash
# Installs the Debian package of a build for real, with dpkg -i, checks the
# installed program, manual page, completion and library as a user meets
# them (tests/install/check_prefix.sh on /usr), then removes the package
# with dpkg -r and checks that none of its files is left.
#
#   scripts/check-package.sh [BUILD_DIR]    (default: build-test)
#
# It needs root, and it leaves alone a machine that already has an
# orsolan-cli in /usr (installed by dpkg or by hand), so as never to replace
# or remove someone's copy: in either case it says so and does nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build-test}" && pwd)

if [[ $(id -u) -ne 0 ]]; then
    echo "check-package: skipped, dpkg -i needs root"
    exit 0
fi
if dpkg-query -W -f='${Status}' orsolan-cli 2>/dev/null | grep -q "installed" || [[ -e /usr/bin/orsolan-cli ]]; then
    echo "check-package: skipped, orsolan-cli is already installed in /usr"
    exit 0
fi

tmp=$(mktemp -d)
installed=0
cleanup() {
    if ((installed)); then dpkg -r orsolan-cli >/dev/null 2>&1 || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT

(cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out") >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log" >&2; echo "check-package: cpack failed" >&2; exit 1; }
deb=$(ls "$tmp"/out/*.deb)

installed=1
dpkg -i "$deb" >"$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log" >&2; echo "check-package: dpkg -i failed" >&2; exit 1; }
[[ $(env -i PATH=/usr/local/bin:/usr/bin:/bin sh -c 'command -v orsolan-cli') == /usr/bin/orsolan-cli ]] ||
    { echo "check-package: orsolan-cli is not on PATH after dpkg -i" >&2; exit 1; }
bash tests/install/check_prefix.sh /usr .

dpkg -r orsolan-cli >"$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log" >&2; echo "check-package: dpkg -r failed" >&2; exit 1; }
installed=0
while read -r path; do
    [[ -d $path ]] && continue
    if [[ -e $path ]]; then
        echo "check-package: $path is left after dpkg -r" >&2
        exit 1
    fi
done < <(dpkg-deb --contents "$deb" | awk '{print substr($6, 2)}')
echo "check-package: $(basename "$deb") installs with dpkg -i, works, and dpkg -r removes it"
