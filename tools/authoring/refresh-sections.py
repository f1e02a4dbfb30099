#!/usr/bin/env python3
"""Writes the generated sections of the library's descriptions: «Поддержка» and «См. также».

«Поддержка» gives, for every CSS, HTML and DHTML entry that @mdn/browser-compat-data covers,
the version of Chrome, Edge, Firefox and Safari that first shipped it as it works today, or
«нет»; «частично» with the gist of the data's note where the data calls that support partial;
and Internet Explorer's version where IE had the feature. «См. также» names the related
entries that the library holds: a shorthand and its longhands, a property and its logical or
physical twins, a legacy name and its standard one, an element and its DOM interface's
properties and events, an event and its other handler name, a filter's two spellings.

    tools/authoring/refresh-sections.py [--data DIR] [--library DIR] [--stamp FILE] [--check]

The sections go at the end of each UTF-8 source, where a refresh shows as a diff that a
person reads; everything else in a description is left as it is, and a second run changes
nothing. The versions of the data are recorded in the stamp file (reference/sections-data.txt),
and the tool refuses data older than what the sources were made from. A note that the data
marks as partial needs its Russian gist in GISTS below: the tool stops and names any it lacks.
--check writes nothing and exits with 1 when a file would change.
"""
import argparse
import html
import json
import pathlib
import re
import sys
import tempfile

import webdata

KEYS = ("bcd", "css", "elements", "events", "idl")
LIBRARY = webdata.ROOT / "reference" / "library"
STAMP = webdata.ROOT / "reference" / "sections-data.txt"

SUPPORT = "Поддержка"
SEE_ALSO = "См. также"
BROWSERS = (("chrome", "Chrome"), ("edge", "Edge"), ("firefox", "Firefox"), ("safari", "Safari"))

# The lists of the library: list file, description folder, the caption a reference from
# another list goes under.
LISTS = {
    "css": ("CSS.txt", "Data-CSS", "CSS"),
    "tags": ("Теги.txt", "Data", "Теги"),
    "properties": ("Sv.txt", "Dhtml", "Свойства"),
    "filters": ("Filter.txt", "Dhtml", "Фильтры"),
    "events": ("Event.txt", "Dhtml", "События"),
}
# Widths in characters that keep a generated line inside its pane, by description folder;
# fitcheck measures the result in pixels.
WIDTHS = {"Data-CSS": 50, "Dhtml": 66, "Data": 120}

# The Russian gist of each note that the data gives with a partial support statement, by
# the note's text with its markup removed. A pattern's groups fill the gist's {1}, {2}.
GISTS = [
    (r"The (on\w+) event handler property is not supported\..*",
     "свойство {1} не работает, только addEventListener"),
    (r"Although the (on\w+) event handler property is supported, the (\w+) event is never fired\.",
     "свойство {1} есть, но событие {2} не приходит"),
    (r"The event handler exists but will never be called\.",
     "свойство-обработчик есть, но не вызывается"),
    (r"The interface for this event is Event, not FocusEvent\.",
     "интерфейс события Event, а не FocusEvent"),
    (r"Not supported on select, checkbox, or radio inputs\.",
     "не приходит у select, флажков и переключателей"),
    (r"Only supports input of type text and password\.",
     "только у полей text и password"),
    (r"Cross-origin navigation does not fire pageswap\..*",
     "при переходе на страницу другого источника не приходит"),
    (r"The pointerrawupdate event handler receives a MouseEvent whose movement properties "
     r"\(movementX, movementY\) are always 0\..*",
     "приходит MouseEvent, у которого movementX и movementY всегда 0"),
    (r"The unload event fires only if the Permissions-Policy header's unload directive is set\..*",
     "приходит, только если заголовок Permissions-Policy разрешает unload"),
    (r"Safari does not maintain minimum contrast for legibility of the control\..*",
     "не следит, чтобы элемент управления оставался контрастным"),
    (r"Once the element has loaded, changing the value of this property has no effect\.",
     "смена значения после загрузки элемента не действует"),
    (r"Only supports clip paths defined by url\(\)\.",
     "только url()"),
    (r"Partial support due to large number of bugs present\..*",
     "много ошибок"),
    (r"Only supported on Windows\.",
     "только в Windows"),
    (r"Does not accept multiple track-size values\..*",
     "не больше одного размера дорожки"),
    (r"The characters U\+0027 and U\+0022 are not supported by the first and last keywords\..*",
     "first и last не действуют на кавычки ' и \""),
    (r"Only supports mask: url\(file\.svg#mask_id\) or mask: url\(#mask_id\), where the URL is a "
     r"reference to an SVG <mask> element\.",
     "только url() со ссылкой на элемент mask в SVG"),
    (r"While the property is recognized, values applied to it don't have any effect\.",
     "свойство распознаётся, но не действует"),
    (r"When the mask source is an SVG <mask> element, Safari incorrectly uses an alpha mask.*",
     "маску из элемента mask в SVG берёт по прозрачности, а не по яркости, "
     "и match-source работает неверно"),
    (r"Only supported for <img> elements\.",
     "только у img"),
    (r"Before (?:Chrome|Edge|Firefox|Safari) [\d.]+, outline does not follow the shape of "
     r"border-radius\..*",
     "без скругления border-radius"),
    (r"Only works when both axes are using overflow: clip\..*",
     "только при overflow: clip по обеим осям"),
    (r"The property has no effect on scroll containers that have no scrollable overflow\.",
     "не действует, если прокручивать нечего"),
    (r"Does not affect stroked HTML text.*",
     "не действует на текст HTML с обводкой"),
    (r"The scroll-margin property can cause an element's visibility to be incorrectly calculated "
     r"for element\.focus\(\)\..*",
     "при focus() видимость элемента может определяться неверно"),
    (r"Scroll padding is not applied for scrolls to fragment target or scrollIntoView\(\).*",
     "не действует при переходе по якорю и в scrollIntoView()"),
    (r"On macOS Monterey, scroll snapping does not complete reliably\..*",
     "в macOS Monterey привязка срабатывает не всегда"),
    (r"The start and end values are not supported\.",
     "без значений start и end"),
    (r"IE only supports text-align-last when text-align is set to justify\.",
     "только при text-align: justify"),
    (r"The text-decoration-thickness property has no effect unless text-underline-offset, "
     r"text-decoration-color, or text-decoration-style are set to a non-initial value\..*",
     "действует, только если text-underline-offset, text-decoration-color или "
     "text-decoration-style не начальные"),
    (r"Transitioning the display property with allow-discrete, a common use case for this "
     r"property, is not supported\..*",
     "переход display с allow-discrete не работает"),
    (r"Implements the HTMLDivElement interface\.",
     "интерфейс HTMLDivElement"),
    (r"Before Firefox 4, this element implemented the HTMLSpanElement interface instead of the "
     r"standard HTMLElement interface\.",
     "интерфейс HTMLSpanElement вместо HTMLElement"),
    (r"(?:Blink|Safari) has support for parsing the rb element, but not for rendering rb content "
     r"as expected\.",
     "разбирает rb, но показывает его не так, как положено"),
    (r"Only supported for HTMLElement, not all Element objects, such as SVGElement\.",
     "только у элементов HTML, не у SVG"),
    (r"Before Firefox 21, when an element's content does not generate a vertical scrollbar, then "
     r"its scrollHeight property is equal to its clientHeight property\..*",
     "без вертикальной полосы прокрутки равно clientHeight"),
    (r"Doesn't fire the visibilitychange event when navigating away from a document.*",
     "не приходит при уходе со страницы, поможет и pagehide"),
    (r"The initial value is (\w+) instead of (\w+) \(see bug.*",
     "начальное значение {1}, а не {2}"),
    (r"Returns incorrect value for elements without an explicit tabindex attribute\..*",
     "неверное значение у элементов без атрибута tabindex"),
]

# Names whose support the data keeps under another feature: the entry, the feature, and
# the name that the statements for the entry carry.
ALIASES = {
    "word-wrap": (("css", "properties", "overflow-wrap"), "word-wrap"),
}
# Names that the data covers only in part, under another name, so that a table would say
# «нет» where the data is silent.
UNCOVERED = {"onwebkitanimationend", "onwebkitanimationiteration", "onwebkitanimationstart",
             "onwebkittransitionend"}
# Old names and the standard ones that took their place, where the data does not say so.
SUCCESSORS = {
    "page-break-after": "break-after",
    "page-break-before": "break-before",
    "page-break-inside": "break-inside",
    "clip": "clip-path",
    "-ms-filter": "filter",
}
# Longhands that a shorthand's syntax sets but the data's list of them leaves out.
MORE_LONGHANDS = {"view-timeline": ["view-timeline-inset"]}
# Interfaces whose events a page's scripts meet, in the order a feature is looked up in.
EVENT_INTERFACES = ("Element", "HTMLElement", "Node", "Document", "Window")


class Refusal(Exception):
    pass


def page_interface(name):
    return name in EVENT_INTERFACES or re.fullmatch(r"HTML\w+Element", name) is not None


# --- the description files --------------------------------------------------------------

def split_sections(text):
    """The definition block and the (heading, lines) of each section, empty lines dropped at
    the ends of each block."""
    lines = text.rstrip("\n").split("\n")
    head, sections = [], []
    for i, line in enumerate(lines):
        if i > 0 and line and not line.startswith(" "):
            sections.append((line, []))
        elif sections:
            sections[-1][1].append(line)
        else:
            head.append(line)

    def trimmed(block):
        while block and block[-1] == "":
            block.pop()
        return block
    return trimmed(head), [(h, trimmed(b)) for h, b in sections]


def join_sections(head, sections):
    blocks = ["\n".join(head)] + ["\n".join([h] + b) for h, b in sections]
    return "\n\n".join(blocks) + "\n"


def wrap(text, width, indent=2, further=4):
    """One paragraph or item filled to width: a dash stays with the word before it and a
    one-letter word with the word after it."""
    words = text.split(" ")
    units = []
    for w in words:
        last = units[-1].split(" ")[-1] if units else ""
        if units and (w in ("—", "-") or len(last) == 1 and last.isalpha() or last == "версии"):
            units[-1] += " " + w
        else:
            units.append(w)
    # No line of one short word at the end.
    if len(units) > 2 and len(re.sub(r"\W", "", units[-1])) <= 4:
        units[-2:] = [units[-2] + " " + units[-1]]
    lines, line = [], ""
    for u in units:
        pad = " " * (indent if not lines else further)
        if line and len(pad) + len(line) + 1 + len(u) > width:
            lines.append(pad + line)
            line = u
        else:
            line = u if not line else line + " " + u
    pad = " " * (indent if not lines else further)
    lines.append(pad + line)
    return lines


# --- support ---------------------------------------------------------------------------

def plain(note):
    return re.sub(r"\s+", " ", html.unescape(re.sub(r"<[^>]+>", "", note))).strip()


def gist(notes, missing):
    notes = notes if isinstance(notes, list) else [notes] if notes else []
    out = []
    for note in notes:
        text = plain(note)
        for pattern, russian in GISTS:
            m = re.fullmatch(pattern, text)
            if m:
                out.append(re.sub(r"\{(\d)\}", lambda g: m.group(int(g.group(1))), russian))
                break
        else:
            missing.add(text)
    return "; ".join(out) if out else "частично"


def version(v):
    return ("не позже версии " + v[1:]) if v.startswith("≤") else "с версии " + v


def bare(v):
    return v.lstrip("≤")


def statement_for(statements, alias):
    for s in statements:
        if s.get("flags"):
            continue
        if alias is None and not s.get("prefix") and not s.get("alternative_name"):
            return s
        if alias is not None and s.get("alternative_name") == alias:
            return s
    return None


def support_line(statements, alias, missing):
    s = statement_for(statements, alias)
    added = s.get("version_added") if s else False
    if added and added != "preview" and not s.get("version_removed"):
        text = version(added)
        if s.get("partial_implementation"):
            text += ", частично: " + gist(s.get("notes"), missing)
        else:
            # The same feature shipped earlier in part: say since when, and what was missing.
            earlier = [e for e in statements if e is not s and not e.get("flags")
                       and not e.get("prefix") and not e.get("alternative_name")
                       and e.get("partial_implementation") and e.get("version_removed") == bare(added)]
            if earlier:
                text += f" ({version(earlier[0]['version_added'])} — частично: " \
                        f"{gist(earlier[0].get('notes'), missing)})"
        return text
    if added and s.get("version_removed"):
        last = s.get("version_last")
        return (f"нет (было {version(added)} по {last})" if last else
                f"нет (было {version(added)}, убрано в версии {s['version_removed']})")
    if added == "preview":
        return "нет (только в предварительной версии)"
    if alias is None:
        for p in statements:
            name = p.get("prefix") or p.get("alternative_name")
            if name and not p.get("flags") and p.get("version_added") not in (None, False, "preview") \
                    and not p.get("version_removed"):
                how = f"с префиксом {name}" if p.get("prefix") else f"под именем {name}"
                return f"только {how}, {version(p['version_added'])}"
    return "нет"


def ie_line(statements, alias, missing):
    """IE's support where IE had the feature in any form, else None."""
    if not any(s.get("version_added") not in (None, False) for s in statements):
        return None
    line = support_line(statements, alias, missing)
    if line == "нет":
        for s in statements:
            if s.get("version_added"):
                how = ("с префиксом " + s["prefix"]) if s.get("prefix") else \
                      ("под именем " + s["alternative_name"]) if s.get("alternative_name") else ""
                return f"было {how} {version(s['version_added'])}".replace("  ", " ")
    return line


class Data:
    def __init__(self, pkg):
        self.bcd = json.loads((pkg["bcd"] / "data.json").read_text())
        self.css = json.loads((pkg["css"] / "css.json").read_text())
        self.events = json.loads((pkg["events"] / "events.json").read_text())
        self.elements = []
        for f in sorted(pkg["elements"].glob("*.json")):
            if f.name != "package.json":
                self.elements += json.loads(f.read_text())["elements"]
        idl = webdata.read_idl(pkg["idl"])
        self.parents = webdata.idl_parents(idl)
        self.attributes = webdata.idl_attributes(idl)

    def feature(self, kind, name):
        """The data's feature for an entry and the name its statements carry, or None."""
        if name in UNCOVERED:
            return None
        if name in ALIASES:
            path, alias = ALIASES[name]
            node = self.bcd
            for p in path:
                node = node[p]
            return node["__compat"], alias
        api = self.bcd["api"]
        if kind == "css":
            node = self.bcd["css"]["properties"].get(name)
        elif kind == "tags":
            node = self.bcd["html"]["elements"].get(name)
        elif kind == "properties":
            node = next((api[i][name] for i in ("HTMLElement", "Element", "Node")
                         if name in api.get(i, {})), None)
        elif kind == "events":
            event = name[2:] if name.startswith("on") else name
            found = sorted((i for i in api if page_interface(i) and event + "_event" in api[i]),
                           key=lambda i: (EVENT_INTERFACES.index(i) if i in EVENT_INTERFACES
                                          else len(EVENT_INTERFACES), i))
            node = api[found[0]][event + "_event"] if found else None
        else:
            node = None
        return (node["__compat"], None) if node and "__compat" in node else None


def support_section(data, kind, name, width, missing):
    found = data.feature(kind, name)
    if not found:
        return None
    compat, alias = found
    lines = []
    for key, caption in BROWSERS:
        statements = webdata.bcd_statements(compat["support"].get(key))
        lines += wrap(f"{caption} — {support_line(statements, alias, missing)}.", width)
    ie = ie_line(webdata.bcd_statements(compat["support"].get("ie")), alias, missing)
    if ie:
        lines += wrap(f"IE — {ie}.", width)
    return lines


# --- related entries -------------------------------------------------------------------

def relations(data, lists):
    """Pairs (kind, name) -> (kind, name), each in both directions, only entries held."""
    held = {k: set(v) for k, v in lists.items()}
    out = {}

    def link(a, b):
        if a != b and a[1] in held[a[0]] and b[1] in held[b[0]]:
            for x, y in ((a, b), (b, a)):
                if y not in out.setdefault(x, []):
                    out[x].append(y)

    css = {p["name"]: p for p in data.css["properties"]}
    for name, p in css.items():
        for longhand in p.get("longhands", []) + MORE_LONGHANDS.get(name, []):
            link(("css", name), ("css", longhand))
        if "legacyAliasOf" in p:
            link(("css", name), ("css", p["legacyAliasOf"]))
    groups = {}
    for name, p in css.items():
        if "logicalPropertyGroup" in p:
            groups.setdefault(p["logicalPropertyGroup"], []).append(name)
    for members in groups.values():
        for a in members:
            for b in members:
                if a < b:
                    link(("css", a), ("css", b))
    for old, new in SUCCESSORS.items():
        link(("css", old), ("css", new))

    # An element, the properties of its own DOM interface and the events fired at it.
    targets = {}
    for e in data.events:
        for t in e.get("targets", []):
            targets.setdefault(t["target"], set()).add(e["type"])
    for e in data.elements:
        interface = e.get("interface")
        if not str(interface).startswith("HTML"):
            continue
        while interface and interface not in ("HTMLElement", "Element", "Node", "EventTarget"):
            for a in sorted(data.attributes.get(interface, ())):
                link(("tags", e["name"]), ("properties", a))
            for t in sorted(targets.get(interface, ())):
                link(("tags", e["name"]), ("events", "on" + t))
                link(("tags", e["name"]), ("events", t))
            interface = data.parents.get(interface)

    # A property and the event that reports its change.
    for p in held["properties"]:
        link(("properties", p), ("events", "on" + p.lower() + "change"))
    # An event under its two handler names, and an event handler and its listener name.
    for e in held["events"]:
        if e.startswith("onwebkit"):
            link(("events", e), ("events", "on" + e[len("onwebkit"):]))
        if not e.startswith("on"):
            link(("events", e), ("events", "on" + e))
    # A filter in its short and its full spelling.
    for f in held["filters"]:
        link(("filters", f), ("filters", "DXImageTransform.Microsoft." + f))
    return out


def see_also_section(kind, name, related, already, width):
    own, other = [], {}
    for k, n in related.get((kind, name), []):
        if n in already:
            continue
        group = own if k == kind else other.setdefault(k, [])
        if n not in group:
            group.append(n)
    lines = []
    if own:
        lines += wrap(", ".join(own) + ".", width, 2, 2)
    for k in LISTS:
        if other.get(k):
            lines += wrap(f"{LISTS[k][2]}: " + ", ".join(sorted(other[k], key=str.lower)) + ".", width)
    return lines or None


def named_in(sections, heading):
    for h, body in sections:
        if h == heading:
            return {n.strip(".") for n in re.findall(r"[\w.-]+", " ".join(body))}
    return set()


# --- the run ---------------------------------------------------------------------------

def read_stamp(path):
    if not path.exists():
        return {}
    out = {}
    for line in path.read_text().splitlines():
        if line and not line.startswith("#"):
            name, _, version = line.rpartition("@")
            out[name] = version
    return out


def write_stamp(path, versions):
    path.write_text("# The data that the generated sections of the library were made from;\n"
                    "# tools/authoring/refresh-sections.py refuses anything older.\n"
                    + "".join(f"{n}@{v}\n" for n, v in sorted(versions.items())))


def read_list(library, file):
    return [n for n in (library / file).read_text().split("\n") if n]


def refresh(data, library, check):
    lists = {k: read_list(library, f) for k, (f, _, _) in LISTS.items()}
    related = relations(data, lists)
    missing, changed = set(), []
    for kind, (_, folder, _) in LISTS.items():
        for name in lists[kind]:
            path = library / folder / (name + ".txt")
            text = path.read_text()
            head, sections = split_sections(text)
            sections = [(h, b) for h, b in sections if h not in (SUPPORT, SEE_ALSO)]
            width = WIDTHS[folder]
            support = support_section(data, kind, name, width, missing)
            if support:
                sections.append((SUPPORT, support))
            already = named_in(sections, "Задаёт свойства")
            see = see_also_section(kind, name, related, already, width)
            if see:
                sections.append((SEE_ALSO, see))
            new = join_sections(head, sections)
            if new != text:
                changed.append(path)
                if not check:
                    path.write_text(new)
    if missing:
        raise Refusal("no Russian gist for these notes of partial support; add them to GISTS:\n"
                      + "".join(f"  {n}\n" for n in sorted(missing)))
    return changed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--data", help="a folder holding the packages unpacked")
    parser.add_argument("--library", default=str(LIBRARY))
    parser.add_argument("--stamp", default=str(STAMP))
    parser.add_argument("--check", action="store_true", help="write nothing; exit 1 if a file would change")
    args = parser.parse_args()
    stamp = pathlib.Path(args.stamp)
    with tempfile.TemporaryDirectory() as tmp:
        pkg = webdata.fetch(KEYS, tmp, args.data)
        versions = dict(webdata.name_and_version(p) for p in pkg.values())
        made_from = read_stamp(stamp)
        for name, v in versions.items():
            if name in made_from and webdata.version_key(v) < webdata.version_key(made_from[name]):
                print(f"refresh-sections: {name}@{v} is older than {name}@{made_from[name]}, "
                      f"which the library was made from", file=sys.stderr)
                return 2
        try:
            # Check the whole run before writing anything.
            data = Data(pkg)
            refresh(data, pathlib.Path(args.library), True)
            changed = refresh(data, pathlib.Path(args.library), args.check)
        except Refusal as r:
            print(f"refresh-sections: {r}", file=sys.stderr)
            return 2
    for path in changed:
        print(("would change " if args.check else "wrote ") + str(path))
    if args.check:
        return 1 if changed else 0
    if made_from != versions:
        write_stamp(stamp, {**made_from, **versions})
    return 0


if __name__ == "__main__":
    sys.exit(main())
