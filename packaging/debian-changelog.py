#!/usr/bin/env python3
"""Writes CHANGELOG.md as a Debian changelog, for the package's
/usr/share/doc/zenobra/changelog.gz.

    debian-changelog.py CHANGELOG.md PACKAGE "NAME <EMAIL>" OUTPUT
"""
import email.utils
import re
import sys
from datetime import datetime, timezone


def main(source, package, maintainer, output):
    entries = []  # (version, date, lines)
    for line in open(source, encoding="utf-8").read().splitlines():
        heading = re.fullmatch(r"## (\S+) \((\d{4}-\d\d-\d\d)\)", line)
        if heading:
            entries.append((heading[1], heading[2], []))
        elif entries and line.startswith("- "):
            entries[-1][2].append("  * " + line[2:])
        elif entries and line.startswith("  ") and entries[-1][2]:
            entries[-1][2].append("    " + line.strip())
        elif line.startswith("## "):
            sys.exit(f"{source}: not '## VERSION (YYYY-MM-DD)': {line}")
    if not entries:
        sys.exit(f"{source}: no release")
    with open(output, "w", encoding="utf-8") as out:
        for i, (version, date, lines) in enumerate(entries):
            when = datetime.strptime(date, "%Y-%m-%d").replace(tzinfo=timezone.utc)
            if i:
                out.write("\n")
            out.write(f"{package} ({version}) unstable; urgency=medium\n\n")
            out.write("\n".join(lines) + "\n\n")
            out.write(f" -- {maintainer}  {email.utils.format_datetime(when)}\n")


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    main(*sys.argv[1:])
