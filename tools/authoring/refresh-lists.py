#!/usr/bin/env python3
"""Refreshes the name lists under reference/lists from the npm registry.

The lists are what the library's coverage checks compare against; the tests read only the
committed copies and never reach a network. Run it by hand, then review the diff.

    tools/authoring/refresh-lists.py [--data DIR]

--data reads the packages from DIR, unpacked as webdata.py describes, instead of fetching
the pinned versions.
"""
import argparse
import json
import pathlib
import re
import sys
import tempfile

import webdata
from webdata import PACKAGES

LISTS = webdata.ROOT / "reference" / "lists"
BROWSERS = ("chrome", "firefox", "safari")
# BCD's key for custom properties (--*), which is no property name.
NOT_A_PROPERTY = {"custom-property"}


def write(name, header, names):
    (LISTS / name).write_text("# " + header + "\n" + "".join(n + "\n" for n in names))


def shipped_everywhere(compat):
    return all(webdata.bcd_ships(webdata.bcd_statements(compat["support"].get(b))) for b in BROWSERS)


def page_interface(name):
    """The interfaces a page's own scripts meet on its window, document and elements."""
    return name in ("Window", "Document", "Node", "Element", "HTMLElement") or \
        re.fullmatch(r"HTML\w+Element", name) is not None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--data", help="a folder holding the packages unpacked")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        pkg = webdata.fetch(PACKAGES, tmp, args.data)
        v = {k: "@".join(webdata.name_and_version(p)) for k, p in pkg.items()}
        bcd = json.loads((pkg["bcd"] / "data.json").read_text())

        elements = json.loads((pkg["elements"] / "html.json").read_text())["elements"]
        current = sorted(e["name"] for e in elements if not e.get("obsolete"))
        obsolete = sorted(e["name"] for e in elements if e.get("obsolete"))
        known = set(current) | set(obsolete) | {"math", "svg"}
        tagnames = re.findall(r"'([a-z0-9-]+)'", (pkg["tagnames"] / "index.js").read_text())
        extra = sorted(n for n in set(tagnames) if n not in known)
        write("html-elements.txt", f"{v['elements']}, html.json: current elements", current)
        write("html-elements-obsolete.txt",
              f"{v['elements']}, html.json: elements flagged obsolete", obsolete)
        write("html-tag-names-extra.txt",
              f"{v['tagnames']}: names that {v['elements']} lacks (math and svg left out)", extra)

        # HTML elements that other specifications define and a browser ships as a feature
        # of its own, not behind a flag or marked experimental.
        others = set()
        for f in sorted(pkg["elements"].glob("*.json")):
            if f.name in ("html.json", "package.json"):
                continue
            for e in json.loads(f.read_text())["elements"]:
                compat = bcd["html"]["elements"].get(e["name"], {}).get("__compat")
                if not str(e.get("interface", "")).startswith("HTML") or e["name"] in known \
                        or not compat or compat["status"].get("experimental"):
                    continue
                if any(webdata.bcd_ships(webdata.bcd_statements(s)) for s in compat["support"].values()):
                    others.add(e["name"])
        write("html-elements-other.txt",
              f"{v['elements']}: HTML elements of other specifications that {v['bcd']} shows "
              "shipped in a browser and not experimental", sorted(others))

        props = json.loads((pkg["mdn"] / "css" / "properties.json").read_text())
        standard = sorted(k for k, p in props.items()
                          if p.get("status") == "standard" and not k.startswith("-"))
        write("css-properties.txt",
              f"{v['mdn']}, css/properties.json: status \"standard\", no vendor prefix", standard)

        shipped = {k for k, p in bcd["css"]["properties"].items()
                   if not k.startswith("-") and k not in NOT_A_PROPERTY and "__compat" in p
                   and shipped_everywhere(p["__compat"])}
        # A shipped name that the standard keeps only as a legacy alias brings its standard name.
        css = json.loads((pkg["css"] / "css.json").read_text())
        aliases = {p["name"]: p["legacyAliasOf"] for p in css["properties"] if "legacyAliasOf" in p}
        shipped |= {aliases[k] for k in shipped if k in aliases}
        write("css-shipped.txt",
              f"{v['bcd']}, css.properties: shipped in Chrome, Firefox and Safari without prefix or "
              f"flag, and the standard name ({v['css']}) of such a legacy alias; not in "
              "css-properties.txt", sorted(shipped - set(standard)))

        idl = webdata.read_idl(pkg["idl"])
        attributes = webdata.idl_attributes(idl)
        handlers = set()
        for mixin in ("GlobalEventHandlers", "WindowEventHandlers"):
            handlers |= {a for a in attributes.get(mixin, ()) if a.startswith("on")}
        write("event-handlers.txt",
              f"{v['idl']}: event handler attributes of GlobalEventHandlers and WindowEventHandlers",
              sorted(handlers))

        # Every event that Chrome, Firefox and Safari all fire at a page's window, document or
        # elements, named by its handler attribute where one is defined there.
        page_handlers = set()
        for name, members in attributes.items():
            if page_interface(name):
                page_handlers |= {a for a in members if a.startswith("on")}
        events = set()
        for name, interface in bcd["api"].items():
            if not page_interface(name):
                continue
            for key, feature in interface.items():
                if key.endswith("_event") and shipped_everywhere(feature["__compat"]):
                    event = key.removesuffix("_event")
                    events.add("on" + event if "on" + event in page_handlers else event)
        write("events-shipped.txt",
              f"{v['bcd']}: events of Window, Document, Node and the element interfaces that "
              "Chrome, Firefox and Safari ship, as the handler attribute that "
              f"{v['idl']} defines for it there or else the listener name; not in event-handlers.txt",
              sorted(events - handlers, key=str.lower))
    return 0


if __name__ == "__main__":
    sys.exit(main())
