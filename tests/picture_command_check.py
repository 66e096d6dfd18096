#!/usr/bin/env python3
"""Runs `vemto -a --json --picture` on a generated song and reads the SVG it
writes back with a real XML parser: the file the JSON lists, whole, titled by
its name, with the loop start and cut lines at the times the JSON gives, the
song's notes, and no scripts. A run without --picture writes no SVG.
  picture_command_check.py VEMTO MAKE_SONG"""
import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

NS = "{http://www.w3.org/2000/svg}"


def main(vemto, make_song):
    failures = []

    def expect(condition, message):
        if not condition:
            failures.append(message)

    env = dict(os.environ, VEMTO_LANG="en")
    with tempfile.TemporaryDirectory() as folder:
        song = Path(folder) / "song.s98"
        subprocess.run([make_song, str(song), "--minutes", "1"], check=True, capture_output=True)
        subprocess.run([vemto, "-a", str(song)], check=True, capture_output=True, env=env)
        expect(not list(Path(folder).glob("*.svg")), "an SVG without --picture")

        run = subprocess.run([vemto, "-a", "--json", "--picture", str(song)], check=True, capture_output=True,
                             text=True, env=env)
        answer = json.loads(run.stdout)
        svg = Path(f"{song}.loop.svg")
        expect(answer["outputs"] == [f"{song}.loop.s98", str(svg)], f"outputs {answer['outputs']}")
        expect(sorted(p.name for p in Path(folder).glob("*.svg")) == [svg.name], "SVG files")
        root = ET.parse(svg).getroot()

    expect(root.tag == NS + "svg", f"root is {root.tag}")
    expect(root.find(NS + "title").text == svg.name, "title")
    expect(not list(root.iter(NS + "script")), "a script element")
    lines = list(root.iter(NS + "line"))
    for kind, point in (("loop-start", "start"), ("cut", "end")):
        ms = round(answer["loop"][point]["seconds"] * 1000)
        found = [int(line.get("data-ms")) for line in lines if line.get("class") == f"moment {kind}"]
        expect(found == [ms], f"{kind} lines at {found} ms, the loop's {point} is {ms} ms")
    marks = [r for r in root.iter(NS + "rect") if r.get("class", "").startswith("mark ")]
    expect(marks, "no marks")

    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
