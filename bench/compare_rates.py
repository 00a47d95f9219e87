#!/usr/bin/env python3
"""How often tamrel_compare --fail-if-slower fails a job: on pairs of seeded synthetic series.

Every record is a copy of a real one (the template) whose kernel speeds are each multiplied by a
factor of their own, drawn from a log-normal distribution whose standard deviation is the
spread (0.06: every kernel varies by about 6 % from run to run, independently of the others).
The new side's kernels are also multiplied by 1 - slowdown. The run's statistics and score are
derived again from its kernels, so the records are what the benchmark would have written.

  compare_rates.py generate TEMPLATE PREFIX [--count N] [--seed S] [--spread F] [--slowdown F]
      writes PREFIX-1.json ... PREFIX-N.json
  compare_rates.py rate COMPARE [--pairs P] [--records N] [--seed S] [--spread F]
                        [--slowdown F] [--template FILE] [-- COMPARE_OPTION ...]
      makes P pairs of N-against-N series, runs
      COMPARE --fail-if-slower [COMPARE_OPTION ...] OLD... -- NEW... on each, and prints how
      many pairs ended with each exit status (3 is "slower").

The seeds are fixed by --seed, so the same command gives the same series on every machine.
"""

import argparse
import collections
import copy
import datetime
import json
import math
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_TEMPLATE = os.path.join(HERE, "..", "tests", "data", "measured", "quiet_a1.json")


def derive_run(run):
    """The run's statistics and score from its kernel speeds, as the library derives them."""
    speeds = [kernel["speed"] for kernel in run["kernels"]]
    run["maximum"] = max(speeds)
    run["minimum"] = min(speeds)
    run["average"] = sum(speeds) / len(speeds)
    run["geometric"] = math.exp(sum(math.log(speed) for speed in speeds) / len(speeds))
    run["harmonic"] = len(speeds) / sum(1.0 / speed for speed in speeds)
    run["score"] = run["geometric"]


def shift_times(record, minutes):
    """Start and end times moved on, so that the series' records follow one another."""
    system = record.get("system", {})
    for key in ("start_time", "end_time"):
        text = system.get(key)
        if isinstance(text, str):
            moment = datetime.datetime.fromisoformat(text) + datetime.timedelta(minutes=minutes)
            system[key] = moment.isoformat()


def synthetic_record(template, generator, spread, slowdown, index):
    record = copy.deepcopy(template)
    for build in record["builds"]:
        for run in build["runs"]:
            if run.get("copy_of") is not None:
                continue
            for kernel in run["kernels"]:
                factor = math.exp(generator.gauss(0.0, spread)) * (1.0 - slowdown)
                kernel["speed"] *= factor
            derive_run(run)
    shift_times(record, index)
    return record


def write_series(template, prefix, count, seed, spread, slowdown):
    generator = random.Random(seed)
    paths = []
    for index in range(count):
        record = synthetic_record(template, generator, spread, slowdown, index)
        path = "%s-%d.json" % (prefix, index + 1)
        with open(path, "w", encoding="utf-8") as out:
            json.dump(record, out, indent=2)
            out.write("\n")
        paths.append(path)
    return paths


def read_template(path):
    with open(path, encoding="utf-8") as source:
        return json.load(source)


def generate(arguments):
    template = read_template(arguments.template)
    for path in write_series(template, arguments.prefix, arguments.count, arguments.seed,
                             arguments.spread, arguments.slowdown):
        print(path)
    return 0


def rate(arguments, compare_options):
    template = read_template(arguments.template)
    statuses = collections.Counter()
    with tempfile.TemporaryDirectory(prefix="compare_rates.") as folder:
        for pair in range(arguments.pairs):
            # Two seeds per pair, apart from every other pair's.
            seed = arguments.seed + 2 * pair
            old = write_series(template, os.path.join(folder, "old%d" % pair), arguments.records,
                               seed, arguments.spread, 0.0)
            new = write_series(template, os.path.join(folder, "new%d" % pair), arguments.records,
                               seed + 1, arguments.spread, arguments.slowdown)
            command = [arguments.compare, "--fail-if-slower"] + compare_options + old + ["--"] + new
            status = subprocess.run(command, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, check=False).returncode
            statuses[status] += 1
    print("%d pairs of %d against %d records, kernels spreading by %.1f %%, new side slowed by "
          "%.1f %%, seed %d" % (arguments.pairs, arguments.records, arguments.records,
                                100.0 * arguments.spread, 100.0 * arguments.slowdown,
                                arguments.seed))
    print("compare options: %s" % (" ".join(compare_options) if compare_options else "(none)"))
    for status in sorted(statuses):
        print("exit %d: %d of %d" % (status, statuses[status], arguments.pairs))
    print("slower (exit 3): %d of %d" % (statuses[3], arguments.pairs))
    return 0


def main():
    argv = sys.argv[1:]
    compare_options = []
    if "--" in argv:
        cut = argv.index("--")
        argv, compare_options = argv[:cut], argv[cut + 1:]
    parser = argparse.ArgumentParser(description="Synthetic series for tamrel_compare's verdict.")
    commands = parser.add_subparsers(dest="command", required=True)
    for name in ("generate", "rate"):
        command = commands.add_parser(name)
        command.add_argument("--seed", type=int, default=1)
        command.add_argument("--spread", type=float, default=0.06)
        command.add_argument("--slowdown", type=float, default=0.0)
        if name == "generate":
            command.add_argument("template")
            command.add_argument("prefix")
            command.add_argument("--count", type=int, default=5)
        else:
            command.add_argument("compare")
            command.add_argument("--template", default=DEFAULT_TEMPLATE)
            command.add_argument("--pairs", type=int, default=20)
            command.add_argument("--records", type=int, default=5)
    arguments = parser.parse_args(argv)
    if arguments.command == "generate":
        return generate(arguments)
    return rate(arguments, compare_options)


if __name__ == "__main__":
    sys.exit(main())
