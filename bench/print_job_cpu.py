#!/usr/bin/env python3
"""CPU time of one print job through the print tool, whole process from start to exit
(user + system, from wait4's resource usage), over many runs.

  bench/print_job_cpu.py [--tool build/tools/zbn36print] [--runs 200] [--job FILE]
                         [--compare OTHER_TOOL]

Without --job a one-page A4 job is printed. With --compare the two tools run in turn
(so that both see the same machine load) and must write the same bytes. The figure to
read is the median; the machine's other work shows in the spread.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

ONE_PAGE_JOB = 'document "One page"\nsetting PaperSize = 9    # DMPAPER_A4\npages 1\n'


def run_once(tool, job, output):
    """CPU seconds of one run of the tool (user + system); exits on a failed run."""
    process = subprocess.Popen([tool, job, "-o", output], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    errors = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    if process.returncode != 0:
        sys.exit(f"{tool} failed ({process.returncode}): {errors}")
    return usage.ru_utime + usage.ru_stime


def describe(name, times):
    ms = sorted(t * 1000 for t in times)
    quartile = len(ms) // 4
    return (f"{name}: median {statistics.median(ms):.2f} ms CPU, mean {statistics.fmean(ms):.2f}, "
            f"min {ms[0]:.2f}, middle half {ms[quartile]:.2f}..{ms[-quartile - 1]:.2f} ({len(ms)} runs)")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tool", default=os.path.normpath(os.path.join(here, "..", "build", "tools", "zbn36print")))
    parser.add_argument("--runs", type=int, default=200)
    parser.add_argument("--job", help="a job file; default: one blank A4 page")
    parser.add_argument("--compare", metavar="OTHER_TOOL", help="a second print tool run in turn with the first")
    args = parser.parse_args()

    tools = [args.tool] + ([args.compare] if args.compare else [])
    with tempfile.TemporaryDirectory(prefix="zbn36-cpu-") as work:
        job = args.job
        if job is None:
            job = os.path.join(work, "one-page.job")
            with open(job, "w") as out:
                out.write(ONE_PAGE_JOB)
        outputs = [os.path.join(work, f"out{i}.prn") for i in range(len(tools))]
        for tool, output in zip(tools, outputs):
            run_once(tool, job, output)   # warms the page cache
        times = [[] for _ in tools]
        for _ in range(args.runs):
            for i, tool in enumerate(tools):
                times[i].append(run_once(tool, job, outputs[i]))
        streams = []
        for output in outputs:
            with open(output, "rb") as stream:
                streams.append(stream.read())
    for tool, measured in zip(tools, times):
        print(describe(tool, measured))
    if len(streams) == 2:
        print("output bytes: " + ("identical" if streams[0] == streams[1] else "DIFFERENT"))
        if streams[0] != streams[1]:
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
