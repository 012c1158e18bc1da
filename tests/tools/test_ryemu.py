#!/usr/bin/env python3
"""The player emulator checked with raw sockets against the wire tables.

Runs inside the tool's namespace of the test network (ctest: NETNS) and starts the emulator in
the players' namespace. Byte strings below are written out by hand from the wire tables on
purpose: they must not be produced by the code under test.
"""

import ftplib
import hashlib
import io
import json
import os
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

SRC = os.environ.get("RYDECK_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
EMULATOR = os.environ.get("RYDECK_EMULATOR", os.path.join(SRC, "tools", "emulator", "ryemu.py"))
PYTHON = os.environ.get("RYDECK_PYTHON", "/usr/bin/python3")
PLAYERS_NS = os.environ.get("RYDECK_PLAYERS_NS")
BROADCAST = os.environ.get("RYDECK_PLAYERS_BROADCAST", "198.18.255.255")

P1, P2 = "198.18.0.10", "198.18.0.11"


def md5(text):
    return hashlib.md5(text.encode()).hexdigest().encode()


def sn8(text):
    return text.encode().ljust(8, b"\0")


CONFIG_INI = (
    "[General]\n"
    "devname=Foyer\n"
    "channel=42\n"
    "imageinterval=10\n"
    "showosd=true\n"
    "udpcontrol=true\n"
    "udpport=6000\n"
    "\n"
    "[playlist]\n"
    "1\\track=intro.mp4\n"
    "2\\track=Empty\n"
    "3\\track=\"loop, take 2.mp4\"\n"
    "size=85\n"
)


class Emulator:
    def __init__(self, profile, extra_args=()):
        self.dir = tempfile.mkdtemp(prefix="ryemu-test-")
        self.logs = os.path.join(self.dir, "logs")
        path = os.path.join(self.dir, "profile.json")
        with open(path, "w") as f:
            json.dump(profile, f)
        cmd = ["ip", "netns", "exec", PLAYERS_NS, PYTHON, EMULATOR, "--profile", path,
               "--log-dir", self.logs, "--control-stdin", "--reboot-seconds", "1"] + list(extra_args)
        self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        line = self.read_line(20)
        if not line.startswith("ryemu: ready"):
            raise RuntimeError("emulator did not start: %r" % line)
        self.next_id = 0

    def read_line(self, timeout):
        ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
        if not ready:
            raise RuntimeError("no answer from the emulator")
        return self.proc.stdout.readline()

    def command(self, cmd, **fields):
        self.next_id += 1
        req = dict(fields, cmd=cmd, id=self.next_id)
        self.proc.stdin.write(json.dumps(req) + "\n")
        self.proc.stdin.flush()
        while True:
            ans = json.loads(self.read_line(10))
            if ans.get("ack") == self.next_id:
                if not ans["ok"]:
                    raise RuntimeError(ans["error"])
                return ans["result"]

    def fault(self, serial, **faults):
        self.command("fault", serial=serial, faults=faults)

    def events(self, serial, proto=None, what=None):
        out = []
        with open(os.path.join(self.logs, serial + ".jsonl")) as f:
            for line in f:
                e = json.loads(line)
                if (proto is None or e["proto"] == proto) and (what is None or e["what"] == what):
                    out.append(e)
        return out

    def wait_event(self, serial, proto, what, timeout=5):
        end = time.time() + timeout
        while time.time() < end:
            ev = self.events(serial, proto, what)
            if ev:
                return ev
            time.sleep(0.05)
        raise AssertionError("no %s/%s event for %s" % (proto, what, serial))

    def stop(self):
        self.proc.stdin.close()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdout.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def discover(dst=BROADCAST, payload=b"\x00\x00\x00\x04", wait=0.7):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    s.bind(("0.0.0.0", 50003))
    try:
        s.sendto(payload, (dst, 50002))
        replies = []
        end = time.time() + wait
        while True:
            left = end - time.time()
            if left <= 0:
                break
            s.settimeout(left)
            try:
                data, addr = s.recvfrom(2048)
            except socket.timeout:
                break
            replies.append((addr, data))
        return replies
    finally:
        s.close()


class Tcp:
    def __init__(self, host):
        self.sock = socket.create_connection((host, 50000), timeout=5)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def send(self, data):
        self.sock.sendall(data)

    def recv_exact(self, n, timeout=5):
        self.sock.settimeout(timeout)
        buf = b""
        while len(buf) < n:
            chunk = self.sock.recv(n - len(buf))
            if not chunk:
                break
            buf += chunk
        return buf

    def recv_chunks(self, total, timeout=5):
        """The separate reads it takes to get total bytes (segmentation check)."""
        self.sock.settimeout(timeout)
        chunks = []
        while sum(map(len, chunks)) < total:
            chunks.append(self.sock.recv(4096))
            if not chunks[-1]:
                break
        return chunks

    def silent(self, wait=0.5):
        self.sock.settimeout(wait)
        try:
            return self.sock.recv(100) == b""
        except socket.timeout:
            return True

    def login(self, password, serial):
        self.send(b"\x01" + md5(password) + b"\x00\x18")
        return self.recv_exact(10) == b"\x03\x01" + sn8(serial)

    def close(self):
        self.sock.close()


def ftp_login(host):
    f = ftplib.FTP()
    f.connect(host, 21, timeout=5)
    f.login("ry512", "t7qhw")
    return f


@unittest.skipIf(os.geteuid() != 0 or not PLAYERS_NS, "needs root and the test network (run through ctest)")
class EmulatorTest(unittest.TestCase):
    def setUp(self):
        profile = {"players": [
            {"name": "Stage left", "serial": "RY000001", "dmx": 7, "ip": P1, "udp_port": 5555,
             "gateway": "198.18.0.1", "prefix": 16,
             "files": {"intro.mp4": {"size": 3000}, "config.ini": CONFIG_INI.replace("loop, take 2.mp4", "intro.mp4")}},
            {"name": "ABCDEFGHIJKLMNOP", "serial": "SN234567", "dmx": 255, "ip": P2, "password": "secret"},
        ]}
        self.emu = Emulator(profile)

    def tearDown(self):
        self.emu.stop()

    # --- discovery ----------------------------------------------------------------------------

    def test_discovery_broadcast_and_unicast(self):
        replies = dict(discover())
        self.assertEqual(
            replies[(P1, 50002)],
            b"\x00\x00\x00\x00" + b"Stage left".ljust(16, b"\0") + b"RY000001" + b"\x07" + b"\x00\x00")
        # a 16-character name and an 8-character serial number fill their fields without NUL
        self.assertEqual(replies[(P2, 50002)],
                         b"\x00\x00\x00\x00ABCDEFGHIJKLMNOPSN234567\xff\x00\x00")
        self.assertEqual(len(replies), 2)
        self.assertEqual(sorted(a for a, _ in discover("255.255.255.255")), [(P1, 50002), (P2, 50002)])
        self.assertEqual([a for a, _ in discover(P2)], [(P2, 50002)])
        self.assertEqual(discover(payload=b"\x00\x00\x00\x05", wait=0.3), [])
        req = self.emu.events("RY000001", "discovery", "request")[0]
        self.assertEqual((req["hex"], req["dst"]), ("00000004", BROADCAST))

    def test_discovery_faults(self):
        self.emu.fault("RY000001", truncated_discovery=12)
        self.emu.fault("SN234567", no_discovery_answer=True)
        replies = discover()
        self.assertEqual(len(replies), 1)
        self.assertEqual(replies[0], ((P1, 50002), b"\x00\x00\x00\x00Stage le"))
        self.emu.command("clear_faults", serial="*")
        self.emu.fault("RY000001", slow_discovery=0.6)
        self.assertEqual([a[0] for a, _ in discover(wait=0.3)], [P2])

    # --- TCP commands -------------------------------------------------------------------------

    def test_login_and_authorisation(self):
        t = Tcp(P1)
        t.send(b"\x04")
        self.assertEqual(t.recv_exact(2), b"\x01\x0c")
        t.send(b"\x01" + md5("wrong") + b"\x00\x18")
        self.assertEqual(t.recv_exact(10), b"\x03\x0aRY000001")
        self.assertTrue(t.login("RY000001", "RY000001"))  # the default password is the serial number
        t.close()
        # the login belongs to the host, not the connection
        t = Tcp(P1)
        t.send(b"\x04")
        self.assertEqual(t.recv_exact(36),
                         b"\x02\x0b198.18.0.10\x0a198.18.0.1\x10\x00RY000001\x15\xb3")
        t.close()
        login = self.emu.events("RY000001", "tcp", "login")
        self.assertEqual([e["md5"] for e in login], [md5("wrong").decode(), md5("RY000001").decode()])
        self.assertEqual(login[0]["tail"], 24)

    def test_login_per_connection_and_wrong_password_faults(self):
        self.emu.fault("RY000001", login_per_connection=True)
        t = Tcp(P1)
        self.assertTrue(t.login("RY000001", "RY000001"))
        t.send(b"\x07")
        self.assertEqual(t.recv_exact(10)[:2], b"\x03\x06")
        t.close()
        t = Tcp(P1)
        t.send(b"\x07")
        self.assertEqual(t.recv_exact(2), b"\x01\x0c")
        self.emu.fault("RY000001", wrong_password=True)
        t.send(b"\x01" + md5("RY000001") + b"\x00\x18")
        self.assertEqual(t.recv_exact(10), b"\x03\x0aRY000001")
        t.close()

    def test_split_and_pipelined_commands(self):
        t = Tcp(P2)
        login = b"\x01" + md5("secret") + b"\x00\x18"
        t.send(login[:5])
        time.sleep(0.1)
        t.send(login[5:] + b"\x04")  # rest of the login and the next command in one segment
        self.assertEqual(t.recv_exact(10 + 36),
                         b"\x03\x01SN234567" + b"\x02\x0b198.18.0.11\x0a198.18.0.1\x10\x00SN234567\x15\xb3")
        t.close()

    def test_set_label_and_dmx(self):
        t = Tcp(P1)
        t.login("RY000001", "RY000001")
        t.send(b"\x02\x2c\x00" + b"Bar".ljust(33, b"\0"))
        self.assertTrue(t.silent(0.3))  # no reply to 0x02
        t.close()
        self.assertEqual(dict(discover(P1))[(P1, 50002)][4:29], b"Bar".ljust(16, b"\0") + b"RY000001" + b"\x2c")
        ev = self.emu.events("RY000001", "tcp", "set-label")[0]
        self.assertEqual((ev["dmx"], ev["label"]), (0x2C, "Bar"))

    def test_change_password(self):
        t = Tcp(P2)
        t.login("secret", "SN234567")
        t.send(b"\x06" + md5("nope") + md5("new"))
        self.assertEqual(t.recv_exact(10), b"\x03\x0bSN234567")
        t.send(b"\x06" + md5("secret") + md5("new"))
        self.assertEqual(t.recv_exact(10), b"\x03\x04SN234567")
        self.assertFalse(t.login("secret", "SN234567"))
        self.assertTrue(t.login("new", "SN234567"))
        t.close()

    def test_file_list_encoding(self):
        t = Tcp(P1)
        t.login("RY000001", "RY000001")
        t.send(b"\x07")
        a, b = b"/mnt/usb/config.ini", b"/mnt/usb/intro.mp4"
        expected = (b"\x03\x06RY000001" + struct.pack(">I", 2) + struct.pack(">I", len(a)) + a
                    + struct.pack(">I", len(b)) + b)
        self.assertEqual(t.recv_exact(len(expected)), expected)
        self.assertTrue(t.silent(0.2))
        t.close()
        t = Tcp(P2)
        t.login("secret", "SN234567")
        t.send(b"\x07")
        self.assertEqual(t.recv_exact(14), b"\x03\x06SN234567\x00\x00\x00\x00")
        t.close()

    def test_upload_accepted_and_rejected(self):
        t = Tcp(P2)
        t.login("secret", "SN234567")
        t.send(b"\x0a")
        f = ftp_login(P2)
        f.storbinary("STOR config.ini", io.BytesIO(CONFIG_INI.encode()))
        f.storbinary("STOR intro.mp4", io.BytesIO(b"x" * 5000))
        t.send(b"\x09")
        self.assertEqual(t.recv_exact(10), b"\x03\x08SN234567")  # "loop, take 2.mp4" is missing
        self.assertIn("loop, take 2.mp4", self.emu.events("SN234567", "tcp", "upload-rejected")[0]["reason"])
        t.send(b"\x0a")
        f.storbinary("STOR loop, take 2.mp4", io.BytesIO(b"y" * 10))
        f.quit()
        t.send(b"\x09")
        self.assertEqual(t.recv_exact(10), b"\x03\x07SN234567")
        # the accepted configuration is what the player now is
        self.assertEqual(dict(discover(P2))[(P2, 50002)][4:29], b"Foyer".ljust(16, b"\0") + b"SN234567" + b"\x2a")
        received = [(e["name"], e["size"]) for e in self.emu.events("SN234567", "ftp", "file-received")]
        self.assertEqual(received, [("config.ini", len(CONFIG_INI)), ("intro.mp4", 5000), ("loop, take 2.mp4", 10)])
        self.emu.fault("SN234567", reject_uploads=True)
        t.send(b"\x09")
        self.assertEqual(t.recv_exact(10), b"\x03\x08SN234567")
        t.close()

    def test_set_network_moves_player(self):
        t = Tcp(P1)
        t.login("RY000001", "RY000001")
        ip, gw = b"198.18.1.50", b"198.18.0.254"
        t.send(b"\x05" + bytes([len(ip)]) + ip + bytes([len(gw)]) + gw + b"\x18\x00" + b"RY000001" + b"\x00\x00")
        self.assertEqual(t.recv_exact(10), b"\x03\x03RY000001")
        t.close()
        self.emu.wait_event("RY000001", "player", "address-changed")
        addrs = [a[0] for a, _ in discover()]
        self.assertIn("198.18.1.50", addrs)
        self.assertNotIn(P1, addrs)
        t = Tcp("198.18.1.50")
        t.send(b"\x04")  # still logged in: the player did not restart
        self.assertEqual(t.recv_exact(38), b"\x02\x0b198.18.1.50\x0c198.18.0.254\x18\x00RY000001\x15\xb3")
        t.close()

    def test_set_network_for_other_serial_is_ignored(self):
        t = Tcp(P1)
        t.login("RY000001", "RY000001")
        ip = b"198.18.1.51"
        t.send(b"\x05" + bytes([len(ip)]) + ip + b"\x00" + b"\x10\x00" + b"OTHER\0\0\0" + b"\x00\x00")
        self.assertTrue(t.silent(0.4))
        t.close()
        self.assertEqual(len(self.emu.events("RY000001", "tcp", "set-network-ignored")), 1)

    def test_reboot(self):
        t = Tcp(P1)
        t.login("RY000001", "RY000001")
        t.send(b"\x08")
        self.assertEqual(t.recv_exact(10), b"\x03\x05RY000001")
        t.close()
        self.emu.wait_event("RY000001", "player", "reboot-start")
        self.assertNotIn(P1, [a[0] for a, _ in discover(wait=0.3)])
        with self.assertRaises(ConnectionRefusedError):
            Tcp(P1)
        self.emu.wait_event("RY000001", "player", "reboot-done", timeout=5)
        self.assertIn(P1, [a[0] for a, _ in discover(wait=0.3)])
        t = Tcp(P1)
        t.send(b"\x07")
        self.assertEqual(t.recv_exact(2), b"\x01\x0c")  # logins do not survive a reboot
        t.close()

    def test_reboot_never_returns(self):
        self.emu.fault("SN234567", reboot_never_returns=True)
        t = Tcp(P2)
        t.login("secret", "SN234567")
        t.send(b"\x08")
        self.assertEqual(t.recv_exact(10), b"\x03\x05SN234567")
        t.close()
        time.sleep(1.6)  # longer than the emulator's reboot time (1 s)
        self.assertEqual([a[0] for a, _ in discover(wait=0.3)], [P1])

    def test_reply_faults(self):
        t = Tcp(P1)
        t.login("RY000001", "RY000001")
        self.emu.fault("RY000001", split_reply=300)
        t.send(b"\x04")
        chunks = t.recv_chunks(36)
        self.assertEqual(len(chunks), 2)
        self.assertEqual(b"".join(chunks), b"\x02\x0b198.18.0.10\x0a198.18.0.1\x10\x00RY000001\x15\xb3")
        self.emu.command("clear_faults", serial="RY000001")
        self.emu.fault("RY000001", extra_reply="netconf")
        t.send(b"\x01" + md5("RY000001") + b"\x00\x18")
        chunks = t.recv_chunks(46)
        self.assertEqual(chunks, [b"\x03\x01RY000001\x02\x0b198.18.0.10\x0a198.18.0.1\x10\x00RY000001\x15\xb3"])
        self.emu.command("clear_faults", serial="RY000001")
        self.emu.fault("RY000001", coalesce_replies=True)
        t.send(b"\x04\x07")  # two commands in one segment: both replies in one segment
        chunks = t.recv_chunks(36 + 10 + 4 + 4 + 19 + 4 + 18)
        self.assertEqual(len(chunks), 1)
        self.assertEqual(chunks[0][:38], b"\x02\x0b198.18.0.10\x0a198.18.0.1\x10\x00RY000001\x15\xb3\x03\x06")
        self.emu.command("clear_faults", serial="RY000001")
        self.emu.fault("RY000001", slow_answer=0.8)
        t.send(b"\x04")
        self.assertTrue(t.silent(0.4))
        self.assertEqual(len(t.recv_exact(36, timeout=2)), 36)
        self.emu.command("clear_faults", serial="RY000001")
        self.emu.fault("RY000001", no_answer=True)
        t.send(b"\x04")
        self.assertTrue(t.silent(0.5))
        t.close()

    def test_refused_connections(self):
        self.emu.fault("RY000001", refuse_tcp=True, refuse_ftp=True)
        with self.assertRaises(ConnectionRefusedError):
            Tcp(P1)
        with self.assertRaises(ConnectionRefusedError):
            ftp_login(P1)
        self.emu.command("clear_faults", serial="RY000001")
        Tcp(P1).close()
        ftp_login(P1).quit()

    # --- FTP ----------------------------------------------------------------------------------

    def test_ftp_account_and_transfer(self):
        f = ftplib.FTP()
        f.connect(P1, 21, timeout=5)
        with self.assertRaises(ftplib.error_perm):
            f.login("ry512", "wrong")
        f.close()
        f = ftp_login(P1)
        self.assertEqual(sorted(f.nlst()), ["config.ini", "intro.mp4"])
        data = io.BytesIO()
        f.retrbinary("RETR intro.mp4", data.write)
        self.assertEqual(len(data.getvalue()), 3000)
        f.quit()
        self.assertEqual(self.emu.events("RY000001", "ftp", "file-sent")[0]["name"], "intro.mp4")

    def test_ftp_drop_mid_transfer(self):
        self.emu.fault("RY000001", ftp_drop_after=1000)
        f = ftp_login(P1)
        data = io.BytesIO()
        with self.assertRaises((ftplib.Error, EOFError, OSError)):
            f.retrbinary("RETR intro.mp4", data.write)
        self.assertLess(len(data.getvalue()), 3000)
        f.close()
        f = ftp_login(P1)
        with self.assertRaises((ftplib.Error, EOFError, OSError)):
            f.storbinary("STOR big.bin", io.BytesIO(b"z" * 200000))
        f.close()
        self.assertEqual(len(self.emu.events("RY000001", "ftp", "dropped")), 2)

    # --- UDP control --------------------------------------------------------------------------

    def test_control_packets_recorded(self):
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.sendto(b"ry512\xc0\x03\xdd\x80", (P1, 5555))
        s.sendto(b"junk", (P1, 5555))
        s.close()
        ev = self.emu.wait_event("RY000001", "control", "packet")
        end = time.time() + 3
        while len(ev) < 2 and time.time() < end:
            time.sleep(0.05)
            ev = self.emu.events("RY000001", "control", "packet")
        self.assertEqual([(e["valid"], e["hex"]) for e in ev], [(True, "72793531 32c003dd80".replace(" ", "")),
                                                               (False, "6a756e6b")])
        self.assertEqual((ev[0]["playback"], ev[0]["track"], ev[0]["mode"], ev[0]["volume"]), (0xC0, 3, 0xDD, 0x80))


@unittest.skipIf(os.geteuid() != 0 or not PLAYERS_NS, "needs root and the test network (run through ctest)")
class RateTest(unittest.TestCase):
    """ftp_rate holds a player's FTP data to its bytes per second, both ways and over all its
    connections together; a player without it runs at full speed."""

    def setUp(self):
        self.emu = Emulator({"players": [
            {"serial": "RY000001", "ip": P1, "ftp_rate": 1000000, "files": {"clip.mp4": {"size": 600000}}},
            {"serial": "RY000002", "ip": P2, "files": {"clip.mp4": {"size": 600000}}},
        ]})

    def tearDown(self):
        self.emu.stop()

    def timed(self, host, job):
        f = ftp_login(host)
        start = time.monotonic()
        job(f)
        took = time.monotonic() - start
        f.quit()
        return took

    def test_rate_both_ways(self):
        payload = bytes(range(256)) * 2344  # 600064 bytes
        for host in (P1, P2):
            data = io.BytesIO()
            down = self.timed(host, lambda f: f.retrbinary("RETR clip.mp4", data.write))
            self.assertEqual(len(data.getvalue()), 600000)
            up = self.timed(host, lambda f: f.storbinary("STOR up.bin", io.BytesIO(payload)))
            serial = "RY000001" if host == P1 else "RY000002"
            home = self.emu.command("state", serial=serial)[0]["home"]
            with open(os.path.join(home, "up.bin"), "rb") as got:
                self.assertEqual(got.read(), payload)
            if host == P1:
                limited = (down, up)
            else:
                free = (down, up)
        for took in limited:
            self.assertGreater(took, 0.5)  # 600 kB at 1 MB/s, less a short burst
            self.assertLess(took, 5.0)
        for took, slow in zip(free, limited):
            self.assertLess(took, slow / 2)
        self.assertEqual(self.emu.command("state", serial="RY000001")[0]["ftp_rate"], 1000000)

    def test_connections_share_the_rate(self):
        payload = b"r" * 300000
        done = []

        def upload(name):
            f = ftp_login(P1)
            f.storbinary("STOR %s" % name, io.BytesIO(payload))
            f.quit()
            done.append(name)
        start = time.monotonic()
        jobs = [threading.Thread(target=upload, args=(n,)) for n in ("a.bin", "b.bin")]
        for j in jobs:
            j.start()
        for j in jobs:
            j.join(10)
        took = time.monotonic() - start
        self.assertEqual(sorted(done), ["a.bin", "b.bin"])
        self.assertGreater(took, 0.5)  # 600 kB together at 1 MB/s


@unittest.skipIf(os.geteuid() != 0 or not PLAYERS_NS, "needs root and the test network (run through ctest)")
class NetworkTest(unittest.TestCase):
    """The test runs in the tool's namespace: only loopback and the veth pair, no way out."""

    def test_tool_namespace_is_closed(self):
        links = subprocess.run(["ip", "-o", "link"], capture_output=True, text=True, check=True).stdout
        names = sorted(line.split(":")[1].strip().split("@")[0] for line in links.splitlines())
        self.assertEqual(names, sorted(["lo", os.environ["RYDECK_TOOL_DEV"]]))
        routes = subprocess.run(["ip", "-4", "route", "show", "default"], capture_output=True, text=True,
                                check=True).stdout
        self.assertEqual(routes.strip(), "")
        addr = subprocess.run(["ip", "-4", "-o", "addr", "show", "dev", os.environ["RYDECK_TOOL_DEV"]],
                              capture_output=True, text=True, check=True).stdout
        self.assertIn("inet 198.18.0.1/16 brd 198.18.255.255", addr)


if __name__ == "__main__":
    unittest.main()
