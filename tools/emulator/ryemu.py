#!/usr/bin/env python3
"""RY512 player emulator.

Emulates any number of players in one process, each on its own IPv4 address: discovery
(UDP 50002), the TCP command server (50000), FTP (21, pyftpdlib), the UDP control port, an
event log per player (JSON lines) and faults on demand. It is written from the wire formats
alone and shares no code with the tool, so a bug in the tool cannot hide behind the same bug
here. See README.md next to this file.
"""

import argparse
import asyncio
import configparser
import hashlib
import ipaddress
import json
import logging
import os
import queue
import random
import resource
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

DISCOVERY_PORT = 50002
DISCOVERY_REPLY_PORT = 50003
COMMAND_PORT = 50000
FTP_PORT = 21
FTP_USER = "ry512"
FTP_PASSWORD = "t7qhw"
IP_PKTINFO = getattr(socket, "IP_PKTINFO", 8)

# Sizes of the fixed-size commands; 0x05 is variable and parsed on its own.
FIXED_COMMAND_SIZES = {0x01: 35, 0x02: 36, 0x04: 1, 0x06: 65, 0x07: 1, 0x08: 1, 0x09: 1, 0x0A: 1}

COMMAND_NAMES = {
    0x01: "login", 0x02: "set-label", 0x04: "get-network", 0x05: "set-network",
    0x06: "change-password", 0x07: "file-list", 0x08: "reboot", 0x09: "upload-finished",
    0x0A: "upload-starting",
}

KNOWN_FAULTS = {
    "wrong_password", "no_answer", "no_discovery_answer", "slow_answer", "slow_discovery",
    "split_reply", "extra_reply", "truncated_discovery", "refuse_tcp", "refuse_ftp",
    "ftp_drop_after", "reject_uploads", "reboot_never_returns", "login_per_connection",
    "coalesce_replies",
}


def md5_hex(text):
    return hashlib.md5(text.encode("utf-8")).hexdigest()


def fixed_bytes(data, width):
    return data[:width].ljust(width, b"\0")


def cut_text(raw):
    """Bytes up to the first NUL, as text (undecodable bytes kept as U+FFFD)."""
    return raw.split(b"\0", 1)[0].decode("utf-8", "replace")


def utf8_cut(text, width):
    """Encodes text as UTF-8 and cuts it to at most width bytes without splitting a character."""
    data = text.encode("utf-8")
    while len(data) > width:
        text = text[:-1]
        data = text.encode("utf-8")
    return data


class EventLog:
    """One JSON object per line, flushed at once so a test can read it while the player runs."""

    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()  # written from the asyncio and the FTP thread
        self.seq = 0
        self.file = open(path, "a", encoding="utf-8")

    def write(self, serial, proto, direction, what, **fields):
        with self.lock:
            self.seq += 1
            entry = {"seq": self.seq, "t": round(time.time(), 6), "serial": serial,
                     "proto": proto, "dir": direction, "what": what}
            entry.update(fields)
            # Connections closed while the emulator shuts down still report; the log is gone by then.
            if self.file.closed:
                return
            self.file.write(json.dumps(entry, ensure_ascii=False) + "\n")
            self.file.flush()

    def close(self):
        with self.lock:
            self.file.close()


# ---------------------------------------------------------------------------------------------
# config.ini as the player reads it (the INI dialect of the configuration tool)


def ini_unquote(value):
    """Undoes the quoting and escapes that the INI writer puts on string values."""
    value = value.strip()
    out = []
    i = 0
    in_quotes = False
    while i < len(value):
        c = value[i]
        if c == '"':
            in_quotes = not in_quotes
        elif c == "\\" and i + 1 < len(value):
            i += 1
            e = value[i]
            simple = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "a": "\a", "b": "\b",
                      "f": "\f", "v": "\v", "\\": "\\", '"': '"', "'": "'", "?": "?", ";": ";",
                      ",": ",", "=": "="}
            if e == "x":
                j = i + 1
                while j < len(value) and value[j] in "0123456789abcdefABCDEF":
                    j += 1
                if j > i + 1:
                    out.append(chr(int(value[i + 1:j], 16)))
                i = j - 1
            elif e in simple:
                out.append(simple[e])
            else:
                out.append(e)
        else:
            out.append(c)
        i += 1
    text = "".join(out)
    if text.startswith("@@"):
        text = text[1:]
    return text


def parse_player_config(path):
    """Returns (settings dict, list of media file names) or raises ValueError."""
    parser = configparser.ConfigParser(interpolation=None, strict=False, delimiters=("=",),
                                       comment_prefixes=(";", "#"), empty_lines_in_values=False)
    parser.optionxform = str
    try:
        with open(path, "r", encoding="utf-8") as f:
            parser.read_file(f)
    except (OSError, UnicodeDecodeError, configparser.Error) as e:
        raise ValueError("config.ini does not parse: %s" % e)
    settings = {}
    if parser.has_section("General"):
        for key, value in parser.items("General"):
            settings[key] = ini_unquote(value)
    media = []
    if parser.has_section("playlist"):
        items = dict(parser.items("playlist"))
        try:
            size = int(ini_unquote(items.get("size", "0")))
        except ValueError:
            raise ValueError("playlist size is not a number")
        for n in range(1, size + 1):
            key = "%d\\track" % n
            if key not in items:
                continue
            track = ini_unquote(items[key])
            if track == "Empty" or track == "":
                continue
            media.append(track.replace("\\", "/").rsplit("/", 1)[-1])
    if not settings and not media:
        raise ValueError("config.ini holds no settings")
    return settings, media


# ---------------------------------------------------------------------------------------------
# Players


class Player:
    def __init__(self, emu, profile, index):
        self.emu = emu
        serial = str(profile.get("serial", "RY%06d" % (index + 1)))
        if len(serial.encode("ascii")) > 8:
            raise ValueError("serial number %r is longer than 8 characters" % serial)
        self.serial = serial
        self.name = str(profile.get("name", "RY512-%03d" % (index + 1)))
        if len(self.name.encode("utf-8")) > 16:
            raise ValueError("device name %r is longer than 16 bytes" % self.name)
        self.dmx = int(profile.get("dmx", 1)) & 0xFF
        self.password_md5 = profile.get("password_md5") or md5_hex(str(profile.get("password", serial)))
        self.ip = str(profile["ip"])
        ipaddress.IPv4Address(self.ip)
        self.prefix = int(profile.get("prefix", 16))
        self.gateway = str(profile.get("gateway", "198.18.0.1"))
        self.dhcp = bool(profile.get("dhcp", False))
        self.udp_port = int(profile.get("udp_port", 5555))
        self.ftp_enabled = bool(profile.get("ftp", emu.ftp_default))
        self.list_prefix = str(profile.get("list_prefix", "/mnt/usb/"))
        self.reboot_seconds = float(profile.get("reboot_seconds", emu.reboot_seconds))
        # FTP data bytes per second for all of this player's connections together; 0: no limit.
        self.ftp_rate = float(profile.get("ftp_rate", 0) or 0)
        if self.ftp_rate < 0:
            raise ValueError("ftp_rate must not be negative")
        self.rate_next = 0.0
        self.home = os.path.abspath(profile.get("home") or os.path.join(emu.home_root, serial))
        self.faults = {}
        self.set_faults(profile.get("faults", {}))
        os.makedirs(self.home, exist_ok=True)
        self.write_initial_files(profile.get("files", {}))
        self.log = EventLog(os.path.join(emu.log_dir, serial + ".jsonl"))
        self.online = False
        self.logged_in_hosts = set()
        self.upload_started = False
        self.tcp_server = None
        self.tcp_connections = set()
        self.control_transport = None
        self.ftp_server = None

    def write_initial_files(self, files):
        for name, content in files.items():
            path = os.path.join(self.home, name)
            if isinstance(content, str):
                data = content.encode("utf-8")
            elif isinstance(content, dict) and "hex" in content:
                data = bytes.fromhex(content["hex"])
            elif isinstance(content, dict) and "size" in content:
                rnd = random.Random(name)
                data = rnd.randbytes(int(content["size"]))
            elif isinstance(content, dict) and "from" in content:
                with open(content["from"], "rb") as f:
                    data = f.read()
            else:
                raise ValueError("file %r: content must be text or an object with hex, size or from" % name)
            with open(path, "wb") as f:
                f.write(data)

    def set_faults(self, faults):
        for key, value in faults.items():
            if key not in KNOWN_FAULTS:
                raise ValueError("unknown fault %r" % key)
            if value is None or value is False:
                self.faults.pop(key, None)
            else:
                self.faults[key] = value

    def fault(self, key, default=None):
        return self.faults.get(key, default)

    def rate_delay(self, nbytes):
        """Seconds the FTP data must pause after nbytes so the player stays within ftp_rate."""
        if not self.ftp_rate:
            return 0.0
        now = time.monotonic()
        # A short idle spell gives no more than 20 ms of credit, so bursts stay small.
        start = max(self.rate_next, now - 0.02)
        self.rate_next = start + nbytes / self.ftp_rate
        return self.rate_next - now

    def event(self, proto, direction, what, **fields):
        self.log.write(self.serial, proto, direction, what, **fields)

    def state(self):
        return {"serial": self.serial, "name": self.name, "dmx": self.dmx, "ip": self.ip,
                "prefix": self.prefix, "gateway": self.gateway, "dhcp": self.dhcp,
                "udp_port": self.udp_port, "password_md5": self.password_md5,
                "online": self.online, "logged_in_hosts": sorted(self.logged_in_hosts),
                "faults": self.faults, "home": self.home, "ftp": self.ftp_enabled,
                "ftp_rate": self.ftp_rate,
                "log": self.log.path}

    # --- life cycle -------------------------------------------------------------------------

    async def start(self):
        loop = asyncio.get_running_loop()
        if not self.fault("refuse_tcp"):
            await self.open_tcp()
        self.control_transport, _ = await loop.create_datagram_endpoint(
            lambda: ControlProtocol(self), local_addr=(self.ip, self.udp_port), reuse_port=False)
        if self.ftp_enabled and not self.fault("refuse_ftp"):
            self.emu.ftp.start_server(self)
        self.online = True

    async def open_tcp(self):
        if self.tcp_server is None:
            loop = asyncio.get_running_loop()
            self.tcp_server = await loop.create_server(lambda: CommandProtocol(self), self.ip,
                                                       COMMAND_PORT, reuse_address=True)

    def close_tcp(self, drop_connections):
        if self.tcp_server is not None:
            self.tcp_server.close()
            self.tcp_server = None
        if drop_connections:
            for conn in list(self.tcp_connections):
                conn.transport.abort()

    def stop(self):
        self.online = False
        self.close_tcp(True)
        if self.control_transport is not None:
            self.control_transport.close()
            self.control_transport = None
        if self.ftp_enabled:
            self.emu.ftp.stop_server(self)

    async def apply_faults_now(self):
        """Opens or closes the listeners that the refuse faults govern."""
        if not self.online:
            return
        if self.fault("refuse_tcp"):
            self.close_tcp(False)
        else:
            await self.open_tcp()
        if self.ftp_enabled:
            if self.fault("refuse_ftp"):
                self.emu.ftp.stop_server(self)
            else:
                self.emu.ftp.start_server(self)

    async def reboot(self):
        self.event("player", "info", "reboot-start", seconds=self.reboot_seconds,
                   never_returns=bool(self.fault("reboot_never_returns")))
        self.stop()
        self.logged_in_hosts.clear()
        self.upload_started = False
        if self.fault("reboot_never_returns"):
            return
        await asyncio.sleep(self.reboot_seconds)
        try:
            await self.start()
        except (OSError, RuntimeError) as e:
            self.event("player", "info", "start-failed", error=str(e))
            logging.warning("%s: cannot start again after the reboot: %s", self.serial, e)
            return
        self.event("player", "info", "reboot-done")

    async def move(self, new_ip, prefix, gateway, dhcp):
        old_ip = self.ip
        self.stop()  # logins stay: the player did not restart
        if new_ip != old_ip:
            self.emu.addresses.move(old_ip, new_ip)
            self.emu.players_by_ip.pop(old_ip, None)
            self.emu.players_by_ip[new_ip] = self
        self.ip, self.prefix, self.gateway, self.dhcp = new_ip, prefix, gateway, dhcp
        try:
            await self.start()
        except (OSError, RuntimeError) as e:
            self.event("player", "info", "start-failed", error=str(e))
            logging.warning("%s: cannot start on %s: %s", self.serial, new_ip, e)
            return
        self.event("player", "info", "address-changed", old_ip=old_ip, ip=new_ip, prefix=prefix,
                   gateway=gateway, dhcp=dhcp)

    # --- messages ---------------------------------------------------------------------------

    def discovery_reply(self):
        return (b"\x00" + struct.pack(">HB", 0, 0) + fixed_bytes(utf8_cut(self.name, 16), 16)
                + fixed_bytes(self.serial.encode("ascii"), 8) + bytes([self.dmx]) + struct.pack(">H", 0))

    def network_message(self):
        ip = self.ip.encode("utf-8")
        gw = self.gateway.encode("utf-8")
        return (b"\x02" + bytes([len(ip)]) + ip + bytes([len(gw)]) + gw
                + bytes([self.prefix & 0xFF, 1 if self.dhcp else 0])
                + fixed_bytes(self.serial.encode("ascii"), 8) + struct.pack(">H", self.udp_port & 0xFFFF))

    def status_message(self, status, extra=b""):
        return b"\x03" + bytes([status]) + fixed_bytes(self.serial.encode("ascii"), 8) + extra

    def file_names(self):
        names = sorted(n for n in os.listdir(self.home) if os.path.isfile(os.path.join(self.home, n)))
        if "config.ini" in names:
            names.remove("config.ini")
            names.insert(0, "config.ini")
        return names

    def file_list_message(self):
        names = self.file_names()
        body = struct.pack(">I", len(names))
        for n in names:
            entry = (self.list_prefix + n).encode("utf-8")
            body += struct.pack(">I", len(entry)) + entry
        return self.status_message(0x06, body), names

    def check_upload(self):
        """Accepts when config.ini parses and every media file it names is in the home folder."""
        if self.fault("reject_uploads"):
            return False, "fault reject_uploads", None
        path = os.path.join(self.home, "config.ini")
        if not os.path.isfile(path):
            return False, "config.ini missing", None
        try:
            settings, media = parse_player_config(path)
        except ValueError as e:
            return False, str(e), None
        missing = [m for m in media if not os.path.isfile(os.path.join(self.home, m))]
        if missing:
            return False, "media missing: " + ", ".join(missing), None
        return True, "ok", settings

    def apply_config(self, settings):
        changes = {}
        if "devname" in settings:
            self.name = utf8_cut(settings["devname"], 16).decode("utf-8")
            changes["name"] = self.name
        if "channel" in settings:
            try:
                self.dmx = int(settings["channel"]) & 0xFF
                changes["dmx"] = self.dmx
            except ValueError:
                pass
        if "udpport" in settings:
            try:
                port = int(settings["udpport"]) & 0xFFFF
            except ValueError:
                port = self.udp_port
            if port != self.udp_port and port != 0:
                self.udp_port = port
                changes["udp_port"] = port
                asyncio.get_running_loop().create_task(self.rebind_control())
        if changes:
            self.event("player", "info", "config-applied", **changes)

    async def rebind_control(self):
        if self.control_transport is not None:
            self.control_transport.close()
            loop = asyncio.get_running_loop()
            self.control_transport, _ = await loop.create_datagram_endpoint(
                lambda: ControlProtocol(self), local_addr=(self.ip, self.udp_port))


class CommandProtocol(asyncio.Protocol):
    """One TCP command connection. Commands carry no framing, so they are cut from the stream
    by their known sizes; several in one segment and one over several segments both work."""

    def __init__(self, player):
        self.player = player
        self.buffer = b""
        self.transport = None
        self.peer = None
        self.logged_in = False
        self.batch = None  # replies held back to leave in one segment (coalesce_replies)

    def connection_made(self, transport):
        self.transport = transport
        self.peer = transport.get_extra_info("peername")
        sock = transport.get_extra_info("socket")
        if sock is not None:
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.player.tcp_connections.add(self)
        self.player.event("tcp", "info", "connect", peer="%s:%d" % self.peer[:2])

    def connection_lost(self, exc):
        self.player.tcp_connections.discard(self)
        self.player.event("tcp", "info", "disconnect", peer="%s:%d" % self.peer[:2])

    def data_received(self, data):
        self.player.event("tcp", "in", "bytes", peer="%s:%d" % self.peer[:2], hex=data.hex())
        self.buffer += data
        if self.player.fault("coalesce_replies"):
            self.batch = []
        try:
            while self.buffer:
                size = self.command_size(self.buffer)
                if size is None:
                    break  # wait for the rest
                if size == 0:
                    self.player.event("tcp", "in", "unknown", code=self.buffer[0], hex=self.buffer.hex())
                    self.buffer = b""
                    break
                command, self.buffer = self.buffer[:size], self.buffer[size:]
                self.handle(command)
        finally:
            batch, self.batch = self.batch, None
            if batch:
                self.write(b"".join(batch))

    @staticmethod
    def command_size(buf):
        code = buf[0]
        if code in FIXED_COMMAND_SIZES:
            size = FIXED_COMMAND_SIZES[code]
            return size if len(buf) >= size else None
        if code == 0x05:
            pos = 1
            if len(buf) < pos + 1:
                return None
            pos += 1 + buf[pos]
            if len(buf) < pos + 1:
                return None
            pos += 1 + buf[pos]
            pos += 1 + 1 + 8 + 2
            return pos if len(buf) >= pos else None
        return 0

    def authorised(self):
        if self.player.fault("login_per_connection"):
            return self.logged_in
        return self.peer[0] in self.player.logged_in_hosts

    def handle(self, cmd):
        p = self.player
        code = cmd[0]
        fields = {"peer": "%s:%d" % self.peer[:2], "code": code, "hex": cmd.hex()}
        if code == 0x01:
            fields.update(md5=cmd[1:33].decode("latin-1"), tail=struct.unpack(">H", cmd[33:35])[0])
        elif code == 0x02:
            fields.update(dmx=cmd[1], reserved=cmd[2], label=cut_text(cmd[3:36]), label_hex=cmd[3:36].hex())
        elif code == 0x05:
            pos = 1
            ip = cmd[pos + 1:pos + 1 + cmd[pos]]
            pos += 1 + cmd[pos]
            gw = cmd[pos + 1:pos + 1 + cmd[pos]]
            pos += 1 + cmd[pos]
            fields.update(ip=ip.decode("utf-8", "replace"), gateway=gw.decode("utf-8", "replace"),
                          prefix=cmd[pos], dhcp=cmd[pos + 1], sn=cut_text(cmd[pos + 2:pos + 10]),
                          sn_hex=cmd[pos + 2:pos + 10].hex(), tail=struct.unpack(">H", cmd[pos + 10:pos + 12])[0])
        elif code == 0x06:
            fields.update(old_md5=cmd[1:33].decode("latin-1"), new_md5=cmd[33:65].decode("latin-1"))
        p.event("tcp", "in", COMMAND_NAMES[code], **fields)

        if p.fault("no_answer"):
            p.event("tcp", "info", "no-answer", code=code)
            return
        if code != 0x01 and not self.authorised():
            self.reply(b"\x01\x0c", "unauthorised")
            return

        if code == 0x01:
            if cmd[1:33] == p.password_md5.encode("ascii") and not p.fault("wrong_password"):
                p.logged_in_hosts.add(self.peer[0])
                self.logged_in = True
                self.reply(p.status_message(0x01), "login-accepted")
            else:
                self.reply(p.status_message(0x0A), "login-refused")
        elif code == 0x02:
            label = cut_text(cmd[3:36])
            p.name = utf8_cut(label, 16).decode("utf-8", "ignore")
            p.dmx = cmd[1]
            p.event("player", "info", "label-set", name=p.name, dmx=p.dmx)
        elif code == 0x04:
            self.reply(p.network_message(), "network-config")
        elif code == 0x05:
            self.set_network(fields)
        elif code == 0x06:
            if cmd[1:33] == p.password_md5.encode("ascii"):
                p.password_md5 = cmd[33:65].decode("latin-1")
                self.reply(p.status_message(0x04), "password-changed")
            else:
                self.reply(p.status_message(0x0B), "password-refused")
        elif code == 0x07:
            msg, names = p.file_list_message()
            self.reply(msg, "file-list", files=names)
        elif code == 0x08:
            self.reply(p.status_message(0x05), "reboot-accepted")
            asyncio.get_running_loop().call_later(0.2, lambda: asyncio.ensure_future(p.reboot()))
        elif code == 0x09:
            ok, reason, settings = p.check_upload()
            p.upload_started = False
            if ok:
                p.apply_config(settings)
                self.reply(p.status_message(0x07), "upload-accepted", reason=reason)
            else:
                self.reply(p.status_message(0x08), "upload-rejected", reason=reason)
        elif code == 0x0A:
            p.upload_started = True

    def set_network(self, f):
        p = self.player
        if f["sn"] != p.serial:
            p.event("tcp", "info", "set-network-ignored", reason="serial number is not this player's")
            return
        dhcp = f["dhcp"] != 0
        if dhcp:
            new_ip, prefix, gateway = p.ip, p.prefix, p.gateway  # the emulated DHCP server hands out the same lease
        else:
            try:
                new_ip = str(ipaddress.IPv4Address(f["ip"]))
                if f["gateway"]:
                    ipaddress.IPv4Address(f["gateway"])
            except ValueError:
                p.event("tcp", "info", "set-network-ignored", reason="invalid address")
                return
            if f["prefix"] > 32:
                p.event("tcp", "info", "set-network-ignored", reason="invalid netmask")
                return
            if new_ip != p.ip and not p.emu.address_free(new_ip):
                p.event("tcp", "info", "set-network-ignored", reason="address in use")
                return
            prefix, gateway = f["prefix"], f["gateway"]
        self.reply(p.status_message(0x03), "network-applied")
        asyncio.get_running_loop().call_later(
            0.2, lambda: asyncio.ensure_future(p.move(new_ip, prefix, gateway, dhcp)))

    def reply(self, data, what, **fields):
        p = self.player
        extra = p.fault("extra_reply")
        if extra:
            if extra == "repeat" or extra is True:
                data = data + data
            elif extra == "netconf":
                data = data + p.network_message()
            else:
                data = data + bytes.fromhex(extra)
        delay = float(p.fault("slow_answer", 0) or 0)
        split = p.fault("split_reply")
        p.event("tcp", "out", what, peer="%s:%d" % self.peer[:2], hex=data.hex(),
                delay=delay, split=bool(split), **fields)
        loop = asyncio.get_running_loop()
        if self.batch is not None and not split and delay <= 0:
            self.batch.append(data)
        elif split and len(data) > 1:
            pause = 0.2 if split is True else float(split) / 1000.0
            half = len(data) // 2
            loop.call_later(delay, self.write, data[:half])
            loop.call_later(delay + pause, self.write, data[half:])
        elif delay > 0:
            loop.call_later(delay, self.write, data)
        else:
            self.write(data)

    def write(self, data):
        if not self.transport.is_closing():
            self.transport.write(data)


class ControlProtocol(asyncio.DatagramProtocol):
    def __init__(self, player):
        self.player = player

    def datagram_received(self, data, addr):
        fields = {"peer": "%s:%d" % addr[:2], "hex": data.hex(), "size": len(data),
                  "port": self.player.udp_port}
        if len(data) == 9 and data[:5] == b"ry512":
            fields.update(valid=True, playback=data[5], track=data[6], mode=data[7], volume=data[8])
        else:
            fields.update(valid=False)
        self.player.event("control", "in", "packet", **fields)


class DiscoveryListener:
    """One socket on 0.0.0.0:50002 for every player of this process. The destination address
    (IP_PKTINFO) tells a broadcast from a request to one player, and replies leave with the
    player's address as source, so 1000 players need one socket and no thread."""

    def __init__(self, emu):
        self.emu = emu
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
        self.sock.setsockopt(socket.IPPROTO_IP, IP_PKTINFO, 1)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 4 * 1024 * 1024)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1024 * 1024)
        self.sock.bind(("0.0.0.0", DISCOVERY_PORT))
        self.sock.setblocking(False)
        self.pending = []  # (data, source ip, destination) waiting for room in the send buffer
        self.loop = asyncio.get_running_loop()
        self.loop.add_reader(self.sock.fileno(), self.on_readable)

    def close(self):
        self.loop.remove_reader(self.sock.fileno())
        if self.pending:
            self.loop.remove_writer(self.sock.fileno())
        self.sock.close()

    def on_readable(self):
        while True:
            try:
                data, anc, _flags, addr = self.sock.recvmsg(2048, socket.CMSG_SPACE(12))
            except (BlockingIOError, InterruptedError):
                return
            dst = None
            for level, ctype, cdata in anc:
                if level == socket.IPPROTO_IP and ctype == IP_PKTINFO and len(cdata) >= 12:
                    dst = socket.inet_ntoa(cdata[8:12])
            self.on_request(data, addr, dst)

    def on_request(self, data, addr, dst):
        if dst in self.emu.players_by_ip:
            players = [self.emu.players_by_ip[dst]]
        elif dst is not None and self.emu.is_foreign_unicast(dst):
            return  # meant for a player of another process
        else:
            players = list(self.emu.players)
        spread = self.emu.discovery_spread
        for p in players:
            if not p.online:
                continue
            p.event("discovery", "in", "request", peer="%s:%d" % addr[:2], dst=dst, hex=data.hex())
            if data != b"\x00\x00\x00\x04":
                p.event("discovery", "info", "not-a-request")
                continue
            if p.fault("no_discovery_answer"):
                p.event("discovery", "info", "no-answer")
                continue
            reply = p.discovery_reply()
            cut = p.fault("truncated_discovery")
            if cut:
                reply = reply[:20 if cut is True else int(cut)]
            delay = float(p.fault("slow_discovery", 0) or 0)
            if spread > 0:
                delay += random.uniform(0, spread)
            target = (addr[0], DISCOVERY_REPLY_PORT)
            if delay > 0:
                self.loop.call_later(delay, self.send_reply, p, reply, target)
            else:
                self.send_reply(p, reply, target)

    def send_reply(self, player, reply, target):
        if not player.online:
            return
        player.event("discovery", "out", "reply", peer="%s:%d" % target, hex=reply.hex())
        self.pending.append((reply, player.ip, target))
        if len(self.pending) == 1:
            self.flush()

    def flush(self):
        while self.pending:
            data, src, target = self.pending[0]
            pktinfo = struct.pack("@i4s4s", 0, socket.inet_aton(src), b"\0\0\0\0")
            try:
                self.sock.sendmsg([data], [(socket.IPPROTO_IP, IP_PKTINFO, pktinfo)], 0, target)
            except (BlockingIOError, InterruptedError):
                self.loop.add_writer(self.sock.fileno(), self.on_writable)
                return
            except OSError as e:
                logging.warning("discovery: cannot send from %s to %s: %s", src, target, e)
            self.pending.pop(0)

    def on_writable(self):
        self.loop.remove_writer(self.sock.fileno())
        self.flush()


# ---------------------------------------------------------------------------------------------
# FTP (pyftpdlib on its own thread and I/O loop)


class FtpSide:
    def __init__(self, emu):
        self.emu = emu
        self.requests = queue.Queue()
        self.servers = {}
        self.thread = None
        self.ioloop = None
        self.stopping = False

    def setup(self):
        from pyftpdlib.ioloop import IOLoop
        logging.getLogger("pyftpdlib").setLevel(logging.WARNING)
        self.ioloop = IOLoop()

    def launch(self):
        """Starts the FTP thread; servers made before this are set up directly (fast start)."""
        if self.ioloop is not None and self.thread is None:
            self.thread = threading.Thread(target=self.run, name="ftp", daemon=True)
            self.thread.start()

    def run(self):
        # pyftpdlib's own loop() returns as soon as no socket is registered, so poll by hand.
        # The wait ends early for the next scheduled call (a rate-limited transfer's next block).
        wait = 0.02
        while True:
            try:
                if self.ioloop.socket_map:
                    self.ioloop.poll(wait)
                else:
                    time.sleep(wait)
                due = self.ioloop.sched.poll()
                wait = 0.02 if due is None else max(0.0, min(0.02, due))
            except Exception:
                logging.exception("ftp: loop")
            if self.drain():
                return

    def call(self, fn, *args):
        """Runs fn on the FTP thread and waits for it, so the caller knows the port is open or closed."""
        done = threading.Event()
        box = {}

        def job():
            try:
                box["result"] = fn(*args)
            except Exception as e:  # reported to the caller
                box["error"] = e
            done.set()
        self.requests.put(job)
        if not done.wait(10):
            raise RuntimeError("the FTP thread does not answer")
        if "error" in box:
            raise box["error"]
        return box.get("result")

    def drain(self):
        while True:
            try:
                job = self.requests.get_nowait()
            except queue.Empty:
                break
            job()
        if self.stopping:
            for srv in list(self.servers.values()):
                srv.close()
                for session in list(srv.handler.sessions):
                    session.close()
            return True
        return False

    def start_server(self, player):
        if self.ioloop is None:
            self.setup()
        if self.thread is None:
            self._start(player)
        else:
            self.call(self._start, player)

    def stop_server(self, player):
        if self.thread is not None:
            self.call(self._stop, player)
        elif self.ioloop is not None:
            self._stop(player)

    def shutdown(self):
        if self.thread is not None:
            self.stopping = True
            self.thread.join(5)

    def _start(self, player):
        if player.serial in self.servers:
            return
        from pyftpdlib.servers import FTPServer
        handler = make_ftp_handler(player)
        server = FTPServer((player.ip, FTP_PORT), handler, ioloop=self.ioloop, backlog=50)
        self.servers[player.serial] = server

    def _stop(self, player):
        server = self.servers.pop(player.serial, None)
        if server is not None:
            server.close()  # the listener only; close_all() would end every player's sessions
            for session in list(server.handler.sessions):
                session.close()


def make_ftp_handler(player):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import DTPHandler, FTPHandler

    authorizer = DummyAuthorizer()
    authorizer.add_user(FTP_USER, FTP_PASSWORD, player.home, perm="elradfmwMT")

    class DroppingDTP(DTPHandler):
        """Drops data and control connection once a set number of bytes went through, and keeps
        the player's data rate within its ftp_rate."""
        dropping = False
        throttler = None

        def throttle(self, nbytes):
            delay = player.rate_delay(nbytes) if nbytes > 0 else 0.0
            if delay <= 0.001 or not self.connected:
                return
            # Out of the poller until the player's rate allows the next block.
            self.del_channel()
            if self.throttler is not None and not self.throttler.cancelled:
                self.throttler.cancel()
            self.throttler = self.ioloop.call_later(delay, self.wake, _errback=self.handle_error)

        def wake(self):
            self.throttler = None
            if self.connected and not self._closed:
                self.add_channel(events=self.ioloop.READ if self.receive else self.ioloop.WRITE)

        def close(self):
            if self.throttler is not None and not self.throttler.cancelled:
                self.throttler.cancel()
            self.throttler = None
            DTPHandler.close(self)

        def recv(self, buffer_size):
            chunk = DTPHandler.recv(self, buffer_size)
            self.throttle(len(chunk))
            return chunk

        def limit_reached(self):
            limit = player.fault("ftp_drop_after")
            if limit is None:
                return False
            moved = self.tot_bytes_sent + self.tot_bytes_received
            if moved >= int(limit) and not self.dropping:
                # Closed from the loop, not from inside pyftpdlib's own call chain.
                self.dropping = True
                player.event("ftp", "info", "dropped", after=moved)
                self.ioloop.call_later(0, self.drop)
            return moved >= int(limit)

        def drop(self):
            cmd = self.cmd_channel
            self.close()
            if cmd is not None:
                cmd.close()

        def handle_read(self):
            if self.dropping:
                return
            DTPHandler.handle_read(self)
            self.limit_reached()
        handle_read_event = handle_read

        def send(self, data):
            limit = player.fault("ftp_drop_after")
            if limit is not None:
                if self.dropping or self.limit_reached():
                    return 0
                data = data[:int(limit) - self.tot_bytes_sent - self.tot_bytes_received]
            sent = DTPHandler.send(self, data)
            self.limit_reached()
            self.throttle(sent)
            return sent

    class PlayerFtpHandler(FTPHandler):
        banner = "RY512 ready."
        dtp_handler = DroppingDTP
        auth_failed_timeout = 0.5  # pyftpdlib's 3 s would slow every wrong-login test

        def peer_text(self):
            return "%s:%d" % tuple(self.remote_ip and (self.remote_ip, self.remote_port) or ("?", 0))

        def handle(self):
            PlayerFtpHandler.sessions.add(self)
            FTPHandler.handle(self)

        def close(self):
            PlayerFtpHandler.sessions.discard(self)
            FTPHandler.close(self)

        def on_connect(self):
            # sendfile() would bypass the byte counting of drops and of the rate.
            self.use_sendfile = (player.fault("ftp_drop_after") is None and not player.ftp_rate
                                 and FTPHandler.use_sendfile)
            player.event("ftp", "info", "connect", peer=self.peer_text())

        def on_disconnect(self):
            player.event("ftp", "info", "disconnect", peer=self.peer_text())

        def on_login(self, username):
            player.event("ftp", "info", "login", user=username)

        def on_login_failed(self, username, password):
            player.event("ftp", "info", "login-failed", user=username)

        def on_file_sent(self, file):
            player.event("ftp", "out", "file-sent", name=os.path.basename(file), size=os.path.getsize(file))

        def on_file_received(self, file):
            player.event("ftp", "in", "file-received", name=os.path.basename(file), size=os.path.getsize(file))

        def on_incomplete_file_sent(self, file):
            player.event("ftp", "out", "incomplete-file-sent", name=os.path.basename(file))

        def on_incomplete_file_received(self, file):
            size = os.path.getsize(file) if os.path.exists(file) else 0
            player.event("ftp", "in", "incomplete-file-received", name=os.path.basename(file), size=size)

        def pre_process_command(self, line, cmd, arg):
            shown = "****" if cmd == "PASS" else arg
            player.event("ftp", "in", "command", cmd=cmd, arg=shown)
            FTPHandler.pre_process_command(self, line, cmd, arg)

    PlayerFtpHandler.authorizer = authorizer
    PlayerFtpHandler.sessions = set()
    PlayerFtpHandler.use_sendfile = FTPHandler.use_sendfile
    return PlayerFtpHandler


# ---------------------------------------------------------------------------------------------
# Addresses on the players' interface


class Addresses:
    def __init__(self, dev, prefix, manage):
        self.dev = dev
        self.prefix = prefix
        self.manage = manage
        self.added = []

    def ip_batch(self, lines):
        if not self.manage or not lines:
            return
        res = subprocess.run(["ip", "-force", "-batch", "-"], input="\n".join(lines) + "\n",
                             text=True, capture_output=True)
        if res.returncode != 0:
            raise RuntimeError("ip -batch failed: %s" % res.stderr.strip())

    def present(self):
        res = subprocess.run(["ip", "-4", "-o", "addr", "show"], text=True, capture_output=True)
        found = set()
        for line in res.stdout.splitlines():
            parts = line.split()
            if "inet" in parts:
                found.add(parts[parts.index("inet") + 1].split("/")[0])
        return found

    def add_all(self, ips):
        if not self.manage:
            return
        # Taken over even when left behind by an emulator that was killed: they are ours while we run.
        self.ip_batch(["addr replace %s/%d brd + dev %s" % (ip, self.prefix, self.dev) for ip in ips])
        self.added.extend(ips)

    def move(self, old, new):
        if not self.manage:
            return
        lines = []
        if new not in self.present():
            lines.append("addr add %s/%d brd + dev %s" % (new, self.prefix, self.dev))
            self.added.append(new)
        if old in self.added:
            lines.append("addr del %s/%d dev %s" % (old, self.prefix, self.dev))
            self.added.remove(old)
        self.ip_batch(lines)

    def remove_all(self):
        try:
            self.ip_batch(["addr del %s/%d dev %s" % (ip, self.prefix, self.dev) for ip in self.added])
        except RuntimeError:
            pass
        self.added = []


def default_dev():
    for name in sorted(os.listdir("/sys/class/net")):
        if name != "lo":
            return name
    return None


# ---------------------------------------------------------------------------------------------


class Emulator:
    def __init__(self, args):
        self.args = args
        self.log_dir = os.path.abspath(args.log_dir)
        self.home_root = os.path.abspath(args.home_root or os.path.join(self.log_dir, "homes"))
        os.makedirs(self.log_dir, exist_ok=True)
        self.reboot_seconds = args.reboot_seconds
        self.discovery_spread = args.discovery_spread_ms / 1000.0
        profiles = load_profiles(args)
        if args.ftp == "auto":
            self.ftp_default = len(profiles) <= 50
        else:
            self.ftp_default = args.ftp == "on"
        self.players = [Player(self, prof, i) for i, prof in enumerate(profiles)]
        self.players_by_ip = {}
        serials = set()
        for p in self.players:
            if p.ip in self.players_by_ip:
                raise ValueError("two players on %s" % p.ip)
            if p.serial in serials:
                raise ValueError("two players with serial number %s" % p.serial)
            self.players_by_ip[p.ip] = p
            serials.add(p.serial)
        dev = args.dev or os.environ.get("RYDECK_PLAYERS_DEV") or default_dev()
        self.addresses = Addresses(dev, args.addr_prefix, not args.no_addresses)
        self.ftp = FtpSide(self)
        self.discovery = None
        self.stop_event = None

    def address_free(self, ip):
        """Whether a player may move to ip: not another player's, nor the network's own addresses."""
        if ip in self.players_by_ip:
            return False
        reserved = {os.environ.get("RYDECK_TOOL_ADDR", "198.18.0.1"), "198.18.0.2"}
        if ip in reserved or ip.startswith("127.") or ip in ("0.0.0.0", "255.255.255.255"):
            return False
        net = ipaddress.IPv4Network("%s/%d" % (ip, self.args.addr_prefix), strict=False)
        addr = ipaddress.IPv4Address(ip)
        return addr not in (net.network_address, net.broadcast_address)

    def is_foreign_unicast(self, dst):
        if dst.endswith(".255") or dst == "255.255.255.255":
            return False
        try:
            addr = ipaddress.IPv4Address(dst)
        except ValueError:
            return False
        net = ipaddress.IPv4Network("%s/%d" % (dst, self.args.addr_prefix), strict=False)
        return addr != net.broadcast_address

    async def run(self):
        self.stop_event = asyncio.Event()
        loop = asyncio.get_running_loop()
        for sig in (signal.SIGTERM, signal.SIGINT):
            loop.add_signal_handler(sig, self.stop_event.set)
        self.addresses.add_all([p.ip for p in self.players])
        try:
            self.discovery = DiscoveryListener(self)
            for p in self.players:
                await p.start()
            self.ftp.launch()
            if self.args.control_stdin:
                loop.add_reader(sys.stdin.fileno(), self.on_stdin)
            n_ftp = sum(1 for p in self.players if p.ftp_enabled)
            print("ryemu: ready %d players (%d with FTP) logs=%s" % (len(self.players), n_ftp, self.log_dir),
                  flush=True)
            await self.stop_event.wait()
        finally:
            for p in self.players:
                p.stop()
            if self.discovery is not None:
                self.discovery.close()
            self.ftp.shutdown()
            self.addresses.remove_all()
            for p in self.players:
                p.log.close()

    def on_stdin(self):
        line = sys.stdin.readline()
        if not line:
            self.stop_event.set()  # the controlling test went away
            return
        line = line.strip()
        if not line:
            return
        try:
            req = json.loads(line)
        except ValueError:
            self.answer({"ok": False, "error": "not JSON"})
            return
        asyncio.ensure_future(self.command(req))

    def answer(self, obj):
        print(json.dumps(obj), flush=True)

    def select(self, serial):
        if serial in (None, "*"):
            return list(self.players)
        return [p for p in self.players if p.serial == serial]

    async def command(self, req):
        rid = req.get("id")
        cmd = req.get("cmd")
        players = self.select(req.get("serial"))
        try:
            if not players:
                raise ValueError("no such player")
            if cmd == "fault":
                for p in players:
                    p.set_faults(req.get("faults", {}))
                    p.event("player", "info", "faults", faults=p.faults)
                    await p.apply_faults_now()
                result = None
            elif cmd == "clear_faults":
                for p in players:
                    p.set_faults({k: None for k in list(p.faults)})
                    p.event("player", "info", "faults", faults=p.faults)
                    await p.apply_faults_now()
                result = None
            elif cmd == "state":
                result = [p.state() for p in players]
            elif cmd == "quit":
                self.stop_event.set()
                result = None
            else:
                raise ValueError("unknown command %r" % cmd)
            self.answer({"ack": rid, "ok": True, "result": result})
        except Exception as e:
            self.answer({"ack": rid, "ok": False, "error": str(e)})


def sample_files(name, dmx, n):
    """A configuration with two small media files, as a player fresh from the installer has."""
    clip, image = "clip%02d.mp4" % n, "image%02d.jpg" % n
    ini = ("[General]\ndevname=%s\nchannel=%d\nimageinterval=10\nnodmxaction=0\nnodmxtrack=0\n"
           "nodmxmode=0\nnodmxvolume=100\nshowosd=true\nlanguage=0\nudpcontrol=false\nudpport=5555\n\n"
           "[playlist]\n1\\track=%s\n2\\track=Empty\n3\\track=%s\nsize=85\n") % (name, dmx, clip, image)
    return {"config.ini": ini, clip: {"size": 64 * 1024}, image: {"size": 16 * 1024}}


def load_profiles(args):
    profiles = []
    for path in args.profile or []:
        with open(path, "r", encoding="utf-8") as f:
            data = json.load(f)
        base = os.path.dirname(os.path.abspath(path))
        items = data.get("players", [data]) if isinstance(data, dict) else data
        for item in items:
            if item.get("home") and not os.path.isabs(item["home"]):
                item["home"] = os.path.join(base, item["home"])
            profiles.append(item)
    first = ipaddress.IPv4Address(args.first_ip)
    used = {str(p.get("ip")) for p in profiles if p.get("ip")}
    next_ip = first
    for prof in profiles:
        if not prof.get("ip"):
            while str(next_ip) in used:
                next_ip += 1
            prof["ip"] = str(next_ip)
            used.add(prof["ip"])
    for i in range(args.players):
        while str(next_ip) in used:
            next_ip += 1
        n = len(profiles) + 1
        prof = {"name": "RY512-%03d" % n, "serial": "RY%06d" % n, "dmx": (n - 1) % 255 + 1, "ip": str(next_ip)}
        if args.sample_files:
            prof["files"] = sample_files(prof["name"], prof["dmx"], n)
        profiles.append(prof)
        used.add(str(next_ip))
    if not profiles:
        raise ValueError("no players: give --profile or --players")
    return profiles


def main(argv=None):
    ap = argparse.ArgumentParser(description="RY512 player emulator")
    ap.add_argument("--profile", action="append", help="JSON profile file (one player, a list, or {players: [...]})")
    ap.add_argument("--players", type=int, default=0, help="also generate this many plain players")
    ap.add_argument("--sample-files", action="store_true",
                    help="give generated players a config.ini and two small media files")
    ap.add_argument("--first-ip", default="198.18.0.10", help="first address for players without one")
    ap.add_argument("--log-dir", default="ryemu-logs", help="where the per-player event logs go")
    ap.add_argument("--home-root", help="parent of the players' FTP homes (default: LOG_DIR/homes)")
    ap.add_argument("--ftp", choices=("auto", "on", "off"), default="auto",
                    help="FTP default for players whose profile does not say (auto: on up to 50 players)")
    ap.add_argument("--reboot-seconds", type=float, default=2.0, help="how long a reboot keeps a player silent")
    ap.add_argument("--discovery-spread-ms", type=float, default=0.0,
                    help="spread discovery replies randomly over this many milliseconds")
    ap.add_argument("--dev", help="interface that carries the players' addresses (default: first non-loopback)")
    ap.add_argument("--addr-prefix", type=int, default=16, help="prefix length of the players' addresses")
    ap.add_argument("--no-addresses", action="store_true", help="do not add or remove addresses")
    ap.add_argument("--control-stdin", action="store_true",
                    help="read JSON commands on stdin (faults, state, quit); end of input stops the emulator")
    args = ap.parse_args(argv)
    logging.basicConfig(level=logging.WARNING, format="ryemu: %(message)s")
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    try:
        emu = Emulator(args)
    except (ValueError, OSError, KeyError) as e:
        print("ryemu: error: %s" % e, file=sys.stderr, flush=True)
        return 2
    try:
        asyncio.run(emu.run())
    except (OSError, RuntimeError) as e:
        print("ryemu: error: %s" % e, file=sys.stderr, flush=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
