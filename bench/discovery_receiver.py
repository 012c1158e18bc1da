#!/usr/bin/env python3
"""Sends one discovery request and counts the 31-byte replies (raw sockets; runs in the tool's namespace).

Prints one line: players, replies, distinct senders, time to the last reply, receive buffer.
"""
import argparse
import socket
import time

ap = argparse.ArgumentParser()
ap.add_argument("--players", type=int, required=True)
ap.add_argument("--broadcast", default="198.18.255.255")
ap.add_argument("--rcvbuf", type=int, default=0, help="SO_RCVBUF to ask for (0: system default)")
ap.add_argument("--quiet-ms", type=float, default=1000, help="stop after this long without a reply")
args = ap.parse_args()

s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
if args.rcvbuf:
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, args.rcvbuf)
s.bind(("0.0.0.0", 50003))
rcvbuf = s.getsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF)
t0 = time.perf_counter()
s.sendto(b"\x00\x00\x00\x04", (args.broadcast, 50002))
senders, replies, last = set(), 0, t0
while True:
    s.settimeout(args.quiet_ms / 1000.0)
    try:
        data, addr = s.recvfrom(2048)
    except socket.timeout:
        break
    if len(data) == 31 and data[0] == 0:
        replies += 1
        senders.add(addr[0])
        last = time.perf_counter()
print("players=%d replies=%d distinct=%d ratio=%.3f last_reply_ms=%.1f rcvbuf=%d"
      % (args.players, replies, len(senders), len(senders) / args.players, (last - t0) * 1000, rcvbuf))
