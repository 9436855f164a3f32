#!/usr/bin/env python3
"""Checks that a program's manual page says what the README says of it:
every row of the README's table of messages (what is printed, when, and
what is left of OUT) is an entry of the page's DIAGNOSTICS, and no entry is
missing from the table; the sentences above the table (where messages go,
the exit status) and the usage text appear in the page as they are. With
--sources, also that the program prints what the README says: each message
of the table is a string literal of those C++ sources, and so is the usage
text after its "Usage:" and the program's name.
With --man PATH, also that `man --warnings` finds nothing to warn about.

    man_pages_test.py README PAGE [--sources FILE...] [--man PATH]

PAGE is the page's source (man/PROGRAM.1.in); its name gives the program.
"""

import argparse
import os
import re
import subprocess
import sys


def normalize(text):
    return " ".join(text.split())


def markdown_text(cell):
    return normalize(cell.replace("`", ""))


def readme_section(readme, program):
    """The README's text under `### program`, up to the next heading."""
    match = re.search(rf"^### {re.escape(program)}\n(.*?)(?=^#)", readme, re.S | re.M)
    if not match:
        raise SystemExit(f"README: no section '### {program}'")
    return match.group(1)


def readme_facts(section):
    """(sentences before the table, table rows, usage text) of a section.
    The table's third column is what is left of OUT, or for a program
    without OUT, the exit status; the rows give it as the last cell, and
    the heading as the first row ("situation", "printed", ...)."""
    intro = normalize(markdown_text(section.split("\n|", 1)[0]))
    rows = []
    for line in section.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if not line.startswith("|") or len(cells) != 3 or set(cells[0]) <= set("-: "):
            continue
        rows.append(tuple(markdown_text(cell) for cell in cells))
    usage = re.search(r"The usage text:\n\n```\n(.*?)```", section, re.S)
    if not usage:
        raise SystemExit("README: no usage text in the section")
    return intro, rows, usage.group(1).splitlines()


ESCAPES = [(r"\(aq", "'"), (r"\-", "-"), (r"\e", "\\"), (r"\&", ""), (r"\ ", " ")]


def roff_text(line):
    """The text of a line of man(7) roff, fonts and escapes removed."""
    line = re.sub(r"\\f[BIRP]", "", line)
    for escape, text in ESCAPES:
        line = line.replace(escape, text)
    macro = re.match(r"\.(B|I|BR|IR|RB|RI|BI|IB)\s+(.*)", line)
    if macro:
        words = re.findall(r'"([^"]*)"|(\S+)', macro.group(2))
        parts = [quoted or plain for quoted, plain in words]
        line = " ".join(parts) if len(macro.group(1)) == 1 else "".join(parts)
    elif line.startswith("."):
        return None
    return line


def page_facts(page):
    """(text of each section, DIAGNOSTICS entries as (tag, body), the lines
    of the usage text: the page's one block of literal lines in DIAGNOSTICS)."""
    sections = {}
    entries = []
    usage = []
    section = None
    entry = None
    in_usage = False
    lines = iter(page.splitlines())
    for line in lines:
        if line.startswith(".SH "):
            section = line[4:].strip().strip('"')
            sections[section] = []
            entry = None
        elif line.startswith(".TP") and section == "DIAGNOSTICS":
            entry = (roff_text(next(lines)), [])
            entries.append(entry)
        elif line.startswith((".PP", ".RS", ".TP")):
            entry = None
        elif line in (".nf", ".fi"):
            in_usage = line == ".nf" and section == "DIAGNOSTICS"
        elif in_usage:
            usage.append(roff_text(line) if line.strip() else "")
        elif section is not None and (text := roff_text(line)) is not None:
            sections[section].append(text)
            if entry is not None:
                entry[1].append(text)
    return ({name: normalize(" ".join(text)) for name, text in sections.items()},
            [(normalize(tag), normalize(" ".join(body))) for tag, body in entries], usage)


def sentence_case(text):
    return text[:1].upper() + text[1:]


def compare(readme, page, program):
    intro, rows, readme_usage = readme_facts(readme_section(readme, program))
    sections, entries, page_usage = page_facts(page)
    faults = []

    text = " ".join(sections.values())
    for sentence in re.findall(r"[^.]+\.", intro):
        if normalize(sentence) not in text:
            faults.append(f"the page lacks the README's sentence {normalize(sentence)!r}")

    by_tag = dict(entries)
    heading, rows = rows[0], rows[1:]
    label = "Exit status" if heading[2] == "exit status" else "OUT"
    for situation, printed, out in rows:
        if printed in ("nothing", "the listing"):
            continue
        body = by_tag.pop(printed, None)
        if body is None:
            faults.append(f"no DIAGNOSTICS entry for {printed!r}")
            continue
        expected = f"{sentence_case(situation)}."
        if out not in ("—", "-"):
            expected += f" {label}: {out}."
        if body != expected:
            faults.append(f"the entry for {printed!r} says {body!r}, the README {expected!r}")
    for tag in by_tag:
        faults.append(f"the entry {tag!r} is not in the README's table")

    if page_usage != readme_usage:
        faults.append(f"the usage text is {page_usage!r}, the README's {readme_usage!r}")
    return faults


LITERALS = re.compile(r'"(?:[^"\\\n]|\\.)*"(?:\s*"(?:[^"\\\n]|\\.)*")*')
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def source_strings(paths):
    """The string literals of C++ sources, adjacent ones joined, their
    escapes read."""
    strings = set()
    for path in paths:
        with open(path, encoding="utf-8") as f:
            code = f.read()
        for literals in LITERALS.findall(code):
            text = "".join(LITERAL.findall(literals))
            strings.add(re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), text))
    return strings


def compare_sources(readme, program, paths):
    _, rows, usage = readme_facts(readme_section(readme, program))
    printed = {text.rstrip("\n") for text in source_strings(paths)}
    faults = []
    for _, cell, _ in rows[1:]:
        message = cell.removesuffix(", then the usage text")
        if message in ("nothing", "the usage text", "the listing") or message in printed:
            continue
        # A message with a number in it ("Bad listing: line N: ..."): the
        # text before the number starts a string of the sources.
        before_number = message.split(" N", 1)[0] + " "
        if " N" in message and any(text.startswith(before_number) for text in printed):
            continue
        faults.append(f"the README's message {message!r} is in no string of the sources")
    # The sources print "Usage:\n  ", the program's name, then the rest.
    text = "\n".join(usage)
    head = f"Usage:\n  {program}"
    if not text.startswith(head) or text[len(head):] not in printed or "Usage:\n  " not in printed:
        faults.append(f"the README's usage text is not {head!r} and the rest of it in strings of the sources")
    return faults


def man_warnings(man, page_path):
    result = subprocess.run([man, "--warnings", "-l", page_path], stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, check=False,
                            env={**os.environ, "MANWIDTH": "80"})
    faults = [f"man --warnings: {line}" for line in result.stderr.splitlines()]
    if result.returncode != 0:
        faults.append(f"man exited with status {result.returncode}")
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("readme")
    parser.add_argument("page")
    parser.add_argument("--sources", nargs="+", default=[])
    parser.add_argument("--man")
    args = parser.parse_args()
    program = os.path.basename(args.page).split(".")[0]
    with open(args.readme, encoding="utf-8") as f:
        readme = f.read()
    with open(args.page, encoding="utf-8") as f:
        page = f.read()
    faults = compare(readme, page, program)
    if args.sources:
        faults += compare_sources(readme, program, args.sources)
    if args.man:
        faults += man_warnings(args.man, args.page)
    for fault in faults:
        print(f"{args.page}: {fault}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
