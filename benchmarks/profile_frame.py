#!/usr/bin/env python3
"""usage: benchmarks/profile_frame.py BIN_DIR SECONDS [--krvmesh PROGRAM]

Where a frame's time goes: samples the running program with perf and splits a frame.

Starts KRV1784.exe from BIN_DIR under Wine (WINEPREFIX, DISPLAY), lets it run 2 s, then samples
every thread of it with perf's cpu-clock for SECONDS (2000 samples a second per thread on a CPU;
no hardware counters needed) and ends it. The frame rate comes from Wine's fps trace. On the
program's thread, Mesa sets up and bins every triangle; llvmpipe's threads fill the pixels while
the program's thread waits for them in SwapBuffers. The wall-time split takes 1 ms slices: the
program's thread on a CPU; else an llvmpipe thread on one (the fill); else neither (presenting,
the X server and the Wine server). The triangles of a frame are those of the program's three
meshes, as krvmesh counts them (`krvmesh inspect --counts`).

  --krvmesh PROGRAM  the krvmesh that counts them (default build/host-tools/krvmesh/krvmesh,
                     which scripts/host-tools.sh builds)
  -h, --help         print this and exit
"""
import bisect
import collections
import os
import re
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
import measure_processes  # noqa: E402

REPOSITORY_ROOT = Path(__file__).resolve().parents[1]
DEFAULT_KRVMESH = REPOSITORY_ROOT / "build" / "host-tools" / "krvmesh" / "krvmesh"

SAMPLES_PER_SECOND = 2000
SLICE_SECONDS = 0.001
MESH_FILES = ("torus.mesh", "floor.mesh", "transparentObject.mesh")
FPS_TRACE = re.compile(rb"trace:fps:\S+ @ approx ([0-9.]+)fps")
MESA = "swrast_dri.so"
JIT = "[JIT]"


def triangles_per_frame(folder, krvmesh):
    """The triangles of the program's three meshes, which it draws once each a frame, as krvmesh
    reads and counts them: the format is read in one place, and a broken mesh is named."""
    paths = [str(Path(folder) / "data" / name) for name in MESH_FILES]
    try:
        counted = subprocess.run([str(krvmesh), "inspect", "--counts", *paths], stdin=subprocess.DEVNULL,
                                 capture_output=True, text=True, timeout=measure_processes.TIME_BOUND_SECONDS)
    except OSError as error:
        measure_processes.fail(f"cannot run {krvmesh}: {error.strerror} (scripts/host-tools.sh builds it)")
    except subprocess.TimeoutExpired:
        measure_processes.fail(f"{krvmesh} inspect --counts did not end in {measure_processes.TIME_BOUND_SECONDS} s")
    if counted.returncode != 0:
        measure_processes.fail(f"{krvmesh} inspect --counts ended with {counted.returncode}:\n{counted.stderr}")
    # Each line: the vertex count, the triangle count, the name.
    return sum(int(line.split(" ", 2)[1]) for line in counted.stdout.splitlines())


def image_range(executable):
    """The address range the 32-bit executable asks to be loaded at (ImageBase, SizeOfImage)."""
    data = Path(executable).read_bytes()
    header = struct.unpack_from("<I", data, 0x3C)[0] + 24
    base = struct.unpack_from("<I", data, header + 28)[0]
    size = struct.unpack_from("<I", data, header + 56)[0]
    return base, base + size


def own_functions(executable, addresses):
    """The executable's functions that the sampled addresses fall into, with their counts, when
    the cross toolchain's nm can read its symbols."""
    try:
        listing = subprocess.run(["i686-w64-mingw32-nm", "-C", "--defined-only", str(executable)], check=True,
                                 capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return []
    symbols = sorted((int(address, 16), name) for address, kind, name in
                     (line.split(" ", 2) for line in listing.splitlines() if line.count(" ") >= 2) if kind in "tT")
    starts = [address for address, _ in symbols]
    found = collections.Counter(symbols[bisect.bisect_right(starts, address) - 1][1] for address in addresses
                                if address >= starts[0])
    return found.most_common(6)


SAMPLE = re.compile(r"^\s*(\S.*?)\s+(\d+)\s+([0-9.]+):\s+([0-9a-f]+)\s+\((.*)\)\s*$")


MAPPING = re.compile(r"PERF_RECORD_MMAP2 \d+/\d+: \[0x([0-9a-f]+)\(0x([0-9a-f]+)\) @ 0x([0-9a-f]+) .*\]: r-xp (\S+)")


def read_samples(perf_data):
    """The samples, and where each executable file's code was mapped: path -> (start, end, offset)."""
    script = subprocess.run(["perf", "script", "-i", perf_data, "-F", "comm,tid,time,ip,dso", "--show-mmap-events"],
                            check=True, capture_output=True, text=True).stdout
    samples = []
    mappings = {}
    for line in script.splitlines():
        match = SAMPLE.match(line)
        if match:
            comm, tid, at, ip, dso = match.groups()
            samples.append((comm, int(tid), float(at), int(ip, 16), dso))
            continue
        mapped = MAPPING.search(line)
        if mapped:
            start, length, offset, path = mapped.groups()
            mappings[path] = (int(start, 16), int(start, 16) + int(length, 16), int(offset, 16))
    return samples, mappings


def hottest_kibibyte(path, mapping, addresses):
    """The file address of the KiB of code with the most samples, its sample count, and how many
    x87 float-to-integer stores (fistp) and control-word loads (fldcw) it holds."""
    start, end, offset = mapping
    windows = collections.Counter((address - start + offset) // 256 for address in addresses if start <= address < end)
    best = max(windows, key=lambda first: sum(windows[first + step] for step in range(4)))
    samples = sum(windows[best + step] for step in range(4))
    listing = subprocess.run(["objdump", "-d", "--no-show-raw-insn", f"--start-address={best * 256}",
                              f"--stop-address={best * 256 + 1024}", path], capture_output=True, text=True).stdout
    return best * 256, samples, len(re.findall(r"\bfistp", listing)), len(re.findall(r"\bfldcw", listing))


def dso_name(dso):
    if dso.startswith("/tmp/perf-") or dso.startswith("[JIT]"):
        return JIT
    return Path(dso).name if dso.startswith("/") else dso


def record_running_program(folder, seconds):
    """Starts KRV1784.exe, samples it with perf for `seconds` once it runs, and ends it. Returns
    the samples, the code mappings, its frame rates from the fps trace and its main thread."""
    started = measure_processes.Started(["KRV1784.exe"], folder, trace_first_frame=True)
    deadline = time.monotonic() + measure_processes.TIME_BOUND_SECONDS
    if not started.read(lambda run: run.first_frame is not None, deadline) or started.first_frame is None:
        started.end()
        measure_processes.fail(f"KRV1784.exe presented no frame:\n{started.describe()}")
    # Past the first frames, which compile the shader variants.
    started.read(lambda _: False, time.monotonic() + 2)
    traced_before = len(FPS_TRACE.findall(started.output["stderr"]))
    with tempfile.TemporaryDirectory(prefix="krv-perf-") as work:
        perf_data = os.path.join(work, "perf.data")
        recorder = subprocess.Popen(["perf", "record", "-q", "-e", "cpu-clock", "-F", str(SAMPLES_PER_SECOND), "-p",
                                     str(started.process.pid), "-o", perf_data, "--", "sleep", str(seconds)],
                                    stdout=subprocess.DEVNULL)
        started.read(lambda _: recorder.poll() is not None, time.monotonic() + seconds + 30)
        recorder.wait()
        rates = [float(rate) for rate in FPS_TRACE.findall(started.output["stderr"])[traced_before:]]
        started.end()
        if recorder.returncode != 0 or not rates:
            measure_processes.fail("perf record or the frame-rate trace failed")
        samples, mappings = read_samples(perf_data)
    # The wine script execs the loader, so the process spawned is the program, and its first
    # thread is the one that runs WinMain.
    return samples, mappings, rates, started.process.pid


class FrameSplit:
    """The samples sorted by thread and code, and the 1 ms slices in which only llvmpipe's
    threads were on a CPU."""

    def __init__(self, samples, main_thread, program_code):
        self.main = collections.Counter()
        self.mesa_addresses = []
        self.own_code = []
        self.rasteriser_samples = 0
        slices = collections.defaultdict(set)
        for comm, tid, at, ip, dso in samples:
            slot = int(at / SLICE_SECONDS)
            if tid == main_thread:
                self.main[dso_name(dso)] += 1
                if dso_name(dso) == MESA:
                    self.mesa_addresses.append(ip)
                if program_code[0] <= ip < program_code[1]:
                    self.own_code.append(ip)
                slices[slot].add("main")
            elif comm.startswith("llvmpipe"):
                self.rasteriser_samples += 1
                slices[slot].add("fill")
        self.fill_share = (sum(1 for kinds in slices.values() if kinds == {"fill"}) /
                           (max(slices) - min(slices) + 1))


def print_split(split, folder, seconds, rates, mappings, triangles):
    frames_per_second = sum(rates) / len(rates)
    frame_ms = 1000.0 / frames_per_second

    def per_frame(sample_count):
        return sample_count / SAMPLES_PER_SECOND / (frames_per_second * seconds) * 1000.0

    main = split.main
    main_total = sum(main.values())
    rest = main_total - main[MESA] - main[JIT] - main["[kernel.kallsyms]"] - len(split.own_code)
    fill = frame_ms * split.fill_share
    rows = [
        ("program's thread on a CPU", per_frame(main_total)),
        ("  in Mesa (swrast_dri.so): vertices, triangle setup, bins", per_frame(main[MESA])),
        ("  in the JIT-compiled shaders", per_frame(main[JIT])),
        ("  in the kernel", per_frame(main["[kernel.kallsyms]"])),
        ("  in Wine, X and the C libraries", per_frame(rest)),
        ("  in the program's own code (KRV1784.exe)", per_frame(len(split.own_code))),
        ("program's thread waits, llvmpipe's threads fill pixels", fill),
        ("neither: presenting, the X and the Wine server", frame_ms - per_frame(main_total) - fill),
    ]
    print(f"Where a frame's time goes: KRV1784.exe under perf for {seconds:g} s, {frames_per_second:.0f} frames a "
          f"second ({frame_ms:.2f} ms a frame), {triangles} triangles a frame")
    print(f"{'':58}{'ms a frame':>12}{'share':>8}")
    for label, milliseconds in rows:
        print(f"{label:58}{milliseconds:>12.3f}{100.0 * milliseconds / frame_ms:>7.1f}%")
    print(f"Mesa on the program's thread per triangle drawn: {per_frame(main[MESA]) / triangles * 1e6:.0f} ns; "
          f"llvmpipe's threads together: {per_frame(split.rasteriser_samples):.2f} ms of CPU a frame; "
          f"{len(split.own_code)} of {main_total} samples of the program's thread in its own code")
    mesa_path = next((path for path in mappings if Path(path).name == MESA), None)
    if mesa_path is not None and split.mesa_addresses:
        address, count, conversions, control_words = hottest_kibibyte(mesa_path, mappings[mesa_path],
                                                                      split.mesa_addresses)
        print(f"  the hottest KiB of Mesa's code on the program's thread ({MESA} +{address:#x}): "
              f"{per_frame(count):.3f} ms a frame, {100.0 * per_frame(count) / frame_ms:.0f}%; it holds {conversions} "
              f"x87 float-to-integer stores (fistp) and {control_words} control-word loads (fldcw)")
    functions = own_functions(Path(folder) / "KRV1784.exe", split.own_code)
    if functions:
        print("  the program's own code by function: " + ", ".join(f"{name} {count}" for name, count in functions))
    print()


def profile(folder, seconds, krvmesh):
    triangles = triangles_per_frame(folder, krvmesh)
    program_code = image_range(Path(folder) / "KRV1784.exe")
    samples, mappings, rates, main_thread = record_running_program(folder, seconds)
    print_split(FrameSplit(samples, main_thread, program_code), folder, seconds, rates, mappings, triangles)


def misuse(problem):
    print(f"benchmarks/profile_frame.py: {problem}\nusage: benchmarks/profile_frame.py BIN_DIR SECONDS "
          "[--krvmesh PROGRAM] (--help says more)", file=sys.stderr)
    sys.exit(2)


def main(arguments):
    if any(argument in ("-h", "--help") for argument in arguments):
        print(__doc__, end="")
        return
    krvmesh = DEFAULT_KRVMESH
    operands = []
    given = iter(arguments)
    for argument in given:
        if argument == "--krvmesh":
            krvmesh = next(given, "")
            if not krvmesh:
                misuse("--krvmesh needs a program")
        elif argument.startswith("--krvmesh="):
            krvmesh = argument[len("--krvmesh="):]
        elif re.match(r"-[^0-9.]", argument):
            misuse(f"unknown option: {argument}")
        else:
            operands.append(argument)
    if len(operands) != 2:
        misuse("expected BIN_DIR and SECONDS")
    if not re.fullmatch(r"[0-9]*[.]?[0-9]+", operands[1]) or float(operands[1]) <= 0:
        misuse(f"SECONDS={operands[1]} is not a number above 0")
    sys.stdout.reconfigure(line_buffering=True)
    measure_processes.end_cleanly_on_terminate()
    profile(operands[0], float(operands[1]), krvmesh)


if __name__ == "__main__":
    main(sys.argv[1:])
