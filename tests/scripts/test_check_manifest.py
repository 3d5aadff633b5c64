#!/usr/bin/env python3
"""The manifest check against the program's own manifest (its template, with
a four-part version) and against that manifest with one fault each, among
them the two-part version it once had: each fault found, and named."""
import importlib.util
import pathlib
import sys
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
_spec = importlib.util.spec_from_file_location("check_manifest", ROOT / "scripts" / "check-manifest.py")
check_manifest = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(check_manifest)

TEMPLATE = (ROOT / "src" / "app" / "windows" / "orvane.manifest.in").read_text(encoding="utf-8")


def manifest(version="1.0.0.0"):
    return TEMPLATE.replace("@ORVANE_VERSION_QUAD_DOTS@", version)


# What is changed in the good manifest (each time it occurs), and a part of
# the fault it must give.
FAULTS = [
    ('version="1.0.0.0" processor', 'version="1.0" processor', 'version="1.0", not four parts'),
    ('version="1.0.0.0" processor', 'version="1" processor', 'version="1", not four parts'),
    ('version="1.0.0.0" processor', 'version="1.0.0.0.0" processor', "not four parts"),
    ('version="1.0.0.0" processor', 'version="1.0.0.65536" processor', "each 0-65535"),
    ('version="1.0.0.0" processor', 'version="1.0.0.-1" processor', "each 0-65535"),
    ('version="1.0.0.0" processor', 'version="1.0..0" processor', "not four parts"),
    ('version="1.0.0.0" processor', 'processor', "the program's assemblyIdentity has no version"),
    ('type="win32" name="Orvane"', 'type="Win32" name="Orvane"', 'type="Win32", not "win32"'),
    ('type="win32" name="Orvane"', 'name="Orvane"', 'type="", not "win32"'),
    ('name="Orvane" ', "", "the program's assemblyIdentity has no name"),
    ('processorArchitecture="amd64"', 'processorArchitecture="x64"', 'processorArchitecture="x64", not one of'),
    ('processorArchitecture="amd64"', 'processorArchitecture="*"', 'processorArchitecture="*", not one of'),
    ('manifestVersion="1.0"', 'manifestVersion="2.0"', 'manifestVersion="2.0"'),
    ('<assembly xmlns="urn:schemas-microsoft-com:asm.v1"', '<assembly xmlns="urn:schemas-microsoft-com:asm.v2"',
     "not assembly in urn:schemas-microsoft-com:asm.v1"),
    ("<description>Orvane</description>", "<description>Orvane & more</description>", "not well-formed XML"),
    ("</dependency>", "", "not well-formed XML"),
    # The common controls: their identity exactly, and once.
    ('version="6.0.0.0"', 'version="5.82.0.0"', 'Common-Controls: version="5.82.0.0", not "6.0.0.0"'),
    ('publicKeyToken="6595b64144ccf1df"', 'publicKeyToken="6595b64144ccf1de"', 'publicKeyToken="6595b64144ccf1de"'),
    ('publicKeyToken="6595b64144ccf1df"', 'publicKeyToken="6595b64144ccf1d"', "not 16 hexadecimal digits"),
    ('name="Microsoft.Windows.Common-Controls"', 'name="Microsoft.Windows.CommonControls"',
     "0 dependencies on Microsoft.Windows.Common-Controls"),
    ('version="6.0.0.0"', 'version="6.0"', "Common-Controls has version=\"6.0\", not four parts"),
    ('language="*"/>', "/>", 'language="", not "*"'),
    # The scaling settings: their namespaces, their place and their values.
    ('<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">',
     '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">',
     "dpiAwareness is in the namespace http://schemas.microsoft.com/SMI/2005/WindowsSettings"),
    ('<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">',
     "<dpiAware>", "dpiAware is in the namespace urn:schemas-microsoft-com:asm.v1"),
    ("asmv3:windowsSettings>", "windowsSettings>", "dpiAwareness is not inside asm.v3 application/windowsSettings"),
    ("PerMonitorV2, system", "PerMonitorV2, sytem", '"sytem" not one of'),
    ("PerMonitorV2, system", "PerMonitorV2;system", '"PerMonitorV2;system" not one of'),
    (">true</dpiAware>", ">yes</dpiAware>", 'dpiAware is "yes"'),
    ('level="asInvoker"', 'level="asinvoker"', 'level="asinvoker", not one of'),
    ('uiAccess="false"', 'uiAccess="no"', 'uiAccess="no"'),
    ('Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"', 'Id="35138b9a-5d96-4fbd-8e2d-a2440225f93a"',
     "is not a GUID in braces"),
]


class CheckManifest(unittest.TestCase):
    def test_the_programs_manifest_passes(self):
        self.assertEqual(check_manifest.check_manifest(manifest().encode()), [])
        self.assertEqual(check_manifest.check_manifest(manifest("65535.65535.0.7").encode(), "amd64"), [])

    def test_each_fault_is_found_and_named(self):
        good = manifest()
        for old, new, fault in FAULTS:
            with self.subTest(change="%s -> %s" % (old, new)):
                # The change applies to the manifest as it is now.
                self.assertIn(old, good)
                faults = check_manifest.check_manifest(good.replace(old, new).encode())
                self.assertTrue(any(fault in found for found in faults), faults)

    def test_the_identity_names_the_programs_architecture(self):
        faults = check_manifest.check_manifest(manifest().encode(), "x86")
        self.assertEqual(faults, ['the program\'s assemblyIdentity: processorArchitecture="amd64" for a program built for x86'])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
