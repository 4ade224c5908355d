#!/usr/bin/env python3
"""What a resident DOS program keeps, from its link map and its ELF image
(linked with --emit-relocs), and a check that the resident code never reaches
into the transient area that DOS gets back.

  resident_map.py PROGRAM.elf PROGRAM.map [--margin 500] [--ceiling 9216] [--check]

Units are the input sections of the link (one per function and per object
with -ffunction-sections -fdata-sections). Roots are the interrupt entry
stubs (.text.pcentry_*) and every resident function whose address is taken:
such a function may be called through a pointer once resident. Everything a
root reaches through its relocations (calls, addresses, pointer tables) is
needed while resident. --check fails when the bytes kept pass --ceiling,
when a needed unit lies in the transient area, and when a transient
function's address is taken at all
(a pointer to it may be stored at run time where resident code calls it),
unless its name matches --startup-only: function pointers that only
start-up code calls (the run-time library's output sinks, the port
drivers' open, close and ioctl operations), and start-up's Ctrl-Break and
critical error handlers, whose vectors start-up puts back before the
resident exit.

Prints the parts of the resident image (code, constants, arena, stacks,
driver state, other data) and the bytes kept by the resident exit: the
memory from the program segment prefix to `margin` bytes past the end of
the static data, in whole paragraphs.
"""
import argparse
import bisect
import re
import struct
import sys

R_386_32, R_386_PC32, R_386_16, R_386_PC16 = 1, 2, 20, 21
PSP_SIZE = 0x100
ALLOCATED = (".text", ".rodata", ".data", ".bss", ".transient")


class Unit:
    def __init__(self, section, start, size, source, out):
        self.section, self.start, self.size, self.source, self.out = section, start, size, source, out
        self.symbols = []

    @property
    def end(self):
        return self.start + self.size

    def label(self):
        name = self.symbols[0] if self.symbols else self.section
        return "%s (%s)" % (name, self.source)


def parse_map(path):
    """Input sections with their output section, address, size and source.
    ld writes a long section name on a line of its own, its address, size
    and source on the next; symbol lines (address and name) follow."""
    units = []
    out = None
    pending = None
    with open(path) as f:
        text = f.read()
    # Only the memory map: the list of discarded sections before it has no addresses.
    text = text[text.find("Linker script and memory map"):]
    for line in text.split("\n"):
        head = re.match(r"^(\.[\w.]+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)", line)
        if head:
            out, pending = head.group(1), None
            continue
        whole = re.match(r"^ (\.[^\s*]+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        alone = re.match(r"^ (\.[^\s*]+)$", line)
        rest = re.match(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        symbol = re.match(r"^\s+0x([0-9a-f]+)\s+([^\s0].*)$", line)
        if whole:
            units.append(Unit(whole.group(1), int(whole.group(2), 16), int(whole.group(3), 16),
                              whole.group(4).strip(), out))
            pending = None
        elif alone:
            pending = alone.group(1)
        elif rest and pending:
            units.append(Unit(pending, int(rest.group(1), 16), int(rest.group(2), 16), rest.group(3).strip(), out))
            pending = None
        elif symbol and units and units[-1].start <= int(symbol.group(1), 16) < units[-1].end:
            units[-1].symbols.append(symbol.group(2).strip())
        else:
            pending = None
    return [u for u in units if u.size > 0 and u.out in ALLOCATED
            and re.match(r"\.(text|rodata|data|bss)\b", u.section)]


def short_source(source):
    m = re.search(r"\(([^)]+)\)$", source)
    name = m.group(1) if m else source.split("/")[-1]
    return re.sub(r"\.(cpp|S|c)\.obj$|\.(cpp|S|c)\.o$", "", name)


class Elf:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        if d[:4] != b"\x7fELF" or d[4] != 1:
            raise SystemExit("%s: not a 32-bit ELF file" % path)
        shoff, = struct.unpack_from("<I", d, 0x20)
        shentsize, shnum, shstrndx = struct.unpack_from("<HHH", d, 0x2E)
        self.sections = []
        for i in range(shnum):
            name, typ, flags, addr, off, size, link, info, align, entsize = struct.unpack_from(
                "<IIIIIIIIII", d, shoff + i * shentsize)
            self.sections.append(dict(name=name, type=typ, addr=addr, off=off, size=size, info=info,
                                      link=link))
        strtab = self.sections[shstrndx]
        for s in self.sections:
            end = d.index(b"\0", strtab["off"] + s["name"])
            s["name"] = d[strtab["off"] + s["name"]:end].decode()

    def section(self, name):
        return next((s for s in self.sections if s["name"] == name), None)

    def read(self, addr, size):
        for s in self.sections:
            if s["type"] != 8 and s["addr"] <= addr and addr + size <= s["addr"] + s["size"] and s["addr"]:
                return self.data[s["off"] + addr - s["addr"]:s["off"] + addr - s["addr"] + size]
        return None

    def symbols(self, section):
        """(value, type) per entry of a symbol table; type 3 is a section symbol."""
        table = self.sections[section]
        out = []
        for i in range(table["size"] // 16):
            name, value, size, info, other, shndx = struct.unpack_from("<IIIBBH", self.data, table["off"] + i * 16)
            out.append((value, info & 0xF))
        return out

    def references(self):
        """(place, target, absolute, named) for every relocation the link kept.
        named: against a symbol of its own (a function or object), so that
        the target is that symbol's unit even when an addend points past it."""
        refs = []
        tables = {}
        for s in self.sections:
            if s["type"] != 9:  # SHT_REL
                continue
            if s["link"] not in tables:
                tables[s["link"]] = self.symbols(s["link"])
            symbols = tables[s["link"]]
            for i in range(s["size"] // 8):
                offset, info = struct.unpack_from("<II", self.data, s["off"] + i * 8)
                kind = info & 0xFF
                index = info >> 8
                value, stype = symbols[index] if index < len(symbols) else (0, 3)
                named = stype in (0, 1, 2) and index != 0  # NOTYPE, OBJECT, FUNC
                before = len(refs)
                if kind == R_386_32:
                    raw = self.read(offset, 4)
                    if raw:
                        refs.append((offset, struct.unpack("<I", raw)[0], True))
                elif kind == R_386_16:
                    raw = self.read(offset, 2)
                    if raw:
                        refs.append((offset, struct.unpack("<H", raw)[0], True))
                elif kind == R_386_PC32:
                    raw = self.read(offset, 4)
                    if raw:
                        refs.append((offset, (offset + 4 + struct.unpack("<i", raw)[0]) & 0xFFFFFFFF, False))
                elif kind == R_386_PC16:
                    raw = self.read(offset, 2)
                    if raw:
                        refs.append((offset, (offset + 2 + struct.unpack("<h", raw)[0]) & 0xFFFF, False))
                if len(refs) > before:
                    place, target, absolute = refs[-1]
                    refs[-1] = (place, value if named else target, absolute, named)
        return refs


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("elf")
    parser.add_argument("map")
    parser.add_argument("--margin", type=int, default=500, help="bytes kept past the static data")
    parser.add_argument("--ceiling", type=int, default=0,
                        help="resident bytes allowed; with --check, more fails")
    parser.add_argument("--check", action="store_true",
                        help="fail when resident code reaches transient code or the size passes the ceiling")
    parser.add_argument("--startup-only", default=r"putFormatted|putToBuffer|(com|ps2)(Open|Close|Ioctl)|pcentry_guard",
                        help="regular expression: transient functions whose address may be taken")
    parser.add_argument("--quiet", action="store_true", help="only the summary line and any failure")
    parser.add_argument("--units", action="store_true", help="list the resident code units, needed or not")
    args = parser.parse_args()

    units = sorted(parse_map(args.map), key=lambda u: u.start)
    elf = Elf(args.elf)
    transient = elf.section(".transient")
    bss = elf.section(".bss")
    static_end = (bss["addr"] + bss["size"]) if bss else transient["addr"]
    transient_start = transient["addr"] if transient else static_end
    starts = [u.start for u in units]

    def unit_at(addr):
        i = bisect.bisect_right(starts, addr) - 1
        while i >= 0 and units[i].start == addr and i > 0 and units[i - 1].start == addr:
            i -= 1
        for j in range(i, min(i + 3, len(units))):
            if j >= 0 and units[j].start <= addr < units[j].end:
                return units[j]
        return None

    edges = {}
    taken = set()
    transient_taken = set()
    ends = {u.end: u for u in units if u.out in (".rodata", ".data", ".bss", ".transient")
            and not u.section.startswith(".text")}
    for place, target, absolute, named in elf.references():
        src, dst = unit_at(place), unit_at(target)
        # The end of an array that a function happens to follow: a section
        # symbol plus the array's size lands on the function's first byte.
        if not named and dst is not None and dst.start == target and dst.section.startswith(".text") \
                and target in ends:
            dst = ends[target]
        if src is None or dst is None or src is dst:
            continue
        edges.setdefault(id(src), set()).add(id(dst))
        if absolute and dst.out == ".text":
            taken.add(id(dst))
        if absolute and dst.out == ".transient" and dst.section.startswith(".text"):
            transient_taken.add(id(dst))
    by_id = {id(u): u for u in units}

    roots = [u for u in units if u.out == ".text" and (u.section.startswith(".text.pcentry_") or id(u) in taken)]
    needed = {id(u): None for u in roots}
    todo = list(roots)
    while todo:
        u = todo.pop()
        for d in edges.get(id(u), ()):
            if d not in needed:
                needed[d] = u
                todo.append(by_id[d])

    failures = []
    for uid, parent in needed.items():
        u = by_id[uid]
        if u.start >= transient_start:
            chain = [u]
            p = parent
            while p is not None and len(chain) < 8:
                chain.append(p)
                p = needed.get(id(p))
            failures.append(" <- ".join(c.label() for c in chain))

    allowed = re.compile(args.startup_only) if args.startup_only else None
    for uid in transient_taken:
        u = by_id[uid]
        if not (allowed and (allowed.search(u.label()) or allowed.search(u.section))):
            failures.append("%s: a transient function whose address is taken" % u.label())

    def total(pred):
        return sum(u.size for u in units if pred(u))

    resident = lambda u: u.start < static_end
    code = total(lambda u: resident(u) and u.out == ".text")
    code_needed = total(lambda u: resident(u) and u.out == ".text" and id(u) in needed)
    consts = total(lambda u: resident(u) and u.out == ".rodata")
    arena = total(lambda u: resident(u) and u.out in (".data", ".bss") and short_source(u.source) in ("arena", "arena_setup"))
    stacks = total(lambda u: resident(u) and u.section.startswith(".bss.pcstack_"))
    entry_scratch = total(lambda u: resident(u) and u.section.startswith(".bss.pcentry_"))
    driver_state = total(lambda u: resident(u) and u.out in (".data", ".bss") and "state.cpp" in u.source)
    data_all = total(lambda u: resident(u) and u.out in (".data", ".bss"))
    other_data = data_all - arena - stacks - entry_scratch - driver_state
    paragraphs = (static_end + args.margin) // 16
    kept = paragraphs * 16
    given_back = total(lambda u: u.start >= transient_start)

    if not args.quiet:
        print("resident image of %s (bytes)" % args.elf.split("/")[-1])
        print("  program segment prefix     %6d" % PSP_SIZE)
        print("  code                       %6d  (%d reachable from the interrupt entries and function pointers, %d start-up only)"
              % (code, code_needed, code - code_needed))
        print("  constants                  %6d" % consts)
        print("  arena (records, queues)    %6d" % arena)
        print("  stacks                     %6d" % stacks)
        print("  entry scratch words        %6d" % entry_scratch)
        print("  driver state               %6d" % driver_state)
        print("  other static data          %6d" % other_data)
        print("  end of static data         %6d  (0x%04X)" % (static_end, static_end))
        print("  margin                     %6d" % args.margin)
        print("  transient, given back      %6d" % given_back)
        per_file = {}
        for u in units:
            if resident(u) and u.out in (".text", ".rodata"):
                per_file[short_source(u.source)] = per_file.get(short_source(u.source), 0) + u.size
        print("  resident code and constants by file:")
        for name, size in sorted(per_file.items(), key=lambda kv: -kv[1]):
            print("    %-24s %6d" % (name, size))
    if args.units:
        for u in sorted((u for u in units if resident(u) and u.out == ".text"), key=lambda u: -u.size):
            print("  %5d %-7s %s" % (u.size, "needed" if id(u) in needed else "unused", u.label()))
    line = "resident size: %d bytes kept (%d paragraphs)" % (kept, paragraphs)
    if args.ceiling:
        line += "; ceiling %d: %s" % (args.ceiling, "%d to spare" % (args.ceiling - kept) if kept <= args.ceiling
                                      else "passed by %d" % (kept - args.ceiling))
    print(line)
    status = 0
    if args.check and failures:
        print("FAIL: resident code reaches the transient area:")
        for f in failures:
            print("  " + f)
        status = 1
    if args.check and args.ceiling and kept > args.ceiling:
        print("FAIL: the resident part is %d bytes, over the ceiling of %d" % (kept, args.ceiling))
        status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
