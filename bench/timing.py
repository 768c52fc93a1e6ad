"""Whole-process timing for the benchmarks: runs two commands in turn (A B A B ...) after a
warm-up and prints the median of each and the median of the pairwise ratios A/B; and the peak
memory of one run."""
import statistics
import subprocess
import time


def time_once(cmd, **kwargs):
    start = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)
    return time.perf_counter() - start


def compare(name, ours, reference, runs=7, warmup=1, **kwargs):
    for _ in range(warmup):
        time_once(ours, **kwargs)
        time_once(reference, **kwargs)
    a, b = [], []
    for _ in range(runs):
        a.append(time_once(ours, **kwargs))
        b.append(time_once(reference, **kwargs))
    ratios = [x / y for x, y in zip(a, b)]
    print(f"{name}: ours median {statistics.median(a) * 1000:.1f} ms, "
          f"reference median {statistics.median(b) * 1000:.1f} ms, "
          f"ratio median {statistics.median(ratios):.2f} (min {min(ratios):.2f}, max {max(ratios):.2f}), "
          f"{runs} runs")
    return statistics.median(ratios)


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
