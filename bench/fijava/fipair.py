#!/usr/bin/env python3
# Fast Infoset decoding beside the Java Fast Infoset decoder (Debian package
# libfastinfoset-java, with a JDK for javac): kivo_bench writes each
# document it encodes (KIVO_BENCH_FI_OUT), then rounds alternate between our
# decoder (kivo_bench, CPU time, one parser reused, the median of five
# rounds) and the Java harness (FIDecode.java: its own process, the parser
# warmed up and reused, the thread's CPU time, the median of five rounds),
# and the medians give the peer's time over ours.
# Usage: bench/fijava/fipair.py --bench build/bench/bench/kivo_bench [--repetitions 5]
import argparse, glob, json, os, shutil, statistics, subprocess, sys, tempfile

JAR = "/usr/share/java/FastInfoset.jar"

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", required=True)
    parser.add_argument("--repetitions", type=int, default=5)
    args = parser.parse_args()
    if not os.path.exists(JAR) or not shutil.which("javac"):
        print("FIDecode beside Java: libfastinfoset-java or javac missing, left out")
        return
    version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libfastinfoset-java"],
                             capture_output=True, text=True).stdout or "unknown"
    with tempfile.TemporaryDirectory() as work:
        here = os.path.dirname(os.path.abspath(__file__))
        subprocess.run(["javac", "-d", work, "-cp", JAR, os.path.join(here, "FIDecode.java")], check=True)
        ours = {}
        theirs = {}
        for _ in range(args.repetitions):
            out = os.path.join(work, "ours.json")
            env = dict(os.environ, KIVO_BENCH_FI_OUT=work)
            # Five rounds of 0.2 s and their median, as the Java harness
            # times its parser: a single round counted every burst of the
            # machine's other load that the median of rounds leaves out.
            subprocess.run([args.bench, "--benchmark_filter=^FIDecode/.*/kivo:fastinfoset-reused-parser$", "--benchmark_min_time=0.2",
                            "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true",
                            "--benchmark_format=json", "--benchmark_out=" + out, "--benchmark_out_format=json"],
                           env=env, check=True, stdout=subprocess.DEVNULL)
            for b in json.load(open(out))["benchmarks"]:
                if b.get("aggregate_name") != "median":
                    continue
                name = b["run_name"].split("/")[1]
                # milliseconds to nanoseconds
                ours.setdefault(name, []).append(b["cpu_time"] * 1e6)
            files = sorted(glob.glob(os.path.join(work, "*.fi")))
            result = subprocess.run(["java", "-cp", JAR + ":" + work, "FIDecode", "5"] + files, check=True,
                                    capture_output=True, text=True).stdout
            for line in result.splitlines():
                name, ns = line.split()
                theirs.setdefault(name[:-3], []).append(float(ns))
        for name in sorted(ours):
            if name in theirs:
                ratio = statistics.median(theirs[name]) / statistics.median(ours[name])
                print("%-24s %-18s %-32s %7.2f" % ("FIDecode/" + name, "fastinfoset-reused-parser",
                                                   "java-fastinfoset-%s-warm-reused" % version, ratio))

if __name__ == "__main__":
    main()
