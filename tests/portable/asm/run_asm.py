#!/usr/bin/env python3
"""Builds the test program of the decoders in assembly (asm_test.c, the
platform's files and the decoder) for one machine and runs it under its
simulator, once on asm_cases.h and once on asm_far.h: exit status 0 when
both print PASS, 1 otherwise, and 77, which ctest counts as skipped, where
the assembler, the compiler or the simulator is missing.

    run_asm.py MACHINE SOURCE_DIR DATA_DIR WORK_DIR [--bench]

MACHINE is 6502 or 6502-fast (cc65, sim65: nibdec_6502.s or
nibdec_fast_6502.s) or z80 or z80-fast (sdcc, sdasz80, sz80: nibdec_z80.s
or nibdec_fast_z80.s). DATA_DIR holds
the headers. With --bench, instead prints the decoder's code size and the
cycles that decoding the text, code and image slices takes (the difference
from a run that decodes nothing), in all and per decoded byte.
"""

import os
import re
import shutil
import subprocess
import sys

SKIPPED = 77
TIMEOUT = 300
SLICES = 3  # text, code and image: the first cases of asm_cases.h


def run(command, cwd):
    return subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=TIMEOUT, check=False)


def compiled(result, what):
    if result.returncode != 0:
        sys.exit(f"{what} failed:\n{result.stdout}{result.stderr}")


class Machine:
    def __init__(self, source, data, work):
        self.asm = os.path.join(source, "portable", "asm")
        self.tests = os.path.join(source, "tests", "portable", "asm")
        self.data = data
        self.work = work

    def missing(self):
        return [tool for tool in self.tools if shutil.which(tool) is None]

    def obj(self, name, source):
        return os.path.join(self.work, f"{name}-{os.path.basename(source).replace('.', '_')}{self.suffix}")


class Mos6502(Machine):
    tools = ["cc65", "ca65", "cl65", "od65", "sim65"]
    suffix = ".o"
    decoder = "nibdec_6502.s"

    def build(self, name, defines=()):
        # Every file that the build makes goes into the work directory:
        # cc65 -o, then ca65 -o (cl65 would leave the C file's assembly
        # beside it, and take a .s of the same name for it).
        objects = []
        for source in (os.path.join(self.tests, "asm_test.c"), os.path.join(self.tests, "asm_6502.c")):
            assembly = self.obj(name, source)[:-2] + ".s"
            compiled(run(["cc65", "-t", "sim6502", "-O", "-I", self.data, *defines, "-o", assembly, source],
                         self.work), "cc65")
            objects.append(assembly)
        objects += [os.path.join(self.tests, "asm_6502_call.s"), os.path.join(self.asm, self.decoder)]
        for i, source in enumerate(objects):
            obj = self.obj(name, source)
            compiled(run(["ca65", "-t", "sim6502", "-o", obj, source], self.work), "ca65")
            objects[i] = obj
        program = os.path.join(self.work, name)
        compiled(run(["cl65", "-t", "sim6502", "-m", program + ".map", "-o", program, *objects], self.work),
                 "cl65 (link)")
        return program

    def execute(self, program):
        result = run(["sim65", "-c", program], self.work)
        cycles = re.search(r"(\d+) cycles", result.stdout + result.stderr)
        return result.returncode, result.stdout, int(cycles.group(1)) if cycles else None

    def code_size(self):
        obj = os.path.join(self.work, "size-" + self.decoder + ".o")
        compiled(run(["ca65", "-o", obj, os.path.join(self.asm, self.decoder)], self.work), "ca65")
        sizes = run(["od65", "--dump-segsize", obj], self.work).stdout
        return int(re.search(r"CODE:\s+(\d+)", sizes).group(1))


class Z80(Machine):
    tools = ["sdcc", "sdasz80", "sz80"]
    suffix = ".rel"
    decoder = "nibdec_z80.s"

    def build(self, name, defines=()):
        objects = []
        for source in (os.path.join(self.tests, "asm_test.c"), os.path.join(self.tests, "asm_z80.c")):
            obj = self.obj(name, source)
            compiled(run(["sdcc", "-mz80", "-I", self.data, *defines, "-c", source, "-o", obj], self.work), "sdcc")
            objects.append(obj)
        for source in (os.path.join(self.tests, "asm_z80_call.s"), os.path.join(self.asm, self.decoder)):
            obj = self.obj(name, source)
            compiled(run(["sdasz80", "-plosgff", "-o", obj, source], self.work), "sdasz80")
            objects.append(obj)
        program = os.path.join(self.work, f"{name}.ihx")
        # The data just past the code: the far cases' buffer takes 32 KiB.
        compiled(run(["sdcc", "-mz80", "--code-loc", "0x0200", "--data-loc", self.data_loc(defines), *objects,
                      "-o", program], self.work), "sdcc (link)")
        return program

    @staticmethod
    def data_loc(defines):
        return "0x3000" if "-DASM_FAR_DATA" in defines else "0xA000"

    def execute(self, program):
        commands = os.path.join(self.work, "sz80.cmd")
        with open(commands, "w") as f:
            f.write(f'load "{program}"\nrun\nstate\nquit\n')
        result = run(["sz80", "-I", "if=rom[0x00f0]", "-C", commands], self.work)
        output = result.stdout
        started = output.find("words read from")
        printed = output[output.find("\n", started) + 1:output.find("\nStop at")] if started >= 0 else output
        clocks = re.search(r"\((\d+) clks\)", output)
        status = 0 if printed.rstrip().endswith("PASS") else 1
        return status, printed + "\n", int(clocks.group(1)) if clocks else None

    def code_size(self):
        obj = os.path.join(self.work, "size-" + self.decoder + ".rel")
        compiled(run(["sdasz80", "-plosgff", "-o", obj, os.path.join(self.asm, self.decoder)], self.work),
                 "sdasz80")
        with open(obj) as f:
            return int(re.search(r"^A _CODE size ([0-9A-Fa-f]+)", f.read(), re.M).group(1), 16)


class Mos6502Fast(Mos6502):
    decoder = "nibdec_fast_6502.s"


class Z80Fast(Z80):
    decoder = "nibdec_fast_z80.s"


MACHINES = {"6502": Mos6502, "6502-fast": Mos6502Fast, "z80": Z80, "z80-fast": Z80Fast}


def bench(machine):
    print(f"code: {machine.code_size()} bytes")
    baseline = machine.execute(machine.build("bench-none", ["-DASM_BENCH=-1"]))[2]
    with open(os.path.join(machine.data, "asm_cases.h")) as f:
        cases = re.findall(r'\{"(\w+)", stream_\d+, (\d+), data_\d+, (\d+)U', f.read())
    for index, (name, stream_len, data_len) in enumerate(cases[:SLICES]):
        spent = machine.execute(machine.build(f"bench-{index}", [f"-DASM_BENCH={index}"]))[2] - baseline
        print(f"{name}: {data_len} bytes from {stream_len}: {spent} cycles, {spent / int(data_len):.1f} a byte")


def main():
    if len(sys.argv) not in (5, 6):
        sys.exit(__doc__)
    name, source, data, work = sys.argv[1:5]
    machine = MACHINES[name](os.path.abspath(source), os.path.abspath(data), os.path.abspath(work))
    missing = machine.missing()
    if missing:
        print(f"skipped: {', '.join(missing)} not found")
        return SKIPPED
    os.makedirs(machine.work, exist_ok=True)
    if sys.argv[5:] == ["--bench"]:
        bench(machine)
        return 0
    failed = False
    for program, defines in (("asm_test", []), ("asm_far", ["-DASM_FAR_DATA"])):
        status, output, cycles = machine.execute(machine.build(program, defines))
        print(output, end="")
        if status != 0 or not re.search(r"^PASS$", output, re.M) or re.search(r"FAIL", output):
            print(f"{program}: the program failed (status {status})")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
