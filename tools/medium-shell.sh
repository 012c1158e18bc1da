#!/usr/bin/env bash
# Runs a command (default: a shell) with a size-limited tmpfs medium labelled RY512 mounted, in a
# private mount namespace: nothing is visible to the rest of the machine and all goes with the command.
# Needs root. Example: tools/medium-shell.sh 64M tools/run-app.sh
#   MEDIUM_RO=1 mounts the medium read-only; MEDIUM_LABEL changes the label.
set -euo pipefail
size=${1:-64M}
shift || true
[ "$(id -u)" -eq 0 ] || { echo "medium-shell: needs root" >&2; exit 2; }
if [ -z "${RYDECK_MEDIUM_NS:-}" ]; then
    export RYDECK_MEDIUM_NS=1
    exec unshare -m --propagation private -- "$0" "$size" "$@"
fi
label=${MEDIUM_LABEL:-RY512}
mkdir -p /dev/disk   # only the empty folder lands on the shared /dev; its content is private
mount -t tmpfs -o size=64k,mode=755 rydeck-disk /dev/disk
mkdir /dev/disk/by-label
mknod /dev/disk/rydeck-medium b 7 240
ln -s /dev/disk/rydeck-medium "/dev/disk/by-label/$label"
root=$(mktemp -d /tmp/rydeck-medium-XXXXXX)
opts="size=$size,mode=755"
[ -n "${MEDIUM_RO:-}" ] && opts="ro,$opts"
mount -t tmpfs -o "$opts" /dev/disk/rydeck-medium "$root"
echo "medium-shell: $label mounted on $root ($size)"
export RYDECK_MEDIUM="$root"
status=0
if [ $# -gt 0 ]; then "$@" || status=$?; else "${SHELL:-bash}" || status=$?; fi
umount "$root" && rmdir "$root"
exit $status
