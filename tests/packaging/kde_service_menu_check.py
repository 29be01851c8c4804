"""Checks a Dolphin service menu by KDE's own rules, as KDE documents them
("Creating Dolphin service menus" in KDE's developer documentation) and as
KIO's KFileItemActions reads the files in share/kio/servicemenus (Plasma 5
with Frameworks 5.85 and later, and Plasma 6). desktop-file-validate knows
only freedesktop's types: KDE's Type=Service, with MimeType, Actions and the
all/allfiles type, is no fault there but the form KDE asks for.

usage: kde_service_menu_check.py FILE...
Prints each fault and exits 1 when there is one.
"""
import re
import sys

# [Desktop Entry] keys KDE reads in a service menu; the translatable ones may
# carry a locale ("Name[zh_TW]").
ENTRY_KEYS = {
    "Type", "Name", "Icon", "MimeType", "Actions", "TryExec", "ExcludeServiceTypes",
    "X-KDE-Submenu", "X-KDE-Priority", "X-KDE-Protocol", "X-KDE-Protocols",
    "X-KDE-RequiredNumberOfUrls", "X-KDE-MinNumberOfUrls", "X-KDE-MaxNumberOfUrls",
    "X-KDE-AuthorizeAction",
}
ACTION_KEYS = {"Name", "Icon", "Exec", "TryExec"}
TRANSLATABLE = {"Name", "X-KDE-Submenu"}
PRIORITIES = {"TopLevel", "Important"}
# What KIO matches beyond a plain MIME type or a "type/*" glob.
KDE_TYPES = {"all/all", "all/allfiles", "allfiles"}
MIME = re.compile(r"^[a-z0-9][a-z0-9.+-]*/([a-z0-9][a-z0-9.+_-]*|\*)$", re.IGNORECASE)
KEY = re.compile(r"^([A-Za-z0-9-]+)(\[[A-Za-z_@.]+\])?$")
# The Exec field codes a file manager fills with the selected items.
FIELD_CODES = re.compile(r"%[fFuU]")


def parse(path, faults):
    groups, order, current = {}, [], None
    with open(path, encoding="utf-8") as file:
        for number, raw in enumerate(file, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            if line.startswith("["):
                if not line.endswith("]"):
                    faults.append("line %d: a group heading without its ]" % number)
                    continue
                current = line[1:-1]
                if current in groups:
                    faults.append("line %d: the group [%s] comes twice" % (number, current))
                groups.setdefault(current, {})
                order.append(current)
                continue
            if current is None:
                faults.append("line %d: a key before any group" % number)
                continue
            key, equals, value = line.partition("=")
            if not equals or not KEY.match(key.strip()) or key != key.strip():
                faults.append("line %d: not a key=value line: %r" % (number, line))
                continue
            if key in groups[current]:
                faults.append("line %d: %s comes twice in [%s]" % (number, key, current))
            groups[current][key] = value
    return groups, order


def split_list(value):
    return [item for item in value.split(";") if item]


def check_keys(group, name, allowed, faults):
    for key in group:
        base, locale = KEY.match(key).groups()
        if base not in allowed:
            faults.append("[%s]: KDE reads no key %s in a service menu" % (name, key))
        elif locale and base not in TRANSLATABLE:
            faults.append("[%s]: %s is not translatable" % (name, key))


def check(path):
    faults = []
    groups, order = parse(path, faults)
    if not order or order[0] != "Desktop Entry":
        faults.append("the file does not begin with [Desktop Entry]")
        return faults
    entry = groups["Desktop Entry"]
    check_keys(entry, "Desktop Entry", ENTRY_KEYS, faults)
    if entry.get("Type") != "Service":
        faults.append("Type is %r: a service menu is Type=Service" % entry.get("Type"))
    types = split_list(entry.get("MimeType", ""))
    if not types:
        faults.append("no MimeType: KDE shows the menu for no file")
    for mime in types:
        if mime not in KDE_TYPES and not MIME.match(mime):
            faults.append("MimeType %r is no MIME type, type/* glob or one of %s" % (mime, sorted(KDE_TYPES)))
    if "X-KDE-Priority" in entry and entry["X-KDE-Priority"] not in PRIORITIES:
        faults.append("X-KDE-Priority is %r, not one of %s" % (entry["X-KDE-Priority"], sorted(PRIORITIES)))
    for key in ("X-KDE-MinNumberOfUrls", "X-KDE-MaxNumberOfUrls"):
        if key in entry and not entry[key].isdigit():
            faults.append("%s is %r, not a number" % (key, entry[key]))
    actions = split_list(entry.get("Actions", ""))
    if not actions:
        faults.append("no Actions: the menu has no entry")
    for action in actions:
        name = "Desktop Action " + action
        group = groups.get(name)
        if group is None:
            faults.append("the action %s has no [%s] group" % (action, name))
            continue
        check_keys(group, name, ACTION_KEYS, faults)
        if not group.get("Name"):
            faults.append("[%s] has no Name: its menu entry would be blank" % name)
        exec_line = group.get("Exec", "")
        if not exec_line:
            faults.append("[%s] has no Exec: the entry would run nothing" % name)
        elif not FIELD_CODES.search(exec_line):
            faults.append("[%s]: Exec %r is given none of the selected files (%%f %%F %%u %%U)" % (name, exec_line))
    for name in order[1:]:
        if not name.startswith("Desktop Action ") or name[len("Desktop Action "):] not in actions:
            faults.append("the group [%s] is none of the Actions, so KDE never reads it" % name)
    return faults


def main(paths):
    failed = False
    for path in paths:
        faults = check(path)
        for fault in faults:
            print("%s: %s" % (path, fault), file=sys.stderr)
        failed = failed or bool(faults)
        if not faults:
            print("%s: a service menu as KDE reads it" % path)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
