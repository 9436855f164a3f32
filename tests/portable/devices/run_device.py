#!/usr/bin/env python3
"""Builds the device program (device_test.c, the portable decoder and the
platform's file) for one device and runs it under its emulator: exit
status 0 when it prints PASS, 1 otherwise, and 77, which ctest counts as
skipped, where the compiler or the emulator is missing.

    run_device.py DEVICE SOURCE_DIR DATA_DIR WORK_DIR [--bench]

DEVICE is 6502 (cc65, sim65), z80 (sdcc, sz80), cortex-m0
(arm-none-eabi-gcc, qemu-system-arm) or avr (avr-gcc, simavr). DATA_DIR holds device_data.h. With
--bench, instead prints the decoder's code size and, where the emulator
counts them, the cycles each slice's decoding takes (the difference from a
run that decodes nothing) and per decoded byte.
"""

import os
import re
import shutil
import subprocess
import sys

SKIPPED = 77
TIMEOUT = 120


def run(command, cwd, stdin=subprocess.DEVNULL):
    return subprocess.run(command, cwd=cwd, stdin=stdin, capture_output=True, text=True, timeout=TIMEOUT,
                          check=False)


def compiled(result, what):
    if result.returncode != 0:
        sys.exit(f"{what} failed:\n{result.stdout}{result.stderr}")


class Device:
    def __init__(self, source, data, work):
        self.portable = os.path.join(source, "portable")
        self.devices = os.path.join(source, "tests", "portable", "devices")
        self.data = data
        self.work = work
        self.sources = [os.path.join(self.devices, "device_test.c"), os.path.join(self.devices, self.platform),
                        os.path.join(self.portable, "nibdec_packed.c")]

    def missing(self):
        return [tool for tool in self.tools if shutil.which(tool) is None]


class Mos6502(Device):
    tools = ["cl65", "sim65"]
    platform = "device_6502.c"

    def build(self, name, defines=()):
        # Each source copied into the work directory first: cl65 writes its
        # assembly (and deletes it again) and its objects beside the source,
        # which would be the source tree, shared with the other runs.
        objects = []
        for source in self.sources:
            stem = f"{name}-{os.path.basename(source)[:-2]}"
            copy = os.path.join(self.work, f"{stem}.c")
            shutil.copyfile(source, copy)
            obj = os.path.join(self.work, f"{stem}.o")
            compiled(run(["cl65", "-t", "sim6502", "-O", "-I", self.portable, "-I", self.devices, "-I", self.data,
                          *defines, "-c", "-o", obj, copy], self.work), "cl65")
            objects.append(obj)
        program = os.path.join(self.work, name)
        compiled(run(["cl65", "-t", "sim6502", "-o", program, *objects], self.work), "cl65 (link)")
        return program

    def execute(self, program):
        result = run(["sim65", "-c", program], self.work)
        cycles = re.search(r"(\d+) cycles", result.stdout + result.stderr)
        return result.returncode, result.stdout, int(cycles.group(1)) if cycles else None

    def code_size(self):
        compiled(run(["cc65", "-t", "sim6502", "-O", "-o", "nibdec_packed.s",
                      os.path.join(self.portable, "nibdec_packed.c")], self.work), "cc65")
        compiled(run(["ca65", "-o", "nibdec_packed.o", "nibdec_packed.s"], self.work), "ca65")
        sizes = run(["od65", "--dump-segsize", "nibdec_packed.o"], self.work).stdout
        return int(re.search(r"CODE:\s+(\d+)", sizes).group(1))


class Z80(Device):
    tools = ["sdcc", "sz80"]
    platform = "device_z80.c"

    def build(self, name, defines=()):
        objects = []
        for source in self.sources:
            obj = os.path.join(self.work, f"{name}-{os.path.basename(source)[:-2]}.rel")
            compiled(run(["sdcc", "-mz80", "-I", self.portable, "-I", self.data, *defines, "-c", source, "-o", obj],
                         self.work), "sdcc")
            objects.append(obj)
        program = os.path.join(self.work, f"{name}.ihx")
        compiled(run(["sdcc", "-mz80", *objects, "-o", program], self.work), "sdcc (link)")
        return program

    def execute(self, program):
        commands = os.path.join(self.work, "sz80.cmd")
        with open(commands, "w") as f:
            f.write(f'load "{program}"\nrun\nstate\nquit\n')
        result = run(["sz80", "-I", "if=rom[0x7fff]", "-C", commands], self.work)
        output = result.stdout
        started = output.find("words read from")
        printed = output[output.find("\n", started) + 1:output.find("\nStop at")] if started >= 0 else output
        clocks = re.search(r"\((\d+) clks\)", output)
        status = 0 if printed.rstrip().endswith("PASS") else 1
        return status, printed + "\n", int(clocks.group(1)) if clocks else None

    def code_size(self):
        obj = os.path.join(self.work, "size-nibdec_packed.rel")
        compiled(run(["sdcc", "-mz80", "-c", os.path.join(self.portable, "nibdec_packed.c"), "-o", obj], self.work),
                 "sdcc")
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


def bench(device):
    print(f"code: {device.code_size()} bytes")
    baseline = device.execute(device.build("bench-none", ["-DDEVICE_BENCH=-1"]))[2]
    with open(os.path.join(device.data, "device_data.h")) as f:
        cases = re.findall(r'\{"(\w+)", \w+, (\d+), \w+, (\d+), (\d+)\}', f.read())
    for index, (name, stream_len, data_len, margin) in enumerate(cases):
        cycles = device.execute(device.build(f"bench-{index}", [f"-DDEVICE_BENCH={index}"]))[2]
        if cycles is None or baseline is None:
            print(f"{name}: {data_len} bytes from {stream_len}, margin {margin}")
            continue
        spent = cycles - baseline
        print(f"{name}: {data_len} bytes from {stream_len}, margin {margin}: {spent} cycles, "
              f"{spent / int(data_len):.0f} a byte")


def main():
    if len(sys.argv) not in (5, 6):
        sys.exit(__doc__)
    name, source, data, work = sys.argv[1:5]
    device = DEVICES[name](os.path.abspath(source), os.path.abspath(data), os.path.abspath(work))
    missing = device.missing()
    if missing:
        print(f"skipped: {', '.join(missing)} not found")
        return SKIPPED
    os.makedirs(device.work, exist_ok=True)
    if sys.argv[5:] == ["--bench"]:
        bench(device)
        return 0
    status, output, cycles = device.execute(device.build("device_test"))
    print(output, end="")
    if cycles is not None and "cycles" not in output:
        print(f"({cycles} cycles)")
    if status != 0 or "PASS" not in output:
        print(f"{name}: the device program failed (status {status})")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
