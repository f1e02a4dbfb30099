#!/usr/bin/env python3
"""Refreshes the name lists under reference/lists from the npm registry.

The lists are what the library's coverage checks compare against; the tests read only the
committed copies and never reach a network. Run it by hand, then review the diff.
"""
import glob
import json
import pathlib
import re
import subprocess
import sys
import tarfile
import tempfile

PACKAGES = {
    "elements": "@webref/elements@2.9.0",
    "tagnames": "html-tag-names@2.1.0",
    "css": "mdn-data@2.39.0",
    "idl": "@webref/idl@3.85.0",
}
LISTS = pathlib.Path(__file__).resolve().parent.parent / "reference" / "lists"


def unpack(package, into):
    out = subprocess.run(["npm", "pack", "--silent", package], cwd=into, check=True,
                         capture_output=True, text=True).stdout.split()[-1]
    target = pathlib.Path(into) / out.removesuffix(".tgz")
    with tarfile.open(pathlib.Path(into) / out) as tar:
        tar.extractall(target)
    return target / "package"


def write(name, header, names):
    (LISTS / name).write_text("# " + header + "\n" + "".join(n + "\n" for n in names))


def main():
    with tempfile.TemporaryDirectory() as tmp:
        pkg = {k: unpack(v, tmp) for k, v in PACKAGES.items()}
        elements = json.loads((pkg["elements"] / "html.json").read_text())["elements"]
        current = sorted(e["name"] for e in elements if not e.get("obsolete"))
        obsolete = sorted(e["name"] for e in elements if e.get("obsolete"))
        known = set(current) | set(obsolete) | {"math", "svg"}
        tagnames = re.findall(r"'([a-z0-9-]+)'", (pkg["tagnames"] / "index.js").read_text())
        extra = sorted(n for n in set(tagnames) if n not in known)
        v = PACKAGES
        write("html-elements.txt", f"{v['elements']}, html.json: current elements", current)
        write("html-elements-obsolete.txt",
              f"{v['elements']}, html.json: elements flagged obsolete", obsolete)
        write("html-tag-names-extra.txt",
              f"{v['tagnames']}: names that {v['elements']} lacks (math and svg left out)", extra)

        props = json.loads((pkg["css"] / "css" / "properties.json").read_text())
        standard = sorted(k for k, p in props.items()
                          if p.get("status") == "standard" and not k.startswith("-"))
        write("css-properties.txt",
              f"{v['css']}, css/properties.json: status \"standard\", no vendor prefix", standard)

        idl = "\n".join(pathlib.Path(f).read_text() for f in glob.glob(str(pkg["idl"] / "*.idl")))
        handlers = set()
        for mixin in ("GlobalEventHandlers", "WindowEventHandlers"):
            pattern = r"(?:partial\s+)?interface\s+mixin\s+" + mixin + r"\s*\{(.*?)\};"
            for body in re.findall(pattern, idl, re.S):
                handlers |= set(re.findall(r"attribute\s+\w*EventHandler\s+(on\w+)\s*;", body))
        write("event-handlers.txt",
              f"{v['idl']}: event handler attributes of GlobalEventHandlers and WindowEventHandlers",
              sorted(handlers))
    return 0


if __name__ == "__main__":
    sys.exit(main())
