#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from the cases of the unit
tests and the hostile inputs the parsers must stay cheap on. Run it after changing the cases."""
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, seeds):
    folder = os.path.join(HERE, "corpus", target)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name, data in seeds.items():
        if isinstance(data, str):
            data = data.encode("utf-8")
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def fixed(text, width):
    return text[:width] + b"\0" * (width - len(text[:width]))


# Discovery replies.
def reply(name, sn, dmx, first=0):
    return bytes([first]) + b"\0\0\0" + fixed(name, 16) + fixed(sn, 8) + bytes([dmx]) + b"\0\0"


write("fuzz_discovery", {
    "reply": reply(b"RY512 Stage", b"SN000001", 5),
    "full-width-fields": reply(b"ABCDEFGHIJKLMNOP", b"12345678", 255),
    "short": reply(b"RY512", b"SN1", 1)[:12],
    "not-a-reply": reply(b"RY512", b"SN1", 1, first=1),
    "request": b"\0\0\0\x04",
    "longer": reply(b"RY512", b"SN1", 1) + b"trailing bytes",
})


# Player messages on the command connection; two leading bytes choose how they are cut.
def status(st, sn=b"SN0001"):
    return bytes([0x03, st]) + fixed(sn, 8)


def refusal(st):
    return bytes([0x01, st])


def netcfg(ip, gw, mask, dhcp, sn, port):
    return bytes([0x02, len(ip)]) + ip + bytes([len(gw)]) + gw + bytes([mask, dhcp]) + fixed(sn, 8) + struct.pack(">H", port)


def file_list(files, sn=b"SN0001"):
    body = struct.pack(">I", len(files))
    for f in files:
        body += struct.pack(">I", 0xFFFFFFFF) if f is None else struct.pack(">I", len(f)) + f
    return status(0x06, sn) + body


def be32(v):
    return struct.pack(">I", v)


tcp = {
    "login-accepted": status(0x01),
    "login-refused": status(0x0A),
    "network-applied": status(0x03),
    "reboot": status(0x05),
    "files-accepted": status(0x07),
    "unauthorised": refusal(0x0C),
    "network-configuration": netcfg(b"192.168.1.50", b"192.168.1.1", 24, 1, b"SN0001", 5000),
    "file-list": file_list([b"/mnt/usb/a.mp4", b"b.jpg"]),
    "file-list-null-and-empty": file_list([None, b"", b"c"]),
    "joined": status(0x07) + refusal(0x0A) + status(0x08) + status(0x01)[:4],
    "unknown-class": b"\x7f" + status(0x01),
    "hostile-count": status(0x06) + be32(0xFFFFFFF0) + be32(1) + b"a",
    "hostile-entry-length": status(0x06) + be32(2) + be32(1) + b"a" + be32(0xFFFFFFF0) + b"bc",
    "hostile-count-after-good": status(0x05) + status(0x06) + be32(0x40000000),
    # A long list of empty entries, as a player trickling it in small pieces sends it.
    "long-list": file_list([b""] * 2000),
    "stream": status(0x07) + netcfg(b"10.0.0.2", b"", 8, 1, b"SN0002", 80)
    + file_list([b"/a/x.mp4", b"y" * 300, b""], b"SN0003") + refusal(0x0A) + file_list([]),
}
write("fuzz_tcpframing", {name: bytes([i * 7 % 64, i * 31 % 256]) + data for i, (name, data) in enumerate(tcp.items())})


# FTP sessions: the greeting, then one answer per command line, separated by NUL bytes. The
# client logs in, downloads f, lists, uploads g and quits.
def session(*answers):
    return "\0".join(answers)


pasv = "227 Entering Passive Mode (127,0,0,1,{p1},{p2})."
epsv = "229 Entering Extended Passive Mode (|||{port}|)"
login = ["220 ready", "331 Password required", "230 Logged in"]
get = ["200 Type set", "213 5", pasv, "150 Opening data connection\r\n226 Transfer complete"]
listing = ["200 Type set", pasv, "150 Here it comes\r\n226 Directory send OK."]
put = ["200 Type set", pasv, "150 Ok to send data\r\n226 Transfer complete"]
write("fuzz_ftpreply", {
    "whole-session": session(*login, *get, *listing, *put, "221 Goodbye"),
    "multi-line-230": session("220 ready", "331 pw", "230-Welcome\r\n230-second line\r\n230 end", *get),
    "230-to-user": session("220 ready", "230-No password here\r\n230 in", *get),
    "size-550": session(*login, "200 Type set", "550 SIZE not allowed in ASCII mode", pasv, "150 go\r\n226 done"),
    "epsv": session(*login, "200 Type set", "213 5", epsv, "150 go\r\n226 done"),
    "epsv-refused": session(*login, "200 Type set", "213 5", "500 EPSV not understood", pasv, "150 go\r\n226 done"),
    "425": session(*login, "200 Type set", "213 5", pasv, "425 Can't open data connection"),
    "421": session(*login, "200 Type set", "421 Service closing control connection"),
    "login-refused": session("220 ready", "331 pw", "530 Login incorrect."),
    "bad-reply": session(*login, "hello there"),
    "pasv-port-over-255": session(*login, "200 Type set", "213 5", "227 Entering Passive Mode (198,18,0,2,412,64)"),
    "pasv-foreign-address": session(*login, "200 Type set", "213 5", "227 Entering Passive Mode (10,99,0,1,{p1},{p2})",
                                    "150 go\r\n226 done"),
    "pasv-after-shorter-run": session(*login, "200 Type set", "213 5", "227 Mode 1,2,3,4,5 =127,0,0,1,{p1},{p2}",
                                      "150 go\r\n226 done"),
    "reply-line-without-end": session(*login, "200 " + "x" * 70000),
    "multi-line-without-end": session(*login, "200-start\r\n" + ("200-" + "y" * 100 + "\r\n") * 700),
})


# Listing lines.
lines = {
    "unix-file": "-rw-r--r--    1 ftp      ftp         16384 Mar 05  2021 clip1.mp4\r\n",
    "unix-directory": "drwxr-x---   2 owner grp 4096 Dec  1  1999 media",
    "unix-link": "lrwxrwxrwx 1 root root 11 Jan 10  2020 current -> media/a b.mp4",
    "unix-name-with-spaces": "-rwx------ 1 u g 0 Feb 28  2023   my  clip  .avi  ",
    "unix-non-ascii": "-rw-rw-rw- 1 u g 7 Jun 01  2022 \u0141\u00f3d\u017a.jpg",
    "unix-lower-case-month": "-rw-r--r-- 1 u g 3 jul 04  2019 x",
    "unix-time": "-rw-r--r--   1 ftp ftp 1024 Mar 05 12:30 clip.mp4",
    "unix-no-owner": "-rw-r--r-- 1  g 3 Jul 04  2019 x",
    "unix-neither": "-rw-r--r-- 1   3 Jul 04  2019 x",
    "dos-file": "04-27-21  09:09PM                 1024 config.ini",
    "dos-directory": "11-03-98  10:05AM       <DIR>          My Media",
    "dos-link": "01-02-2003  01:00PM                 10 clip.LNK",
    "total": "total 24",
    "bad-permissions": "-rw-r--r 1 u g 3 Jul 04  2019 x",
    # A backtracking reader spent 0.2 s on this line, and minutes on longer ones.
    "hostile-blanks": "-rwxrwxrwx 1 u" + " " * 30000 + "x",
    "hostile-dos-blanks": "04-27-21  09:09PM" + " " * 5000 + "1",
}
write("fuzz_listing", lines)


# config.ini files.
config = ("[General]\ndevname=Stage left\nchannel=12\nimageinterval=5\nnodmxaction=1\nnodmxtrack=3\n"
          "nodmxmode=2\nnodmxvolume=80\nshowosd=false\nlanguage=1\nudpcontrol=true\nudpport=6000\n\n"
          "[playlist]\n1\\track=a.mp4\n2\\track=Empty\n3\\track=D:\\\\show\\\\c.mp3\nsize=85\n")
write("fuzz_configini", {
    "full": config,
    "empty": "",
    "only-devname": "[General]\ndevname=Stage left\n",
    "letters-in-numbers": "channel=abc\nudpport=5x5\nnodmxvolume=-1\n",
    "out-of-range": "nodmxvolume=300\nchannel=65537\n",
    "playlist-without-size": "[playlist]\n1\\track=a.mp4\n",
    "huge-size": "[playlist]\n1\\track=a.mp4\nsize=2000000000\n",
    "size-past-85": "[playlist]\n86\\track=b.mp4\nsize=86\n",
    "quoted-and-escaped": "[General]\ndevname=\"a, b\"\\x0141\n[playlist]\n1\\track=\"x;y\"\nsize=1\n",
    "not-ini": "\0\xff[[[=\n=\n[",
})
