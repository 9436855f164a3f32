#!/usr/bin/env python3
"""Builds a device program (device_test.c, the platform's file and a
decoder) for one machine and runs it under its emulator: exit status 0
when it prints PASS, 1 otherwise, and 77, which ctest counts as skipped,
where a compiler, an assembler or the emulator is missing.

    run_device.py DEVICE DECODER SOURCE_DIR DATA_DIR WORK_DIR [--bench]

DEVICE is 6502 (cc65, sim65), z80 (sdcc, sz80), cortex-m0
(arm-none-eabi-gcc, qemu-system-arm) or avr (avr-gcc, simavr). DECODER is
c, the portable decoder, which decodes the corpus slices
(device_slices.h), or, on the 6502 and the Z80, a decoder in assembly of
portable/asm/ (nibdec_6502.s, nibdec_z80.s, ...), which decodes every case
(device_cases.h), then the far ones (device_far.h) in a second program.
DATA_DIR holds the headers. With --bench, instead prints the decoder's code
size and, where the emulator counts them, the cycles each slice's decoding
takes (the difference from a run that decodes nothing) and per decoded
byte.
"""

import os
import re
import shutil
import subprocess
import sys

SKIPPED = 77
TIMEOUT = 300
TOKENS = 400  # in each stream of device_tokens.h: make_device_data.py's


def run(command, cwd):
    return subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=TIMEOUT, check=False)


def compiled(result, what):
    if result.returncode != 0:
        sys.exit(f"{what} failed:\n{result.stdout}{result.stderr}")


def stem(name, source):
    return f"{name}-{os.path.basename(source).replace('.', '_')}"


class Device:
    assembly = None  # the suffix of this machine's decoders in assembly

    def __init__(self, decoder, source, data, work):
        self.portable = os.path.join(source, "portable")
        self.devices = os.path.join(source, "tests", "portable", "devices")
        self.data = data
        self.work = work
        self.asm = None if decoder == "c" else os.path.join(self.portable, "asm", decoder)
        if self.asm is not None and (self.assembly is None or not decoder.endswith(self.assembly)):
            sys.exit(f"{decoder}: not a decoder for this machine")
        self.sources = [os.path.join(self.devices, "device_test.c"), os.path.join(self.devices, self.platform)]
        if self.asm is None:
            self.sources.append(os.path.join(self.portable, "nibdec_packed.c"))
        else:
            self.sources += [os.path.join(self.devices, self.call), self.asm]
        self.defines = [] if self.asm is None else ["-DDEVICE_ASM"]

    def missing(self):
        tools = self.tools + (self.asm_tools if self.asm is not None else [])
        return [tool for tool in tools if shutil.which(tool) is None]

    def programs(self):
        """The test programs: name and defines."""
        if self.asm is None:
            return [("device_test", [])]
        return [("device_test", []), ("device_far", ["-DDEVICE_FAR_DATA"])]


class Mos6502(Device):
    tools = ["cc65", "ca65", "cl65", "sim65"]
    asm_tools = ["od65"]
    platform = "device_6502.c"
    call = "call_6502.s"
    assembly = "_6502.s"

    def build(self, name, defines=()):
        # Every file that the build makes goes into the work directory:
        # cc65 -o, then ca65 -o (cl65 writes its assembly and objects beside
        # the source, the source tree that other runs share).
        objects = []
        for source in self.sources:
            obj = os.path.join(self.work, stem(name, source) + ".o")
            if source.endswith(".c"):
                assembly = obj[:-2] + ".s"
                compiled(run(["cc65", "-t", "sim6502", "-O", "-I", self.portable, "-I", self.data, *self.defines,
                              *defines, "-o", assembly, source], self.work), "cc65")
                source = assembly
            compiled(run(["ca65", "-t", "sim6502", "-o", obj, source], self.work), "ca65")
            objects.append(obj)
        program = os.path.join(self.work, name)
        compiled(run(["cl65", "-t", "sim6502", "-o", program, *objects], self.work), "cl65 (link)")
        return program

    def execute(self, program):
        result = run(["sim65", "-c", program], self.work)
        cycles = re.search(r"(\d+) cycles", result.stdout + result.stderr)
        return result.returncode, result.stdout, int(cycles.group(1)) if cycles else None

    def code_size(self):
        source = self.asm
        if source is None:
            source = os.path.join(self.work, "size-nibdec_packed.s")
            compiled(run(["cc65", "-t", "sim6502", "-O", "-o", source,
                          os.path.join(self.portable, "nibdec_packed.c")], self.work), "cc65")
        obj = os.path.join(self.work, "size.o")
        compiled(run(["ca65", "-o", obj, source], self.work), "ca65")
        sizes = run(["od65", "--dump-segsize", obj], self.work).stdout
        return int(re.search(r"CODE:\s+(\d+)", sizes).group(1))


class Z80(Device):
    tools = ["sdcc", "sz80"]
    asm_tools = ["sdasz80"]
    platform = "device_z80.c"
    call = "call_z80.s"
    assembly = "_z80.s"

    def build(self, name, defines=()):
        objects = []
        for source in self.sources:
            obj = os.path.join(self.work, stem(name, source) + ".rel")
            if source.endswith(".c"):
                compiled(run(["sdcc", "-mz80", "-I", self.portable, "-I", self.data, *self.defines, *defines,
                              "-c", source, "-o", obj], self.work), "sdcc")
            else:
                compiled(run(["sdasz80", "-plosgff", "-o", obj, source], self.work), "sdasz80")
            objects.append(obj)
        program = os.path.join(self.work, f"{name}.ihx")
        # The data just past the code where the far cases' buffer takes
        # 32 KiB, else well above it.
        data_loc = "0x3000" if "-DDEVICE_FAR_DATA" in defines else "0xA000"
        compiled(run(["sdcc", "-mz80", "--code-loc", "0x0200", "--data-loc", data_loc, *objects, "-o", program],
                     self.work), "sdcc (link)")
        return program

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
        obj = os.path.join(self.work, "size.rel")
        if self.asm is None:
            compiled(run(["sdcc", "-mz80", "-c", os.path.join(self.portable, "nibdec_packed.c"), "-o", obj],
                         self.work), "sdcc")
        else:
            compiled(run(["sdasz80", "-plosgff", "-o", obj, self.asm], self.work), "sdasz80")
        with open(obj) as f:
            return int(re.search(r"^A _CODE size ([0-9A-Fa-f]+)", f.read(), re.M).group(1), 16)


class CortexM0(Device):
    tools = ["arm-none-eabi-gcc", "qemu-system-arm"]
    platform = "device_cortex_m0.c"
    FLAGS = ["-Os", "-mcpu=cortex-m0", "-mthumb"]

    def build(self, name, defines=()):
        program = os.path.join(self.work, f"{name}.elf")
        compiled(run(["arm-none-eabi-gcc", *self.FLAGS, "-std=c99", "-Wall", "-Wextra", "-Werror",
                      "--specs=nano.specs", "--specs=nosys.specs", "-nostartfiles",
                      "-T", os.path.join(self.devices, "cortex_m0.ld"), "-I", self.portable, "-I", self.data,
                      *defines, "-o", program, *self.sources], self.work), "arm-none-eabi-gcc")
        return program

    def execute(self, program):
        result = run(["qemu-system-arm", "-M", "microbit", "-nographic", "-monitor", "none", "-serial", "none",
                      "-semihosting-config", "enable=on,target=native", "-kernel", program], self.work)
        return result.returncode, result.stdout + result.stderr, None

    def code_size(self):
        obj = os.path.join(self.work, "nibdec_packed.o")
        compiled(run(["arm-none-eabi-gcc", *self.FLAGS, "-fstack-usage", "-c",
                      os.path.join(self.portable, "nibdec_packed.c"), "-o", obj], self.work), "arm-none-eabi-gcc")
        sizes = run(["arm-none-eabi-size", obj], self.work).stdout
        return int(sizes.splitlines()[1].split()[0])


class Avr(Device):
    tools = ["avr-gcc", "simavr"]
    platform = "device_avr.c"
    FLAGS = ["-Os", "-mmcu=atmega1284"]

    def build(self, name, defines=()):
        program = os.path.join(self.work, f"{name}.elf")
        compiled(run(["avr-gcc", *self.FLAGS, "-std=c99", "-Wall", "-Wextra", "-Werror", "-I", self.portable,
                      "-I", self.data, *defines, "-o", program, *self.sources], self.work), "avr-gcc")
        return program

    def execute(self, program):
        result = run(["simavr", "-m", "atmega1284", "-f", "16000000", program], self.work)
        # simavr prints what USART0 sent a line at a time, in colour.
        printed = re.sub(r"\x1b\[[0-9;]*m", "", result.stdout + result.stderr)
        status = 0 if re.search(r"^PASS", printed, re.M) else 1
        return status, printed, None

    def code_size(self):
        obj = os.path.join(self.work, "nibdec_packed.o")
        compiled(run(["avr-gcc", *self.FLAGS, "-c", os.path.join(self.portable, "nibdec_packed.c"), "-o", obj],
                     self.work), "avr-gcc")
        sizes = run(["avr-size", obj], self.work).stdout
        return int(sizes.splitlines()[1].split()[0])


DEVICES = {"6502": Mos6502, "z80": Z80, "cortex-m0": CortexM0, "avr": Avr}


def cases(data, header):
    with open(os.path.join(data, header)) as f:
        return re.findall(r'\{"(\w+)", stream_\d+, (\d+), data_\d+, (\d+)U, \w+, \d+, \d+, (-?\d+)\}', f.read())


def bench(device):
    print(f"code: {device.code_size()} bytes")
    baseline = device.execute(device.build("bench-none", ["-DDEVICE_BENCH=-1"]))[2]
    for index, (name, stream_len, data_len, margin) in enumerate(cases(device.data, "device_slices.h")):
        cycles = device.execute(device.build(f"bench-{index}", [f"-DDEVICE_BENCH={index}"]))[2]
        if cycles is None or baseline is None:
            print(f"{name}: {data_len} bytes from {stream_len}, margin {margin}")
            continue
        spent = cycles - baseline
        print(f"{name}: {data_len} bytes from {stream_len}, margin {margin}: {spent} cycles, "
              f"{spent / int(data_len):.1f} a byte")
    if baseline is None:
        return
    # A token's cost: a stream of one token over and over, over the count
    # (the literal run that starts those of back-references, about 1 %,
    # counted in), less a run of the same program that decodes nothing.
    baseline = device.execute(device.build("bench-token-none", ["-DDEVICE_TOKENS_DATA", "-DDEVICE_BENCH=-1"]))[2]
    for index, (name, *_) in enumerate(cases(device.data, "device_tokens.h")):
        defines = ["-DDEVICE_TOKENS_DATA", f"-DDEVICE_BENCH={index}"]
        spent = device.execute(device.build(f"bench-token-{index}", defines))[2] - baseline
        print(f"{name}: {spent / TOKENS:.0f} cycles a token")


def main():
    if len(sys.argv) not in (6, 7):
        sys.exit(__doc__)
    name, decoder, source, data, work = sys.argv[1:6]
    device = DEVICES[name](decoder, os.path.abspath(source), os.path.abspath(data), os.path.abspath(work))
    missing = device.missing()
    if missing:
        print(f"skipped: {', '.join(missing)} not found")
        return SKIPPED
    os.makedirs(device.work, exist_ok=True)
    if sys.argv[6:] == ["--bench"]:
        bench(device)
        return 0
    failed = False
    for program, defines in device.programs():
        status, output, cycles = device.execute(device.build(program, defines))
        print(output, end="")
        if cycles is not None and "cycles" not in output:
            print(f"({cycles} cycles)")
        if status != 0 or not re.search(r"^PASS", output, re.M) or "FAIL" in output:
            print(f"{name} {decoder} {program}: the program failed (status {status})")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
