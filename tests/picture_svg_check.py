#!/usr/bin/env python3
"""Parses the SVG that picture_svg_sample writes with a real XML parser and
finds its pieces where the picture puts them: every mark at its time on the
axis, the loop start and cut lines, the differing mark of the seam, the title
(a file name of markup characters) as text, and no scripts."""
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

NS = "{http://www.w3.org/2000/svg}"
MARGIN = 4


def main(sample):
    with tempfile.TemporaryDirectory() as folder:
        facts = subprocess.run([sample, folder], check=True, capture_output=True, text=True).stdout.split("\n")
        svgs = list(Path(folder).glob("*.svg"))
        assert len(svgs) == 1, svgs
        root = ET.parse(svgs[0]).getroot()
        name = svgs[0].name
    fact = {}
    marks, differ, moments = [], [], {}
    for line in filter(None, facts):
        key, *values = line.split(" ")
        if key == "mark":
            marks.append(int(values[0]))
        elif key == "differ":
            differ.append(int(values[0]))
        elif key == "moment":
            moments[values[0]] = int(values[1])
        else:
            fact[key] = int(values[0])
    width, names, length = fact["width"], fact["name"], fact["length"]
    left = MARGIN + names
    plot = width - MARGIN - left

    def x_of(ms):
        return left + min(ms, length) * plot // length

    failures = []

    def expect(condition, message):
        if not condition:
            failures.append(message)

    expect(root.tag == NS + "svg", f"root is {root.tag}")
    expect(root.get("width") == str(width), "width")
    expect(not list(root.iter(NS + "script")), "a script element")
    expect(root.find(NS + "title").text == name.replace("\x01", "\ufffd"), f"title {root.find(NS + 'title').text!r}")

    rects = list(root.iter(NS + "rect"))
    drawn = [r for r in rects if r.get("class", "").startswith("mark ")]
    expect(len(drawn) > 0, "no marks")
    for rect in drawn:
        ms = int(rect.get("data-ms"))
        expect(ms in marks, f"a mark at {ms} ms that the picture does not hold")
        expect(int(rect.get("x")) == x_of(ms), f"mark {ms} ms at x {rect.get('x')}, not {x_of(ms)}")
    expect({int(r.get("data-ms")) for r in drawn} == set(marks), "marks missing from the SVG")

    lines = list(root.iter(NS + "line"))
    for kind, ms in moments.items():
        found = [l for l in lines if l.get("class") == f"moment {kind}"]
        expect(len(found) == 1, f"{kind}: {len(found)} lines")
        for line in found:
            expect(line.get("x1") == f"{x_of(ms)}.5", f"{kind} at {line.get('x1')}, not {x_of(ms)}.5")
            expect(int(line.get("data-ms")) == ms, f"{kind} says {line.get('data-ms')} ms")

    seam_differ = sorted(int(r.get("data-ms")) for r in rects if r.get("class") == "seam-later differ")
    expect(seam_differ == sorted(differ) and differ, f"seam marks that differ: {seam_differ}, expected {differ}")
    expect(any(r.get("class") == "seam-earlier agree" for r in rects), "no agreeing mark one body earlier")

    tips = [t.text for r in rects if r.get("class") == "spot" for t in r.iter(NS + "title")]
    expect(any(t and "0:03.000" in t for t in tips), "no tip tells the cut's time")

    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
