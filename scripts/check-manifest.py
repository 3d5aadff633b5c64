#!/usr/bin/env python3
"""Checks a Windows program's manifest against the rules Windows applies when
it starts the program, where Wine is lenient: a manifest that Wine accepts
can still make Windows refuse to start the program ("its side-by-side
configuration is incorrect").

    check-manifest.py PROGRAM.exe   the manifest the program carries (its
                                    RT_MANIFEST resource 1, the one Windows
                                    reads at start), read from the file
    check-manifest.py --xml FILE    a manifest file

Prints each fault and exits 1, or prints the identity and exits 0.
"""
import re
import struct
import sys
import xml.etree.ElementTree as ElementTree
from xml.parsers.expat import ExpatError

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
COMPATIBILITY = "urn:schemas-microsoft-com:compatibility.v1"
SETTINGS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
SETTINGS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"

RT_MANIFEST = 24
PROGRAM_MANIFEST_ID = 1
RESOURCE_DIRECTORY = 2  # index among the optional header's data directories
MACHINES = {0x14C: "x86", 0x8664: "amd64", 0x1C4: "arm", 0xAA64: "arm64"}

# Architectures of the program's own identity; a dependency may also say "*".
ARCHITECTURES = {"x86", "amd64", "arm", "arm64"}
DPI_AWARE = {"true", "false", "true/pm", "per monitor"}
DPI_AWARENESS = {"unaware", "system", "permonitor", "permonitorv2"}
EXECUTION_LEVELS = {"asInvoker", "highestAvailable", "requireAdministrator"}
COMMON_CONTROLS = {
    "type": "win32",
    "name": "Microsoft.Windows.Common-Controls",
    "version": "6.0.0.0",
    "publicKeyToken": "6595b64144ccf1df",
    "language": "*",
}


class NotAProgram(Exception):
    pass


def read_program_manifest(data):
    """The program's manifest and its machine's architecture name, from the
    bytes of a PE file; None for the manifest when it has none."""

    def unpack(form, offset):
        try:
            return struct.unpack_from(form, data, offset)
        except struct.error:
            raise NotAProgram("the file ends inside its headers") from None

    if data[:2] != b"MZ":
        raise NotAProgram("not a Windows program (no MZ header)")
    (pe_offset,) = unpack("<I", 0x3C)
    if data[pe_offset:pe_offset + 4] != b"PE\0\0":
        raise NotAProgram("not a Windows program (no PE header)")
    machine, section_count, _, _, _, optional_size, _ = unpack("<HHIIIHH", pe_offset + 4)
    optional = pe_offset + 24
    (magic,) = unpack("<H", optional)
    directories = {0x10B: 96, 0x20B: 112}.get(magic)
    if directories is None:
        raise NotAProgram("unknown optional header 0x%x" % magic)
    (directory_count,) = unpack("<I", optional + directories - 4)
    architecture = MACHINES.get(machine, "machine 0x%x" % machine)
    if directory_count <= RESOURCE_DIRECTORY:
        return None, architecture
    resources_rva, resources_size = unpack("<II", optional + directories + 8 * RESOURCE_DIRECTORY)
    if resources_rva == 0 or resources_size == 0:
        return None, architecture

    sections = []
    for index in range(section_count):
        _, virtual_size, address, raw_size, raw_offset = unpack("<8sIIII", optional + optional_size + 40 * index)
        sections.append((address, max(virtual_size, raw_size), raw_offset, raw_size))

    def at_rva(rva, size):
        for address, extent, raw_offset, raw_size in sections:
            if address <= rva and rva + size <= address + extent:
                start = rva - address
                if start + size > raw_size:
                    raise NotAProgram("resource data past its section's bytes")
                return data[raw_offset + start:raw_offset + start + size]
        raise NotAProgram("resource data outside every section")

    def entries(offset):
        # A directory: 16 bytes, then its named entries and its numbered ones.
        header = at_rva(resources_rva + offset, 16)
        named, numbered = struct.unpack_from("<HH", header, 12)
        table = at_rva(resources_rva + offset + 16, 8 * (named + numbered))
        for index in range(named + numbered):
            name, target = struct.unpack_from("<II", table, 8 * index)
            yield (None if name & 0x80000000 else name), target

    def subdirectory(target):
        if not target & 0x80000000:
            raise NotAProgram("a resource where a directory belongs")
        return target & 0x7FFFFFFF

    manifests = [target for name, target in entries(0) if name == RT_MANIFEST]
    if not manifests:
        return None, architecture
    ours = [target for name, target in entries(subdirectory(manifests[0])) if name == PROGRAM_MANIFEST_ID]
    if not ours:
        return None, architecture
    languages = [target for _, target in entries(subdirectory(ours[0]))]
    if len(languages) != 1:
        # Windows would pick one of them by the user's language.
        raise NotAProgram("%d manifests of id 1 in different languages" % len(languages))
    if languages[0] & 0x80000000:
        raise NotAProgram("a directory where the manifest's data belongs")
    rva, size, _, _ = struct.unpack("<IIII", at_rva(resources_rva + languages[0], 16))
    return at_rva(rva, size), architecture


def version_fault(version):
    """What is wrong with an assembly version (None: four parts, each 0-65535)."""
    if version is None:
        return "has no version"
    parts = version.split(".")
    if len(parts) != 4 or not all(re.fullmatch(r"[0-9]{1,5}", part) and int(part) <= 65535 for part in parts):
        return 'has version="%s", not four parts n.n.n.n each 0-65535' % version
    return None


def identity_faults(element, where, architectures):
    faults = []
    attributes = element.attrib
    if attributes.get("type") != "win32":
        faults.append('%s: type="%s", not "win32"' % (where, attributes.get("type", "")))
    if not attributes.get("name"):
        faults.append("%s has no name" % where)
    fault = version_fault(attributes.get("version"))
    if fault:
        faults.append("%s %s" % (where, fault))
    architecture = attributes.get("processorArchitecture")
    if architecture is not None and architecture not in architectures:
        faults.append('%s: processorArchitecture="%s", not one of %s' % (where, architecture, ", ".join(sorted(architectures))))
    token = attributes.get("publicKeyToken")
    if token is not None and not re.fullmatch(r"[0-9a-fA-F]{16}", token):
        faults.append('%s: publicKeyToken="%s", not 16 hexadecimal digits' % (where, token))
    return faults


def tag(namespace, name):
    return "{%s}%s" % (namespace, name)


def local_name(element):
    return element.tag.rsplit("}", 1)[-1]


def namespace_of(element):
    return element.tag[1:].split("}", 1)[0] if element.tag.startswith("{") else ""


def check_manifest(text, program_architecture=None):
    """The faults of a manifest (bytes), as sentences; empty when Windows
    would accept it. With the program's architecture, the identity's must
    be the same."""
    try:
        root = ElementTree.fromstring(text)
    except (ElementTree.ParseError, ExpatError) as error:
        return ["not well-formed XML: %s" % error]
    faults = []
    if root.tag != tag(ASM_V1, "assembly"):
        return ["the root element is %s, not assembly in %s" % (root.tag, ASM_V1)]
    if root.get("manifestVersion") != "1.0":
        faults.append('assembly: manifestVersion="%s", not "1.0"' % root.get("manifestVersion", ""))

    identities = root.findall(tag(ASM_V1, "assemblyIdentity"))
    if len(identities) != 1:
        faults.append("%d assemblyIdentity elements in assembly, not one" % len(identities))
    for identity in identities:
        faults += identity_faults(identity, "the program's assemblyIdentity", ARCHITECTURES)
        architecture = identity.get("processorArchitecture")
        if program_architecture and architecture is not None and architecture != program_architecture:
            faults.append('the program\'s assemblyIdentity: processorArchitecture="%s" for a program built for %s'
                          % (architecture, program_architecture))

    controls = []
    for dependent in root.iterfind("%s/%s" % (tag(ASM_V1, "dependency"), tag(ASM_V1, "dependentAssembly"))):
        found = dependent.findall(tag(ASM_V1, "assemblyIdentity"))
        if len(found) != 1:
            faults.append("a dependentAssembly with %d assemblyIdentity elements, not one" % len(found))
            continue
        name = found[0].get("name", "")
        faults += identity_faults(found[0], "the dependency %s" % (name or "without a name"), ARCHITECTURES | {"*"})
        if name == COMMON_CONTROLS["name"]:
            controls.append(found[0])
    if len(controls) != 1:
        faults.append("%d dependencies on %s, not one" % (len(controls), COMMON_CONTROLS["name"]))
    for identity in controls:
        for attribute, wanted in COMMON_CONTROLS.items():
            if identity.get(attribute) != wanted:
                faults.append('the dependency %s: %s="%s", not "%s"'
                              % (COMMON_CONTROLS["name"], attribute, identity.get(attribute, ""), wanted))

    # The scaling settings count only in their own namespaces, inside
    # asm.v3's application/windowsSettings; anywhere else Windows passes
    # over them without a word.
    settings_path = "%s/%s" % (tag(ASM_V3, "application"), tag(ASM_V3, "windowsSettings"))
    in_place = {id(element) for settings in root.iterfind(settings_path) for element in settings}
    for element in root.iter():
        name = local_name(element)
        if name not in ("dpiAware", "dpiAwareness"):
            continue
        wanted_namespace = SETTINGS_2005 if name == "dpiAware" else SETTINGS_2016
        if namespace_of(element) != wanted_namespace:
            faults.append("%s is in the namespace %s, not %s" % (name, namespace_of(element) or "(none)", wanted_namespace))
            continue
        if id(element) not in in_place:
            faults.append("%s is not inside asm.v3 application/windowsSettings" % name)
        value = (element.text or "").strip()
        if name == "dpiAware":
            if value.lower() not in DPI_AWARE:
                faults.append('dpiAware is "%s", not one of %s' % (value, ", ".join(sorted(DPI_AWARE))))
        else:
            modes = [mode.strip() for mode in value.split(",")]
            bad = [mode for mode in modes if mode.lower() not in DPI_AWARENESS]
            if bad:
                faults.append('dpiAwareness "%s": %s not one of %s'
                              % (value, ", ".join('"%s"' % mode for mode in bad), ", ".join(sorted(DPI_AWARENESS))))

    for level in root.iter(tag(ASM_V3, "requestedExecutionLevel")):
        if level.get("level") not in EXECUTION_LEVELS:
            faults.append('requestedExecutionLevel level="%s", not one of %s' % (level.get("level", ""), ", ".join(sorted(EXECUTION_LEVELS))))
        if level.get("uiAccess", "false") not in ("true", "false"):
            faults.append('requestedExecutionLevel uiAccess="%s", not "true" or "false"' % level.get("uiAccess"))

    for system in root.iter(tag(COMPATIBILITY, "supportedOS")):
        if not re.fullmatch(r"\{[0-9a-fA-F]{8}(-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12}\}", system.get("Id", "")):
            faults.append('supportedOS Id="%s" is not a GUID in braces' % system.get("Id", ""))
    return faults


def main(arguments):
    if len(arguments) == 2 and arguments[0] == "--xml":
        source = arguments[1]
        with open(source, "rb") as file:
            manifest, architecture = file.read(), None
    elif len(arguments) == 1:
        source = arguments[0]
        with open(source, "rb") as file:
            data = file.read()
        try:
            manifest, architecture = read_program_manifest(data)
        except NotAProgram as error:
            print("%s: %s" % (source, error))
            return 1
        if manifest is None:
            print("%s: no manifest resource (RT_MANIFEST, id 1), the one Windows reads at start" % source)
            return 1
    else:
        print(__doc__, file=sys.stderr)
        return 2
    faults = check_manifest(manifest, architecture)
    for fault in faults:
        print("%s: %s" % (source, fault))
    if faults:
        return 1
    identity = ElementTree.fromstring(manifest).find(tag(ASM_V1, "assemblyIdentity"))
    print("%s: the manifest of %s %s (%s) keeps the rules Windows applies" % (
        source, identity.get("name"), identity.get("version"), identity.get("processorArchitecture", "any architecture")))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
