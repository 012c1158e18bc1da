#!/usr/bin/env bash
# Upload and download one file on loopback with the tool's FTP layer and with curl, against pyftpdlib
# and (as root) vsftpd, in the same run. Prints throughputs, the ratio tool/curl and the tool's peak memory
# for the full file and for an eighth of it (flat memory: the two peaks stay close).
# Usage: bench/ftp_bench.sh [size-in-MiB] [build-dir] [repeats]   (default 1024 MiB, build, 3: best of each)
set -euo pipefail
size_mib=${1:-1024}
repeats=${3:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build}
bench=$build/bench/ftpbench
[ -x "$bench" ] || { echo "build the ftpbench target first" >&2; exit 2; }

work=$(mktemp -d /tmp/ftpbench.XXXXXX)
chmod 755 "$work"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

small_mib=$(( size_mib / 8 > 0 ? size_mib / 8 : 1 ))
head -c "${size_mib}M" /dev/urandom > "$work/big.bin"
head -c "${small_mib}M" /dev/urandom > "$work/small.bin"
mkdir -p "$work/back"

start_py() {
    mkdir -p "$work/pyhome"
    cat > "$work/server.py" <<'PY'
import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
logging.basicConfig(level=logging.ERROR)
a = DummyAuthorizer(); a.add_user("ry512", "t7qhw", sys.argv[1], perm="elradfmwMT")
FTPHandler.authorizer = a
s = FTPServer(("127.0.0.1", 0), FTPHandler)
print(s.socket.getsockname()[1], flush=True)
s.serve_forever()
PY
    coproc PY { exec /usr/bin/python3 "$work/server.py" "$work/pyhome"; }
    pids+=("$PY_PID")
    read -r py_port <&"${PY[0]}"
}

start_vsftpd() {
    [ "$(id -u)" -eq 0 ] && [ -x /usr/sbin/vsftpd ] || return 1
    mkdir -p "$work/vroot/pub" "$work/vempty"
    chown nobody: "$work/vroot/pub"
    vs_port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    cat > "$work/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$vs_port
background=NO
anonymous_enable=YES
local_enable=NO
write_enable=YES
anon_upload_enable=YES
anon_other_write_enable=YES
anon_umask=022
no_anon_password=YES
ftp_username=nobody
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
xferlog_enable=NO
anon_root=$work/vroot
secure_chroot_dir=$work/vempty
CONF
    /usr/sbin/vsftpd "$work/vsftpd.conf" & pids+=($!)
    for _ in $(seq 50); do
        curl -s "ftp://127.0.0.1:$vs_port/" --user anonymous:x >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

now() { date +%s.%N; }
rate() { awk -v mib="$1" -v s="$2" 'BEGIN { printf "%.1f", mib / s }'; }

elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { print b - a }'; }
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }

run() {  # name port user password prefix
    local name=$1 port=$2 user=$3 pass=$4 prefix=$5
    local t0 t1 cu="" cd="" tu="" td="" u d peak peak_small
    # Alternate the two clients and keep each one's best: the machine is shared.
    for _ in $(seq "$repeats"); do
        t0=$(now); curl -s -S -T "$work/big.bin" "ftp://$user:$pass@127.0.0.1:$port/${prefix}curl.bin"; t1=$(now)
        cu=$(best "$cu" "$(elapsed "$t0" "$t1")")
        t0=$(now); curl -s -S -o "$work/back/curl.bin" "ftp://$user:$pass@127.0.0.1:$port/${prefix}curl.bin"; t1=$(now)
        cd=$(best "$cd" "$(elapsed "$t0" "$t1")")
        # The players' client stores a file under its base name.
        read -r _ u _ d _ peak < <("$bench" 127.0.0.1 "$port" "$user" "$pass" "${prefix}big.bin" "$work/big.bin" "$work/back")
        tu=$(best "$tu" "$u"); td=$(best "$td" "$d")
        cmp -s "$work/big.bin" "$work/back/big.bin" || { echo "$name: downloaded file differs" >&2; exit 1; }
        rm -f "$work/back/"*.bin
    done
    read -r _ _ _ _ _ peak_small < <("$bench" 127.0.0.1 "$port" "$user" "$pass" "${prefix}small.bin" "$work/small.bin" "$work/back")
    printf '%-10s upload   tool %8s MiB/s  curl %8s MiB/s  ratio %s\n' "$name" "$(rate "$size_mib" "$tu")" \
        "$(rate "$size_mib" "$cu")" "$(awk -v a="$cu" -v b="$tu" 'BEGIN { printf "%.2f", a / b }')"
    printf '%-10s download tool %8s MiB/s  curl %8s MiB/s  ratio %s\n' "$name" "$(rate "$size_mib" "$td")" \
        "$(rate "$size_mib" "$cd")" "$(awk -v a="$cd" -v b="$td" 'BEGIN { printf "%.2f", a / b }')"
    printf '%-10s tool peak memory: %s KiB for %s MiB, %s KiB for %s MiB\n' "$name" "$peak" "$size_mib" \
        "$peak_small" "$small_mib"
    rm -f "$work/back/"*.bin
}

echo "file size: $size_mib MiB, best of $repeats runs each"
start_py
run pyftpdlib "$py_port" ry512 t7qhw ""
rm -f "$work/pyhome/"*.bin
if start_vsftpd; then
    run vsftpd "$vs_port" anonymous x "pub/"
else
    echo "vsftpd: skipped (needs root and /usr/sbin/vsftpd)"
fi
