#!/usr/bin/env bash
# Guards the speed that matters: builds a Release build of the benchmarks (in build-release/,
# or $KARVOLA_BENCH_BUILD), runs the figures that matter several times and prints the median of
# each beside the figure committed in bench/expected.json, flagging any more than 30 % worse, and
# checks the ratios the program keeps to. Timings are no tests: this is not part of CI, and on a
# busy machine the figures are noisy (more repetitions help). Every figure is measured on legacy
# vaults and on format-2 vaults, the default for new ones; the ratios between figures of one run
# hold on a shared, noisy machine where the figures themselves wander.
#
# A format-2 key derivation (BM_Format2KeyDerivation) is reported apart: the window derives on a
# worker thread, so the CPU time of its benchmarks (the window thread's) leaves it out, and the
# CPU time of karvola-cli, one thread, has it taken off.
#
#   scripts/bench-check.sh [--repetitions N] [--cpu-time] [--update]
#
# --cpu-time compares the processor time of each run instead of the time on the clock: on a
# machine busy with other work the clock time grows with the wait for a processor, the processor
# time much less (every benchmark here runs on one thread). --update writes the medians measured
# into bench/expected.json. Exit status 1 when a figure is flagged or a ratio is missed.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

repetitions=5
update=false
clock=real_time
while [ $# -gt 0 ]; do
  case "$1" in
    --repetitions)
      repetitions=$2
      shift 2
      ;;
    --update)
      update=true
      shift
      ;;
    --cpu-time)
      clock=cpu_time
      shift
      ;;
    *)
      echo "usage: $0 [--repetitions N] [--cpu-time] [--update]" >&2
      exit 2
      ;;
  esac
done

# A build folder configured before keeps its build type (an optimised RelWithDebInfo build serves).
build=${KARVOLA_BENCH_BUILD:-build-release}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target karvola-bench karvola-app-bench karvola-bench-vault karvola-cli >/dev/null

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

run() {
  local program=$1 filter=$2 out=$3
  "$build/bin/$program" --benchmark_filter="$filter" --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true --benchmark_out="$out" --benchmark_out_format=json >/dev/null
}

echo "Running the benchmarks ($repetitions repetitions each)..." >&2
run karvola-bench \
  '^BM_((Rijndael|OpenSSL)(En|De)crypt|Floor/100000|OpenPipeline/100000|Format2KeyDerivation|Format2Reread/100000)$' \
  "$results/core.json"
run karvola-app-bench \
  '^BM_(Format2)?(OpenVaultToTree/(10000|100000)|(Create|Edit|Delete)Entry/100000|FirstEditAfterOpen/100000/iterations:3|OpenVaultPeakMemory/100000/iterations:1|PrintAllEntriesOfOpenVault/10000)$|^BM_(PrintAllEntriesToPdf/10000|OpenTrayBiggestCategory/100000)$' \
  "$results/app.json"

# karvola-cli ls of 100,000 entries in each format, as a user runs it: the processor time of the
# whole process (user and system), each run's.
echo "Running karvola-cli ls ($repetitions times each format)..." >&2
"$build/bin/karvola-bench-vault" 100000 "$results/legacy.kvf" >/dev/null
password=$("$build/bin/karvola-bench-vault" --format2 100000 "$results/format2.kvf")
python3 - "$build/bin/karvola-cli" "$password" "$repetitions" "$results" >"$results/cli.json" <<'PYTHON'
import json
import resource
import subprocess
import sys
import time

cli, password, repetitions, folder = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
figures = {}
for name in ("legacy", "format2"):
    cpu, real = [], []
    for _ in range(repetitions):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        started = time.monotonic()
        subprocess.run([cli, "ls", f"{folder}/{name}.kvf"], input=password + "\n", text=True, check=True,
                       stdout=subprocess.DEVNULL)
        real.append((time.monotonic() - started) * 1e3)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu.append(((after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)) * 1e3)
    figures[name] = {"cpu_time": sorted(cpu)[len(cpu) // 2], "real_time": sorted(real)[len(real) // 2]}
json.dump(figures, sys.stdout)
PYTHON

python3 - "$results/core.json" "$results/app.json" bench/expected.json "$update" "$clock" "$results/cli.json" <<'PYTHON'
import json
import sys

core_path, app_path, expected_path, update, clock, cli_path = sys.argv[1:7]
with open(cli_path) as handle:
    cli = json.load(handle)
to_ms = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}

medians = {}
for path in (core_path, app_path):
    with open(path) as handle:
        for run in json.load(handle)["benchmarks"]:
            if run.get("aggregate_name") == "median":
                medians[run["run_name"]] = run

def time_ms(name):
    run = medians.get(name)
    return run[clock] * to_ms[run["time_unit"]] if run else None

def counter(name, key):
    run = medians.get(name)
    return run.get(key) if run else None

def difference(a, b):
    return a - b if a is not None and b is not None else None

memory = "BM_OpenVaultPeakMemory/100000/iterations:1"
memory2 = "BM_Format2OpenVaultPeakMemory/100000/iterations:1"
kdf = time_ms("BM_Format2KeyDerivation")
# Every figure: lower is better.
figures = [
    ("BM_RijndaelDecrypt (1 MiB)", "ms", time_ms("BM_RijndaelDecrypt")),
    ("BM_OpenSSLDecrypt (1 MiB)", "ms", time_ms("BM_OpenSSLDecrypt")),
    ("BM_RijndaelEncrypt (1 MiB)", "ms", time_ms("BM_RijndaelEncrypt")),
    ("BM_OpenSSLEncrypt (1 MiB)", "ms", time_ms("BM_OpenSSLEncrypt")),
    ("BM_Floor/100000", "ms", time_ms("BM_Floor/100000")),
    ("BM_OpenPipeline/100000", "ms", time_ms("BM_OpenPipeline/100000")),
    ("BM_OpenVaultToTree/10000", "ms", time_ms("BM_OpenVaultToTree/10000")),
    ("BM_OpenVaultToTree/100000", "ms", time_ms("BM_OpenVaultToTree/100000")),
    ("BM_CreateEntry/100000", "ms", time_ms("BM_CreateEntry/100000")),
    ("BM_EditEntry/100000", "ms", time_ms("BM_EditEntry/100000")),
    ("BM_DeleteEntry/100000", "ms", time_ms("BM_DeleteEntry/100000")),
    ("BM_FirstEditAfterOpen/100000", "ms", time_ms("BM_FirstEditAfterOpen/100000/iterations:3")),
    ("open 100k: first peak - before", "MiB",
     difference(counter(memory, "first_peak_MiB"), counter(memory, "before_MiB"))),
    ("open 100k: second peak - before", "MiB",
     difference(counter(memory, "second_peak_MiB"), counter(memory, "before_MiB"))),
    ("open 100k: held after - before", "MiB",
     difference(counter(memory, "held_after_MiB"), counter(memory, "before_MiB"))),
    ("BM_PrintAllEntriesToPdf/10000", "ms", time_ms("BM_PrintAllEntriesToPdf/10000")),
    ("BM_PrintAllEntriesOfOpenVault/10000", "ms", time_ms("BM_PrintAllEntriesOfOpenVault/10000")),
    ("BM_OpenTrayBiggestCategory/100000", "ms", time_ms("BM_OpenTrayBiggestCategory/100000")),
    ("karvola-cli ls 100k", "ms", cli["legacy"][clock]),
    ("BM_Format2KeyDerivation", "ms", kdf),
    ("BM_Format2Reread/100000", "ms", time_ms("BM_Format2Reread/100000")),
    ("BM_Format2OpenVaultToTree/10000", "ms", time_ms("BM_Format2OpenVaultToTree/10000")),
    ("BM_Format2OpenVaultToTree/100000", "ms", time_ms("BM_Format2OpenVaultToTree/100000")),
    ("BM_Format2CreateEntry/100000", "ms", time_ms("BM_Format2CreateEntry/100000")),
    ("BM_Format2EditEntry/100000", "ms", time_ms("BM_Format2EditEntry/100000")),
    ("BM_Format2DeleteEntry/100000", "ms", time_ms("BM_Format2DeleteEntry/100000")),
    ("BM_Format2FirstEditAfterOpen/100000", "ms", time_ms("BM_Format2FirstEditAfterOpen/100000/iterations:3")),
    ("format 2 open 100k: first peak - before", "MiB",
     difference(counter(memory2, "first_peak_MiB"), counter(memory2, "before_MiB"))),
    ("format 2 open 100k: held after - before", "MiB",
     difference(counter(memory2, "held_after_MiB"), counter(memory2, "before_MiB"))),
    ("BM_Format2PrintAllEntriesOfOpenVault/10000", "ms", time_ms("BM_Format2PrintAllEntriesOfOpenVault/10000")),
    ("karvola-cli ls 100k, format 2", "ms", cli["format2"][clock]),
]

try:
    with open(expected_path) as handle:
        expected = json.load(handle).get("figures", {})
except FileNotFoundError:
    expected = {}

problems = 0
print(f"medians of {clock}")
print(f"{'figure':44} {'unit':>4} {'expected':>10} {'now':>10} {'now/exp':>8}")
for name, unit, value in figures:
    committed = expected.get(name)
    now = f"{value:10.2f}" if value is not None else f"{'-':>10}"
    was = f"{committed:10.2f}" if committed is not None else f"{'-':>10}"
    ratio = value / committed if value is not None and committed else None
    flag = ""
    if value is None:
        flag = "  NOT MEASURED"
        problems += 1
    elif ratio is not None and ratio > 1.3:
        flag = "  WORSE BY MORE THAN 30 %"
        problems += 1
    shown = f"{ratio:8.2f}" if ratio is not None else f"{'-':>8}"
    print(f"{name:44} {unit:>4} {was} {now} {shown}{flag}")

def ratio_of(a, b):
    return a / b if a is not None and b else None

window100k = time_ms("BM_OpenVaultToTree/100000")
edits = [time_ms(f"BM_{kind}Entry/100000") for kind in ("Create", "Edit", "Delete")]
vault_mib = counter(memory, "vault_file_MiB")
held = difference(counter(memory, "held_after_MiB"), counter(memory, "before_MiB"))
window2 = time_ms("BM_Format2OpenVaultToTree/100000")
edits2 = [time_ms(f"BM_Format2{kind}Entry/100000") for kind in ("Create", "Edit", "Delete")]
held2 = difference(counter(memory2, "held_after_MiB"), counter(memory2, "before_MiB"))
# karvola-cli derives on its one thread: its processor time holds the derivation, taken off
# here; the clock time of the window's derivation is on its worker thread.
cli2 = cli["format2"][clock]
cli2_after_key = cli2 - kdf if cli2 is not None and kdf is not None else None
targets = [
    ("window open 100k / BM_OpenPipeline/100000", ratio_of(window100k, time_ms("BM_OpenPipeline/100000")), 2.0),
    ("window open 10k (ms)", time_ms("BM_OpenVaultToTree/10000"), 25.0),
    ("slowest of create/edit/delete 100k / window open 100k",
     ratio_of(max(edits) if None not in edits else None, window100k), 1.5),
    ("held after opening 100k / vault file size", ratio_of(held, vault_mib), 1.5),
    ("BM_OpenPipeline/100000 / BM_Floor/100000",
     ratio_of(time_ms("BM_OpenPipeline/100000"), time_ms("BM_Floor/100000")), 3.0),
    ("tray biggest category at 100k (ms)", time_ms("BM_OpenTrayBiggestCategory/100000"), 50.0),
    ("format 2: reread 100k / legacy BM_OpenPipeline/100000",
     ratio_of(time_ms("BM_Format2Reread/100000"), time_ms("BM_OpenPipeline/100000")), 1.3),
    ("format 2: window open 100k less key / legacy window open", ratio_of(window2, window100k), 1.3),
    ("format 2: slowest of create/edit/delete 100k / its open",
     ratio_of(max(edits2) if None not in edits2 else None, window2), 1.5),
    ("format 2: held after opening 100k / vault file size", ratio_of(held2, counter(memory2, "vault_file_MiB")), 1.5),
    ("format 2: karvola-cli ls 100k less key / window open", ratio_of(cli2_after_key, window2), 1.5),
    ("legacy: karvola-cli ls 100k / window open", ratio_of(cli["legacy"][clock], window100k), 1.5),
]
print()
print(f"{'target (ratios within this one run)':56} {'now':>8} {'limit':>6}")
for name, value, limit in targets:
    verdict = "ok" if value is not None and value <= limit else "MISSED"
    if verdict != "ok":
        problems += 1
    shown = f"{value:8.2f}" if value is not None else f"{'-':>8}"
    print(f"{name:56} {shown} {limit:6.1f}  {verdict}")
cipher = ratio_of(time_ms("BM_RijndaelDecrypt"), time_ms("BM_OpenSSLDecrypt"))
if cipher is not None:
    print(f"{'(for reading) Rijndael decrypt / OpenSSL decrypt':56} {cipher:8.2f}")

if update == "true":
    with open(expected_path, "w") as handle:
        json.dump({"note": f"medians of {clock} from scripts/bench-check.sh --update, Release build; lower is better",
                   "figures": {name: round(value, 3) for name, _, value in figures if value is not None}},
                  handle, indent=2)
        handle.write("\n")
    print(f"\nwrote {expected_path}")
sys.exit(1 if problems else 0)
PYTHON
