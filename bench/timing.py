"""Whole-process timing for the benchmarks: runs two commands in turn (A B A B ...) after a
warm-up and prints the median of each and the median of the pairwise ratios A/B, in CPU time
(user + system of the command and the processes it waited for) and wall time; and the peak
memory of one run."""
import resource
import statistics
import subprocess
import time


def run_once(cmd, **kwargs):
    """Wall and CPU seconds of one run."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def time_once(cmd, **kwargs):
    return run_once(cmd, **kwargs)[0]


def compare(name, ours, reference, runs=7, warmup=1, **kwargs):
    """Prints CPU and wall medians and ratios; returns the medians of ours, in seconds, as
    {"cpu": ..., "wall": ...}."""
    for _ in range(warmup):
        run_once(ours, **kwargs)
        run_once(reference, **kwargs)
    a, b = [], []
    for _ in range(runs):
        a.append(run_once(ours, **kwargs))
        b.append(run_once(reference, **kwargs))

    def line(kind, index):
        ours_s = [x[index] for x in a]
        ref_s = [x[index] for x in b]
        ratios = [x / y for x, y in zip(ours_s, ref_s) if y > 0]
        return (f"{kind} ours median {statistics.median(ours_s) * 1000:.1f} ms, "
                f"reference median {statistics.median(ref_s) * 1000:.1f} ms, "
                f"ratio median {statistics.median(ratios):.2f} "
                f"(min {min(ratios):.2f}, max {max(ratios):.2f})"), statistics.median(ratios)

    cpu_line, _ = line("CPU", 1)
    wall_line, _ = line("wall", 0)
    print(f"{name}, {runs} runs:\n  {cpu_line}\n  {wall_line}")
    return {"cpu": statistics.median(x[1] for x in a), "wall": statistics.median(x[0] for x in a)}


def peak_kb(cmd, **kwargs):
    """Peak resident memory of one run of cmd (and the processes it waited for), in KiB. The
    run is started from a fresh, small interpreter: a child forked from this process would
    count this process's own memory as its peak."""
    probe = ("import resource, subprocess, sys\n"
             "subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL, "
             "stderr=subprocess.DEVNULL)\n"
             "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)")
    out = subprocess.run(["/usr/bin/python3", "-c", probe] + cmd, check=True,
                         capture_output=True, text=True, **kwargs).stdout
    return int(out.strip())
