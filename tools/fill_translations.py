#!/usr/bin/env python3
"""Fills the Polish texts of a .ts catalogue from a table "context<TAB>source<TAB>polish".

Usage: fill_translations.py catalogue.ts table.tsv
Sources are written with \\n for new lines. A polish text of "=" keeps the message untranslated
(it then shows in English in Polish mode). Messages not in the table are reported."""
import sys
import xml.etree.ElementTree as ET

ts_path, table_path = sys.argv[1], sys.argv[2]
table = {}
for line in open(table_path, encoding="utf-8"):
    line = line.rstrip("\n")
    if not line or line.startswith("#"):
        continue
    ctx, src, pl = line.split("\t")
    table[(ctx, src.replace("\\n", "\n"))] = pl.replace("\\n", "\n")

tree = ET.parse(ts_path)
missing = []
for ctx in tree.getroot().iter("context"):
    name = ctx.find("name").text
    for msg in ctx.iter("message"):
        src = msg.find("source").text or ""
        tr = msg.find("translation")
        key = (name, src)
        if key not in table:
            missing.append(key)
            continue
        pl = table[key]
        if pl == "=":
            tr.text = None
            tr.set("type", "unfinished")
        else:
            tr.text = pl
            tr.attrib.pop("type", None)
tree.getroot().set("language", "pl_PL")
tree.write(ts_path, encoding="utf-8", xml_declaration=True)
for m in missing:
    print("untranslated:", m[0], repr(m[1]))
