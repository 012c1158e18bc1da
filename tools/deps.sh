#!/usr/bin/env bash
# Installs the Debian packages Rydeck needs, when any is missing.
#   tools/deps.sh run    what building and running the application needs (tools/run-app.sh)
#   tools/deps.sh test   that, and what the tests need: FTP peers, the player emulator, test network,
#                        AES oracle, screenshots, clang with its sanitizer and libFuzzer runtimes
#                        (tools/run-tests.sh); the default
# It never removes a package (an install that would remove one is refused), and it waits for the
# package manager's lock, up to RYDECK_APT_WAIT seconds (default 600), when another process holds it.
set -euo pipefail

what=${1:-test}

run_packages=(
    cmake g++ make ccache pkg-config
    qtbase5-dev qtdeclarative5-dev libqt5svg5-dev qttools5-dev qttools5-dev-tools
    qtquickcontrols2-5-dev qml-module-qtquick-controls2 qml-module-qtquick-layouts
    qml-module-qtgraphicaleffects qml-module-qtquick2 qml-module-qtquick-window2
)
test_packages=(
    qml-module-qttest
    iproute2 util-linux python3 python3-pyftpdlib vsftpd openssl curl xvfb x11-apps imagemagick xdotool
    clang-14 libclang-rt-14-dev clang-format
)

case "$what" in
    run) packages=("${run_packages[@]}") ;;
    test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
    *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
wait_total=${RYDECK_APT_WAIT:-600}

# Runs apt-get, retrying while another process holds one of its locks (apt's own lock time-out does
# not cover every lock apt-get update takes, so failures that name a lock are retried here too).
apt() {
    local deadline=$((SECONDS + wait_total)) out status
    while :; do
        set +e
        out=$("${sudo_cmd[@]}" env RUNLEVEL=1 apt-get -o DPkg::Lock::Timeout=30 "$@" 2>&1)
        status=$?
        set -e
        if [ $status -ne 0 ] && grep -qiE 'could not get lock|unable to lock|is another process using it' <<<"$out" \
            && [ $SECONDS -lt $deadline ]; then
            echo "deps: the package manager is busy; waiting for its lock ..." >&2
            sleep 5
            continue
        fi
        printf '%s\n' "$out"
        return $status
    done
}

echo "Installing: ${missing[*]}"
apt update -q
# Packaged servers must not start on the real interfaces; tests start their own on loopback.
# --no-remove: an FTP server or anything else already installed is never replaced.
apt install -y -q --no-install-recommends --no-remove "${missing[@]}" </dev/null
