#!/usr/bin/env python3
"""Checks that the catalogue keeps no message twice: a context, source text and comment stand in only
one .ts file of the folder, and only once there (lrelease would keep one of them, whichever it met last).

Usage: check_translations.py DIR
Prints one line per message kept twice, with the files; exits 1 when there is any, 0 otherwise."""
import collections
import glob
import os
import sys
import xml.etree.ElementTree as ET


def main():
    folder = sys.argv[1]
    files = sorted(glob.glob(os.path.join(folder, "*.ts")))
    if not files:
        sys.exit("no .ts files in " + folder)
    places = collections.defaultdict(list)
    for path in files:
        for ctx in ET.parse(path).getroot().iter("context"):
            name = ctx.findtext("name") or ""
            for msg in ctx.iter("message"):
                key = (name, msg.findtext("source") or "", msg.findtext("comment") or "")
                places[key].append(os.path.basename(path))
    twice = {key: where for key, where in places.items() if len(where) > 1}
    for (context, source, comment), where in sorted(twice.items()):
        shown = source.replace("\n", "\\n") + (" (" + comment + ")" if comment else "")
        print('kept twice: %s "%s" in %s' % (context, shown, ", ".join(where)))
    print("%d messages in %d files, %d kept twice" % (len(places), len(files), len(twice)))
    return 1 if twice else 0


if __name__ == "__main__":
    sys.exit(main())
