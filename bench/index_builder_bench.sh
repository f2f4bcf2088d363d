#!/usr/bin/env bash
# Speed and memory of the index builder on large file areas.
#
# Generates DIRS directories of FILES files each (default 100 x 10,000) in a
# scratch directory, each with a FILES.BBS describing its files (one or
# three lines each) and a DIR.BBS, the files' times spread over the last
# year, then runs, side by side and RUNS times each (default 5):
#
#   kltidx2 lists  the index builder with its file lists (the default)
#   kltidx2        the index builder without lists (FileLists no: the index alone)
#   find           find DIR1 ... DIRn -maxdepth 1 -type f -printf '%f;%s\n' >/dev/null
#
# and prints the medians and two ratios: kltidx2 without lists against find
# (target: at most 1.5) and kltidx2 with lists against kltidx2 without
# (target: at most 1.5).  Memory: peak resident size of kltidx2 with lists
# over all directories against a tenth of them, once with the times spread
# and once with every file new, so that the new-files list holds them all
# (target: flat, ratios near 1).
#
# Usage: bench/index_builder_bench.sh [BIN-DIR]   (default build/bin)
set -euo pipefail

bin=$(cd "${1:-build/bin}" && pwd)
dirs=${DIRS:-100}
files=${FILES:-10000}
runs=${RUNS:-5}

work=$(mktemp -d "${TMPDIR:-/tmp}/kltidx2-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/base" "$work/plain-base" "$work/small-base" "$work/new-base" "$work/new-small-base"
printf 'FileLists no\n' > "$work/plain-base/FENWA.SET"

echo "Generating $dirs directories of $files files in $work ..."
python3 - "$work/areas" "$dirs" "$files" <<'EOF'
import os, sys, time
root, dirs, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
now = time.time()
for d in range(1, dirs + 1):
    path = os.path.join(root, "area%03d" % d)
    os.makedirs(path)
    with open(os.path.join(path, "DIR.BBS"), "wb") as heading:
        heading.write(b"Area %d: files of every kind\r\n" % d)
    with open(os.path.join(path, "FILES.BBS"), "wb") as bbs:
        for f in range(files):
            name = "FILE%06d.ZIP" % f
            full = os.path.join(path, name)
            fd = os.open(full, os.O_CREAT | os.O_WRONLY, 0o644)
            os.ftruncate(fd, (d * 7919 + f * 104729) % 3000000)  # sparse: sizes without the writing
            os.close(fd)
            age = ((d * 31 + f * 7) % 365) * 86400 + 3600
            os.utime(full, (now - age, now - age))
            bbs.write(b"%s  Description of file %d in area %d, a line of some length\r\n"
                      % (name.encode(), f, d))
            if f % 3 == 0:
                bbs.write(b"              | with a second line\r\n"
                          b"              | and a third one\r\n")
EOF

area_dirs=()
for ((d = 1; d <= dirs; d++)); do area_dirs+=("$(printf '%s/areas/area%03d' "$work" "$d")"); done
printf '%s\r\n' "${area_dirs[@]}" > "$work/dirs.lst"
printf '%s\r\n' "${area_dirs[@]:0:$(((dirs + 9) / 10))}" > "$work/tenth.lst"
: > "$work/empty.lst"

run_lists() {
  WQ=$work/base "$bin/kltidx2" "$work/dirs.lst" "$work/empty.lst" "$work/empty.lst" >/dev/null
}
run_plain() {
  WQ=$work/plain-base "$bin/kltidx2" "$work/dirs.lst" "$work/empty.lst" "$work/empty.lst" >/dev/null
}
run_find() {
  find "${area_dirs[@]}" -maxdepth 1 -type f -printf '%f;%s\n' >/dev/null
}

source "$(dirname "$0")/bench_util.sh"
fastest() { sort -n | head -n 1; }
as_ratio() { printf '%d.%02d' $(($1 / 100)) $(($1 % 100)); }

# One untimed run of each fills the caches for all alike.
run_lists
run_plain
run_find
for base in base plain-base; do
  lines=$(grep -c '^[^;]*;[0-9]' "$work/$base/NAMES.KLT" || true)
  if [ "$lines" -ne $((dirs * files)) ]; then
    echo "$base/NAMES.KLT holds $lines file lines, expected $((dirs * files))" >&2
    exit 1
  fi
done
if ! cmp -s <(grep '^[^;]*;[0-9]' "$work/base/NAMES.KLT") "$work/plain-base/NAMES.KLT"; then
  echo "the index with lists differs from the index without in its file lines" >&2
  exit 1
fi

l_times=()
p_times=()
f_times=()
for ((i = 1; i <= runs; i++)); do
  l_times+=("$(elapsed_us run_lists)")
  p_times+=("$(elapsed_us run_plain)")
  f_times+=("$(elapsed_us run_find)")
done
l=$(printf '%s\n' "${l_times[@]}" | median)
p=$(printf '%s\n' "${p_times[@]}" | median)
f=$(printf '%s\n' "${f_times[@]}" | median)
plain_ratio=$((p * 100 / f))
lists_ratio=$((l * 100 / p))
# Other load on the machine only ever adds time: the fastest runs show the
# programs' own cost best.
l_min=$(printf '%s\n' "${l_times[@]}" | fastest)
p_min=$(printf '%s\n' "${p_times[@]}" | fastest)
lists_min_ratio=$((l_min * 100 / p_min))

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
# Every file new: a year of new days.
printf 'NewFilesDays 3650\n' > "$work/new-base/FENWA.SET"
printf 'NewFilesDays 3650\n' > "$work/new-small-base/FENWA.SET"
new_big_kb=$(peak_kb "$work/new-base" "$bin/kltidx2" "$work/dirs.lst" "$work/empty.lst" "$work/empty.lst")
new_small_kb=$(peak_kb "$work/new-small-base" "$bin/kltidx2" "$work/tenth.lst" "$work/empty.lst" "$work/empty.lst")
new_listed=$(tail -n 1 "$work/new-base/NEWFILES.TXT" | tr -d '\r')

echo
echo "Directories: $dirs x $files files, each with a FILES.BBS, $runs runs each, medians:"
echo "  kltidx2 with lists:    $(as_seconds "$l") s   (runs: ${l_times[*]} us)"
echo "  kltidx2 without lists: $(as_seconds "$p") s   (runs: ${p_times[*]} us)"
echo "  find:                  $(as_seconds "$f") s   (runs: ${f_times[*]} us)"
echo "  ratio kltidx2 without lists/find: $(as_ratio $plain_ratio) (target: at most 1.50)"
echo "  ratio kltidx2 with lists/without: $(as_ratio $lists_ratio) (target: at most 1.50)," \
  "of the fastest runs: $(as_ratio $lists_min_ratio)"
echo "  peak memory of kltidx2 with lists: $big_kb kB over $dirs directories," \
  "$small_kb kB over $(((dirs + 9) / 10))"
echo "  the same with every file new ($new_listed): $new_big_kb kB over $dirs directories," \
  "$new_small_kb kB over $(((dirs + 9) / 10))"
[ "$plain_ratio" -le 150 ] && [ "$lists_ratio" -le 150 ]
