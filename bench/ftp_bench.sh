#!/usr/bin/env bash
# FTP upload and download on loopback by the tool (bench/ftpbench, one process per transfer) and by curl,
# against pyftpdlib and vsftpd, in the same run. Each round runs both clients back to back, in turns
# first, and both are timed alike from process start to exit (start, connection, login, transfer).
# Prints RESULT lines (bench/summarize.py): time ratio curl/tool (above 1: the tool is faster), CPU
# ratio curl/tool, and the tool's peak memory against curl's; every downloaded file is compared.
# vsftpd needs root; without it (or if it does not start) the run fails instead of leaving it out.
# Usage: bench/ftp_bench.sh [sizes in MiB, comma-separated] [build-dir] [rounds]   (default 256,1024 build 5)
set -euo pipefail
shopt -s inherit_errexit
sizes=${1:-256,1024}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build}
rounds=${3:-5}
bench=$build/bench/ftpbench
measure="/usr/bin/python3 $root/bench/measure.py"
[ -x "$bench" ] || { echo "build the ftpbench target first" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "ftp_bench: needs root (vsftpd in a private mount namespace)" >&2; exit 2; }
[ -x /usr/sbin/vsftpd ] || { echo "ftp_bench: /usr/sbin/vsftpd is missing (tools/deps.sh)" >&2; exit 2; }

work=$(mktemp -d /tmp/ftpbench.XXXXXX)
chmod 755 "$work"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
raw=$work/raw.txt
: > "$raw"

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

# The anonymous account's home must exist, and nobody's home is /nonexistent on Debian: vsftpd runs in
# a private mount namespace that sees a passwd file of its own, with an account whose home is the tree.
start_vsftpd() {
    mkdir -p "$work/vroot/pub" "$work/vempty"
    chown 65534:65534 "$work/vroot/pub"
    grep -v '^rydeckftp:' /etc/passwd > "$work/passwd"
    echo "rydeckftp:x:65534:65534:Rydeck bench FTP:$work/vroot:/usr/sbin/nologin" >> "$work/passwd"
    chmod 644 "$work/passwd"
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
ftp_username=rydeckftp
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
xferlog_enable=NO
pasv_enable=YES
connect_from_port_20=NO
anon_root=$work/vroot
secure_chroot_dir=$work/vempty
vsftpd_log_file=$work/vsftpd.log
CONF
    /usr/bin/unshare --mount --propagation private /bin/sh -c \
        'mount --bind "$1" /etc/passwd && exec /usr/sbin/vsftpd "$2"' vsftpd "$work/passwd" "$work/vsftpd.conf" \
        > "$work/vsftpd.out" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do
        if curl -s "ftp://127.0.0.1:$vs_port/pub/" --user anonymous:x >/dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    echo "ftp_bench: vsftpd did not start: $(cat "$work/vsftpd.out")" >&2
    return 1
}

# One measured process; appends "wall cpu rss" to the named variable's file.
timed() { $measure "$@"; }

pair() {  # server size-mib dir round port user password prefix
    local server=$1 mib=$2 dir=$3 round=$4 port=$5 user=$6 pass=$7 prefix=$8
    local src=$work/src-$mib.bin name=bench-$mib.bin out t c
    local url="ftp://$user:$pass@127.0.0.1:$port/$prefix"
    run_tool() {
        if [ "$dir" = up ]; then
            timed "$bench" put 127.0.0.1 "$port" "$user" "$pass" "$prefix$name" "$src"
        else
            rm -f "$work/down/$name"
            timed "$bench" get 127.0.0.1 "$port" "$user" "$pass" "$prefix$name" "$work/down/$name"
            cmp -s "$src" "$work/down/$name" || { echo "ftp_bench: tool download differs ($server)" >&2; exit 1; }
        fi
    }
    run_curl() {
        if [ "$dir" = up ]; then
            timed curl -s -S -T "$src" "$url$name"
        else
            rm -f "$work/down/curl.bin"
            timed curl -s -S -o "$work/down/curl.bin" "$url$name"
            cmp -s "$src" "$work/down/curl.bin" || { echo "ftp_bench: curl download differs ($server)" >&2; exit 1; }
        fi
    }
    # Turns: whoever ran second last round runs first now.
    if [ $((round % 2)) -eq 0 ]; then t=$(run_tool); c=$(run_curl); else c=$(run_curl); t=$(run_tool); fi
    read -r tw tc tm <<<"$t"
    read -r cw cc cm <<<"$c"
    local m="ftp_${dir}_${server}_${mib}MiB"
    echo "${m}_s $round $tw $cw lower" >> "$raw"
    echo "${m}_cpu_s $round $tc $cc lower" >> "$raw"
    echo "${m}_peak_KiB $round $tm $cm lower" >> "$raw"
}

server_rounds() {  # server port user password prefix store
    local server=$1 port=$2 user=$3 pass=$4 prefix=$5 store=$6
    for mib in ${sizes//,/ }; do
        # Seed the server with the file for the downloads; the uploads then overwrite it in place.
        cp "$work/src-$mib.bin" "$store/bench-$mib.bin"
        chmod 644 "$store/bench-$mib.bin"
        chown 65534:65534 "$store/bench-$mib.bin"  # vsftpd writes as its own account
        for round in $(seq "$rounds"); do
            pair "$server" "$mib" up "$round" "$port" "$user" "$pass" "$prefix"
            pair "$server" "$mib" down "$round" "$port" "$user" "$pass" "$prefix"
        done
        cmp -s "$work/src-$mib.bin" "$store/bench-$mib.bin" || { echo "ftp_bench: upload differs ($server)" >&2; exit 1; }
        rm -f "$store/bench-$mib.bin"
    done
}

mkdir -p "$work/down"
for mib in ${sizes//,/ }; do head -c "${mib}M" /dev/urandom > "$work/src-$mib.bin"; done
start_py
start_vsftpd
server_rounds pyftpdlib "$py_port" ry512 t7qhw "" "$work/pyhome"
server_rounds vsftpd "$vs_port" anonymous x "pub/" "$work/vroot/pub"
/usr/bin/python3 "$root/bench/summarize.py" "$raw"
