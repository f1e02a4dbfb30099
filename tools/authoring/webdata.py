"""The web's own data that the library's lists and generated sections are made from.

Each package is pinned; refresh-lists.py and refresh-sections.py fetch these exact versions
with `npm pack`, or read a folder that already holds them unpacked (--data DIR, with one
sub-folder per key below, each the package's own folder with its package.json).
"""
import glob
import json
import pathlib
import re
import subprocess
import tarfile

PACKAGES = {
    "bcd": "@mdn/browser-compat-data@8.1.9",
    "mdn": "mdn-data@2.39.0",
    "css": "@webref/css@8.7.8",
    "elements": "@webref/elements@2.9.0",
    "events": "@webref/events@1.27.0",
    "idl": "@webref/idl@3.85.0",
    "tagnames": "html-tag-names@2.1.0",
}

ROOT = pathlib.Path(__file__).resolve().parents[2]


def unpack(package, into):
    out = subprocess.run(["npm", "pack", "--silent", package], cwd=into, check=True,
                         capture_output=True, text=True).stdout.split()[-1]
    target = pathlib.Path(into) / out.removesuffix(".tgz")
    with tarfile.open(pathlib.Path(into) / out) as tar:
        # Older Pythons lack extraction filters; the registry's tarballs hold plain files.
        if hasattr(tarfile, "data_filter"):
            tar.extractall(target, filter="data")
        else:
            tar.extractall(target)
    return target / "package"


def fetch(keys, into, data=None):
    """Folders of the packages named by keys: under data if given, else fetched into into."""
    if data is not None:
        return {k: pathlib.Path(data) / k for k in keys}
    return {k: unpack(PACKAGES[k], into) for k in keys}


def name_and_version(folder):
    meta = json.loads((pathlib.Path(folder) / "package.json").read_text())
    return meta["name"], meta["version"]


def version_key(version):
    """A version as a tuple that orders as the registry does for plain releases."""
    return tuple(int(n) for n in re.findall(r"\d+", version.split("-")[0]))


def read_idl(folder):
    return "\n".join(pathlib.Path(f).read_text() for f in sorted(glob.glob(str(pathlib.Path(folder) / "*.idl"))))


def idl_parents(idl):
    return dict(re.findall(r"\binterface\s+(\w+)\s*:\s*(\w+)\s*\{", idl))


def idl_attributes(idl):
    """Attribute names per interface or mixin, partial definitions and included mixins merged."""
    members = {}
    for name, body in re.findall(r"(?:partial\s+)?interface\s+(?:mixin\s+)?(\w+)\s*(?::\s*\w+\s*)?\{(.*?)\};",
                                 idl, re.S):
        members.setdefault(name, set()).update(
            re.findall(r"attribute\s+[\w<>?\s]+?\s(\w+)\s*;", body))
    for target, mixin in re.findall(r"\b(\w+)\s+includes\s+(\w+)\s*;", idl):
        members.setdefault(target, set()).update(members.get(mixin, set()))
    return members


def bcd_statements(support):
    if support is None:
        return []
    return support if isinstance(support, list) else [support]


def bcd_current(statements):
    """The statement that says how the feature ships today, under its own name and unflagged."""
    for s in statements:
        if not s.get("flags") and not s.get("prefix") and not s.get("alternative_name"):
            return s
    return None


def bcd_ships(statements):
    s = bcd_current(statements)
    return bool(s and s.get("version_added") not in (None, False, "preview")
                and not s.get("version_removed"))
