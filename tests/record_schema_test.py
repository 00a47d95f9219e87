#!/usr/bin/env python3
"""The record's JSON Schema against real records.

Runs the benchmark in every mode (Manual, Workstation, repetitions, a Full benchmark of one
thread, one build or both), on saved topologies and without any topology, and validates each
record it writes, the writer's golden records and the measured records of formats 1 to 3 against
the schema that the build made from record_schema.h. Records that break the schema (a key
missing, one too many, a value of the wrong type, a newer format) must be refused.

    record_schema_test.py SCHEMA PROGRAM DATA_DIR

Exits with 77 (skipped) when python3-jsonschema is missing.
"""
import copy
import glob
import json
import os
import subprocess
import sys
import tempfile

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is needed to check records against the schema (Debian: "
          "python3-jsonschema)")
    sys.exit(77)

SCHEMA, PROGRAM, DATA = sys.argv[1:4]
TOPOLOGY = os.path.join(DATA, "topology")

# Each benchmark: its name, its arguments and the saved topology it runs on ("" for this
# machine's, None for none at all); the short ones run at a thousandth of a second per kernel.
QUICK = ["-q", "-t", "0.001"]
BENCHMARKS = [
    ("manual", QUICK + ["-j", "2"], ""),
    ("manual_scheduler", QUICK + ["-j", "2", "--placement", "scheduler"], "flat.xml"),
    ("workstation", QUICK + ["-w", "-j", "2"], "hybrid.xml"),
    ("optimized", QUICK + ["-j", "1", "-b", "optimized"], "smt4.xml"),
    ("both", QUICK + ["-j", "4", "-b", "both"], "two_sockets.xml"),
    ("repetitions", QUICK + ["-j", "2", "-r", "2", "-b", "both"], "little_first.xml"),
    ("sweep", QUICK + ["-j", "1,2", "-b", "both"], "two_sockets.xml"),
    ("no_topology", QUICK + ["-j", "2"], None),
    ("no_topology_workstation", QUICK + ["-w", "-j", "1"], None),
    # Full mode has no time of its own to set: one thread keeps it to two runs of 0.5 s a kernel.
    ("full", ["-q", "-j", "1"], "hybrid.xml"),
]


def environment(topology):
    env = dict(os.environ)
    if topology is None:
        # No discovery component at all: hwloc gives no topology.
        env["HWLOC_COMPONENTS"] = "stop"
    elif topology:
        env["HWLOC_XMLFILE"] = os.path.join(TOPOLOGY, topology)
        env["HWLOC_THISSYSTEM"] = "1"
    return env


def run_benchmarks(folder):
    """Runs every benchmark at once, each in a folder of its own; returns the records written."""
    started = []
    for name, arguments, topology in BENCHMARKS:
        work = os.path.join(folder, name)
        os.mkdir(work)
        process = subprocess.Popen([PROGRAM] + arguments + ["-o", "run"], cwd=work,
                                   env=environment(topology), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True)
        started.append((name, work, process))
    records = {}
    failures = []
    for name, work, process in started:
        _, err = process.communicate(timeout=900)
        if process.returncode != 0:
            failures.append(f"{name}: exit status {process.returncode}: {err}")
        for path in sorted(glob.glob(os.path.join(work, "run*.json"))):
            with open(path, encoding="utf-8") as file:
                records[f"{name}/{os.path.basename(path)}"] = json.load(file)
    return records, failures


def stored_records():
    """The writer's golden records and the measured ones of every format kept in tests/data."""
    records = {}
    for path in sorted(glob.glob(os.path.join(DATA, "record_*.json")) +
                       glob.glob(os.path.join(DATA, "measured", "*.json"))):
        with open(path, encoding="utf-8") as file:
            records[os.path.relpath(path, DATA)] = json.load(file)
    return records


def broken_copies(record):
    """Copies of a valid record of the newest format that the schema must refuse."""
    missing = copy.deepcopy(record)
    del missing["system"]["host_name"]
    extra = copy.deepcopy(record)
    extra["settings"]["colour"] = "blue"
    wrong_type = copy.deepcopy(record)
    wrong_type["builds"][0]["runs"][0]["threads"] = "two"
    wrong_kernel = copy.deepcopy(record)
    wrong_kernel["builds"][0]["runs"][0]["kernels"][0]["speed"] = "fast"
    wrong_cpu = copy.deepcopy(record)
    wrong_cpu["builds"][0]["runs"][0]["placement"][0]["cpus"] = ["0"]
    newer = copy.deepcopy(record)
    newer["format"] = record["format"] + 1
    # A format 1 record holds no key that format 2 added.
    older_with_newer_key = copy.deepcopy(record)
    older_with_newer_key["format"] = 1
    return {"a key missing": missing, "an unknown key": extra, "a text for a count": wrong_type,
            "a text for a speed": wrong_kernel, "a text for a CPU": wrong_cpu,
            "a newer format": newer, "format 1 with newer keys": older_with_newer_key}


def main():
    with open(SCHEMA, encoding="utf-8") as file:
        schema = json.load(file)
    validator_class = jsonschema.validators.validator_for(schema)
    validator_class.check_schema(schema)
    validator = validator_class(schema)
    problems = []

    with tempfile.TemporaryDirectory(prefix="tb_schema_") as folder:
        written, failures = run_benchmarks(folder)
    problems += failures
    # Every benchmark wrote its record (the repetitions one each), with and without a topology.
    expected = {name for name, _, _ in BENCHMARKS if name != "repetitions"}
    found = {key.split("/")[0] for key in written}
    problems += [f"{name}: no record" for name in sorted(expected - found)]
    if "repetitions/run-2.json" not in written:
        problems.append("repetitions: no record of the second repetition")
    topologies = {key: record["system"]["topology"] is None for key, record in written.items()}
    if not any(topologies.values()) or all(topologies.values()):
        problems.append("the records must be made both with and without a topology")

    records = dict(written)
    records.update(stored_records())
    formats = sorted({record.get("format") for record in records.values()})
    if formats != list(range(1, schema["properties"]["format"]["maximum"] + 1)):
        problems.append(f"the records checked are of the formats {formats}, not all of them")
    for key, record in records.items():
        for error in validator.iter_errors(record):
            problems.append(f"{key}: {error.json_path}: {error.message}")

    broken = broken_copies(written["manual/run.json"]) if "manual/run.json" in written else {}
    for fault, record in broken.items():
        if validator.is_valid(record):
            problems.append(f"a record with {fault} passes the schema")

    if problems:
        print("\n".join(problems))
        return 1
    print(f"{len(records)} records of formats {formats} match the schema; "
          f"{len(broken)} broken ones do not")
    return 0


if __name__ == "__main__":
    sys.exit(main())
