#!/usr/bin/env bash
# Speed and memory of the index builder on large file areas.
#
# Generates DIRS directories of FILES files each (default 100 x 10,000) in a
# scratch directory, then runs, side by side and RUNS times each (default 5):
#
#   kltidx2   the index builder over all directories
#   find      find DIR1 ... DIRn -maxdepth 1 -type f -printf '%f;%s\n' >/dev/null
#
# and prints the median of each and their ratio (target: kltidx2 at most 1.5
# times find).  Memory: peak resident size of kltidx2 over all directories
# against a tenth of them (target: flat, a ratio near 1).
#
# Usage: bench/index_builder_bench.sh [BIN-DIR]   (default build/bin)
set -euo pipefail

bin=$(cd "${1:-build/bin}" && pwd)
dirs=${DIRS:-100}
files=${FILES:-10000}
runs=${RUNS:-5}

work=$(mktemp -d "${TMPDIR:-/tmp}/kltidx2-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/base" "$work/small-base"

echo "Generating $dirs directories of $files files in $work ..."
python3 - "$work/areas" "$dirs" "$files" <<'EOF'
import os, sys
root, dirs, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for d in range(1, dirs + 1):
    path = os.path.join(root, "area%03d" % d)
    os.makedirs(path)
    for f in range(files):
        fd = os.open(os.path.join(path, "FILE%06d.ZIP" % f), os.O_CREAT | os.O_WRONLY, 0o644)
        os.ftruncate(fd, (d * 7919 + f * 104729) % 3000000)  # sparse: sizes without the writing
        os.close(fd)
EOF

area_dirs=()
for ((d = 1; d <= dirs; d++)); do area_dirs+=("$(printf '%s/areas/area%03d' "$work" "$d")"); done
printf '%s\r\n' "${area_dirs[@]}" > "$work/dirs.lst"
printf '%s\r\n' "${area_dirs[@]:0:$(((dirs + 9) / 10))}" > "$work/tenth.lst"
: > "$work/empty.lst"

run_kltidx2() {
  WQ=$work/base "$bin/kltidx2" "$work/dirs.lst" "$work/empty.lst" "$work/empty.lst" >/dev/null
}
run_find() {
  find "${area_dirs[@]}" -maxdepth 1 -type f -printf '%f;%s\n' >/dev/null
}

# Microseconds that "$@" takes.
elapsed_us() {
  local start=${EPOCHREALTIME/./}
  "$@"
  echo $((${EPOCHREALTIME/./} - start))
}

median() { sort -n | head -n $(((runs + 1) / 2)) | tail -n 1; }
as_seconds() { printf '%d.%03d' $(($1 / 1000000)) $((($1 % 1000000) / 1000)); }

# One untimed run of each fills the caches for both alike.
run_kltidx2
run_find
lines=$(wc -l < "$work/base/NAMES.KLT")
if [ "$lines" -ne $((dirs * files)) ]; then
  echo "NAMES.KLT holds $lines lines, expected $((dirs * files))" >&2
  exit 1
fi

k_times=()
f_times=()
for ((i = 1; i <= runs; i++)); do
  k_times+=("$(elapsed_us run_kltidx2)")
  f_times+=("$(elapsed_us run_find)")
done
k=$(printf '%s\n' "${k_times[@]}" | median)
f=$(printf '%s\n' "${f_times[@]}" | median)
ratio=$((k * 100 / f))

# Peak resident size in kB: the high-water mark of the program's own memory,
# read from /proc while it runs (a parent's rusage would count the memory
# the parent had before exec).
peak_kb() {
  python3 - "$@" <<'EOF'
import os, subprocess, sys, time
env = dict(os.environ, WQ=sys.argv[1])
child = subprocess.Popen(sys.argv[2:], env=env, stdout=subprocess.DEVNULL)
peak = 0
while child.poll() is None:
    try:
        with open("/proc/%d/status" % child.pid) as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    peak = max(peak, int(line.split()[1]))
    except OSError:
        pass
    time.sleep(0.001)
print(peak)
EOF
}
big_kb=$(peak_kb "$work/base" "$bin/kltidx2" "$work/dirs.lst" "$work/empty.lst" "$work/empty.lst")
small_kb=$(peak_kb "$work/small-base" "$bin/kltidx2" "$work/tenth.lst" "$work/empty.lst" "$work/empty.lst")

echo
echo "Directories: $dirs x $files files, $runs runs each, medians:"
echo "  kltidx2: $(as_seconds "$k") s   (runs: ${k_times[*]} us)"
echo "  find:    $(as_seconds "$f") s   (runs: ${f_times[*]} us)"
printf '  ratio kltidx2/find: %d.%02d (target: at most 1.50)\n' $((ratio / 100)) $((ratio % 100))
printf '  peak memory of kltidx2: %d kB over %d directories, %d kB over %d\n' \
  "$big_kb" "$dirs" "$small_kb" $(((dirs + 9) / 10))
[ "$ratio" -le 150 ]
