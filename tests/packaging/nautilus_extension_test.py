"""The GNOME Files extension, with stand-ins for nautilus-python's modules
(Nautilus itself need not be installed): local files get "加密" and "解密",
each running cipherdesk on exactly those files; a folder or a remote file in
the selection gets no entry.

usage: python3 nautilus_extension_test.py EXTENSION.py
"""
import importlib.util
import sys
import types
import unittest

EXTENSION = sys.argv.pop(1)
spawned = []


class MenuItem:
    def __init__(self, name, label, **_):
        self.name, self.label, self.handlers = name, label, []

    def connect(self, signal, handler, *data):
        self.handlers.append((signal, handler, data))

    def activate(self):
        for signal, handler, data in self.handlers:
            if signal == "activate":
                handler(self, *data)


class Subprocess:
    @staticmethod
    def new(argv, flags):
        spawned.append(argv)


def stand_ins():
    gi = types.ModuleType("gi")
    versions = {}
    gi.require_version = lambda name, version: versions.setdefault(name, version)
    repository = types.ModuleType("gi.repository")
    repository.GObject = types.SimpleNamespace(GObject=type("GObject", (), {}))
    repository.Gio = types.SimpleNamespace(Subprocess=Subprocess, SubprocessFlags=types.SimpleNamespace(NONE=0))
    repository.Nautilus = types.SimpleNamespace(MenuProvider=type("MenuProvider", (), {}), MenuItem=MenuItem)
    gi.repository = repository
    sys.modules["gi"] = gi
    sys.modules["gi.repository"] = repository
    return versions


class File:
    def __init__(self, path, folder=False, scheme="file"):
        self.path, self.folder, self.scheme = path, folder, scheme

    def is_directory(self):
        return self.folder

    def get_uri_scheme(self):
        return self.scheme

    def get_location(self):
        return types.SimpleNamespace(get_path=lambda: self.path)


class NautilusExtensionTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.versions = stand_ins()
        spec = importlib.util.spec_from_file_location("cipherdesk_extension", EXTENSION)
        cls.module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(cls.module)

    def setUp(self):
        spawned.clear()
        self.menu = self.module.CipherdeskMenu()

    def test_asks_for_the_nautilus_4_interface(self):
        self.assertEqual(self.versions["Nautilus"], "4.0")

    def test_local_files_get_both_entries_and_each_runs_the_program_on_them(self):
        files = [File("/home/u/a.txt"), File("/home/u/報告 1.doc.EnCrypt")]
        items = self.menu.get_file_items(files)
        self.assertEqual([item.label for item in items], ["加密", "解密"])
        for item in items:
            item.activate()
        self.assertEqual(spawned, [
            ["cipherdesk", "--encrypt", "--", "/home/u/a.txt", "/home/u/報告 1.doc.EnCrypt"],
            ["cipherdesk", "--decrypt", "--", "/home/u/a.txt", "/home/u/報告 1.doc.EnCrypt"],
        ])

    def test_older_nautilus_passes_the_window_first(self):
        self.assertEqual(len(self.menu.get_file_items(object(), [File("/a")])), 2)

    def test_a_folder_or_a_remote_file_in_the_selection_gets_no_entry(self):
        for odd in (File("/home/u/photos", folder=True), File(None, scheme="sftp")):
            self.assertEqual(self.menu.get_file_items([File("/home/u/a.txt"), odd]), [])
        self.assertEqual(self.menu.get_file_items([]), [])
        self.assertEqual(spawned, [])


if __name__ == "__main__":
    unittest.main()
