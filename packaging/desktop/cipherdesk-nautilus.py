# "加密" and "解密" in the context menu of GNOME Files (Nautilus) for local
# files, through nautilus-python. Each runs the window program on the chosen
# files: cipherdesk --encrypt FILE... or --decrypt FILE..., which shows its
# own boxes. Folders and files that are not local get no entry.
import gi

try:
    gi.require_version("Nautilus", "4.0")
except ValueError:
    gi.require_version("Nautilus", "3.0")
from gi.repository import GObject, Gio, Nautilus  # noqa: E402

PROGRAM = "cipherdesk"


def _local_paths(files):
    """The paths of `files`, or nothing when one of them is no local file."""
    paths = []
    for item in files:
        if item.is_directory() or item.get_uri_scheme() != "file":
            return []
        path = item.get_location().get_path()
        if not path:
            return []
        paths.append(path)
    return paths


def _run(_item, option, paths):
    # GLib reaps the child; the program reports to the user itself.
    Gio.Subprocess.new([PROGRAM, option, "--"] + paths, Gio.SubprocessFlags.NONE)


class CipherdeskMenu(GObject.GObject, Nautilus.MenuProvider):
    def get_file_items(self, *args):
        # Nautilus 43 passes the files alone, older ones the window first.
        paths = _local_paths(args[-1])
        if not paths:
            return []
        items = []
        for name, label, option in (("Encrypt", "加密", "--encrypt"), ("Decrypt", "解密", "--decrypt")):
            item = Nautilus.MenuItem(name="CipherdeskMenu::" + name, label=label)
            item.connect("activate", _run, option, paths)
            items.append(item)
        return items
