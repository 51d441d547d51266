#!/usr/bin/env python3
"""Times the whole per-file run against LibreOffice's own conversion of the same file, side by
side in one run, and prints each side's minimum and median seconds, peak memory and the ratio.

usage: side_by_side.py HARNESS REPEATS FILE...
       side_by_side.py HARNESS REPEATS --made

HARNESS is build/release/tests/repair_harness. With --made, the files are a small and a large
intact ".doc" and ".docx" that make_large_inputs.py writes under $TMPDIR (1 and 26 MB). For each
repeat and each FILE, in turn:
  HARNESS RUN FILE                        (a fresh RUN folder each time)
  soffice --headless --convert-to docx FILE   (a private profile, warmed up once beforehand)
both under /usr/bin/time, which gives the elapsed time and the peak resident memory of the
process it starts. Scratch goes under $TMPDIR. The machine may be busy: take the minimum and
median of a few repeats, both sides measured in the same run.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile

# The sizes in MB of the small and the large inputs of --made.
MADE_SIZES = (1, 26)


def timed(command, cwd=None):
    """Elapsed seconds and peak resident memory in MiB of the command."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        subprocess.run(["/usr/bin/time", "-o", report.name, "-f", "%e %M"] + command, cwd=cwd,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        elapsed, peak_kib = report.read().split()[-2:]
    return float(elapsed), int(peak_kib) / 1024


def made_inputs(folder):
    """The intact ".doc" and ".docx" of each size of MADE_SIZES, written into FOLDER."""
    maker = os.path.join(os.path.dirname(os.path.abspath(__file__)), "make_large_inputs.py")
    files = []
    for megabytes in MADE_SIZES:
        sized = os.path.join(folder, "%d-MB" % megabytes)
        subprocess.run([sys.executable, maker, sized, str(megabytes)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        files += [os.path.join(sized, "large.doc"), os.path.join(sized, "large.docx")]
    return files


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    harness = os.path.abspath(sys.argv[1])
    repeats = int(sys.argv[2])
    scratch = tempfile.mkdtemp(prefix="side-by-side-")
    if sys.argv[3:] == ["--made"]:
        files = made_inputs(os.path.join(scratch, "inputs"))
    else:
        files = [os.path.abspath(path) for path in sys.argv[3:]]
    profile = "file://" + os.path.join(scratch, "profile")
    office = ["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", "docx"]

    # The profile's first start prepares it; the conversions after it are warm.
    warm = os.path.join(scratch, "warm")
    os.makedirs(warm)
    subprocess.run(office + ["--outdir", warm, files[0]], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)

    results = {path: {"program": [], "office": []} for path in files}
    for repeat in range(repeats):
        for path in files:
            run = os.path.join(scratch, "run")
            converted = os.path.join(scratch, "converted")
            results[path]["program"].append(timed([harness, run, path]))
            os.makedirs(converted)
            results[path]["office"].append(timed(office + ["--outdir", converted, path]))
            shutil.rmtree(run, ignore_errors=True)
            shutil.rmtree(converted, ignore_errors=True)

    print("| input | MB | program min / median s | peak MiB | office min / median s | peak MiB "
          "| ratio of medians |")
    print("|---|---|---|---|---|---|---|")
    for path in files:
        program = results[path]["program"]
        office_times = results[path]["office"]
        program_median = statistics.median(t for t, _ in program)
        office_median = statistics.median(t for t, _ in office_times)
        print("| %s | %.1f | %.2f / %.2f | %.0f | %.2f / %.2f | %.0f | %.2f |" % (
            os.path.relpath(path, os.path.commonpath(files)) if len(files) > 1
            else os.path.basename(path), os.path.getsize(path) / 1e6,
            min(t for t, _ in program), program_median, max(m for _, m in program),
            min(t for t, _ in office_times), office_median, max(m for _, m in office_times),
            program_median / office_median if office_median else float("nan")))
    shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
