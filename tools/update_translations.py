#!/usr/bin/env python3
"""Refreshes the Polish catalogue (resources/translations/polish_*.ts, one file per area) from the code.

Usage: update_translations.py --lupdate PATH --lconvert PATH --root DIR [SOURCE_DIR...]

The source folders are, unless named, every folder of the project that ships (not tests, tools,
bench, fuzz, docs, resources nor a build folder). lupdate reads them once into a merged copy of the area files, so it sees every
translation there is. Each message then goes back to the area file that already holds it; a new one goes
to the file that holds most messages of its context (a new context: polish_common.ts). Translations are
never dropped: a message the code no longer has stays in its file, marked "vanished" (lrelease skips
it). A file is only written when what it holds changed. Prints what it added and what vanished."""
import argparse
import collections
import glob
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

FALLBACK = "polish_common.ts"
NOT_SHIPPED = {"tests", "tools", "bench", "fuzz", "docs", "resources"}


def shipped_folders(root):
    return sorted(d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d))
                  and d not in NOT_SHIPPED and not d.startswith((".", "build")))


def messages(path):
    """(context, source, comment) -> translation element, in the file's order."""
    found = collections.OrderedDict()
    for ctx in ET.parse(path).getroot().iter("context"):
        name = ctx.findtext("name") or ""
        for msg in ctx.iter("message"):
            key = (name, msg.findtext("source") or "", msg.findtext("comment") or "")
            found[key] = msg
    return found


def state(msg):
    tr = msg.find("translation")
    return (tr.get("type") or "", tr.text or "", msg.get("numerus") or "",
            tuple(n.text or "" for n in tr.iter("numerusform")))


def escape(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;").replace("'", "&apos;"))


def write(path, entries):
    """Writes the messages (key -> element) grouped by context, in their order, keeping the file's
    own header and layout (a message on one line or on several) so that a refresh changes only the
    messages that changed."""
    head = ['<?xml version="1.0" encoding="utf-8"?>', "<!DOCTYPE TS>", '<TS version="2.1" language="pl_PL">']
    compact, newline_at_end, short_empty = False, True, False
    if os.path.exists(path):
        text = open(path, encoding="utf-8").read()
        compact = "<message><source>" in text
        short_empty = "<translation type=\"unfinished\" />" in text
        newline_at_end = text.endswith("\n")
        lines = text.split("\n")
        head = lines[:next(i for i, line in enumerate(lines) if line.startswith("<TS")) + 1]
    contexts = collections.OrderedDict()
    for key, msg in entries.items():
        contexts.setdefault(key[0], []).append((key, msg))
    out = list(head)
    for name, items in contexts.items():
        out += ["<context>", "    <name>%s</name>" % escape(name)]
        for (_, source, comment), msg in items:
            tr = msg.find("translation")
            kind = ' type="%s"' % tr.get("type") if tr.get("type") else ""
            forms = list(tr.iter("numerusform"))
            parts = ["<source>%s</source>" % escape(source)]
            if comment:
                parts.append("<comment>%s</comment>" % escape(comment))
            if forms:
                parts.append("<translation%s>%s</translation>"
                             % (kind, "".join("<numerusform>%s</numerusform>" % escape(f.text or "") for f in forms)))
            elif short_empty and not tr.text:
                parts.append("<translation%s />" % kind)
            else:
                parts.append("<translation%s>%s</translation>" % (kind, escape(tr.text or "")))
            start = '<message numerus="yes">' if msg.get("numerus") == "yes" else "<message>"
            if compact:
                out.append("    " + start + "".join(parts) + "</message>")
            else:
                out += ["    " + start] + ["        " + part for part in parts] + ["    </message>"]
        out.append("</context>")
    out.append("</TS>")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + ("\n" if newline_at_end else ""))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lupdate", required=True)
    parser.add_argument("--lconvert", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("sources", nargs="*")
    args = parser.parse_args()
    args.catalogue = os.path.join(args.root, "resources", "translations")
    sources = [os.path.join(args.root, d) for d in (args.sources or shipped_folders(args.root))]

    areas = sorted(glob.glob(os.path.join(args.catalogue, "polish_*.ts")))
    if not areas:
        sys.exit("no polish_*.ts in " + args.catalogue)
    before = {path: messages(path) for path in areas}
    per_context = collections.defaultdict(collections.Counter)
    for path in areas:
        for key in before[path]:
            per_context[key[0]][path] += 1
    # A message kept in several files stays in the one that holds most of its context.
    home = {}
    for path in areas:
        for key in before[path]:
            if key not in home or per_context[key[0]][path] > per_context[key[0]][home[key]]:
                home[key] = path

    with tempfile.TemporaryDirectory() as tmp:
        merged = os.path.join(tmp, "polish.ts")
        subprocess.run([args.lconvert, "-i"] + areas + ["-o", merged], check=True)
        # No source lines: they would change with every edit of the code and make every file differ.
        subprocess.run([args.lupdate, "-silent", "-locations", "none", "-no-ui-lines"] + sources
                       + ["-ts", merged], check=True)
        after = messages(merged)

    result = {path: collections.OrderedDict() for path in areas}
    for key, msg in after.items():
        path = home.get(key)
        if path is None:
            counts = per_context.get(key[0])
            path = counts.most_common(1)[0][0] if counts else os.path.join(args.catalogue, FALLBACK)
            result.setdefault(path, collections.OrderedDict())
            print("new: %s: %s \"%s\"" % (os.path.basename(path), key[0], key[1]))
        result[path][key] = msg

    for path, entries in result.items():
        # The file's own order first, new messages after them.
        old = before.get(path, {})
        ordered = collections.OrderedDict((k, entries[k]) for k in old if k in entries)
        ordered.update((k, v) for k, v in entries.items() if k not in ordered)
        for key, msg in ordered.items():
            if msg.find("translation").get("type") in ("vanished", "obsolete") and \
                    not (key in old and old[key].find("translation").get("type") in ("vanished", "obsolete")):
                print("vanished: %s: %s \"%s\"" % (os.path.basename(path), key[0], key[1]))
        changed = list(ordered) != list(old) or any(state(ordered[k]) != state(old[k]) for k in ordered)
        if changed:
            write(path, ordered)
            print("updated " + path)


if __name__ == "__main__":
    main()
