#!/usr/bin/env bash
# What `kltidx2 --if-changed` costs when nothing changed, against a full
# build of the same areas.
#
# Generates DIRS directories of FILES files each (default 200 x 1,000), each
# with a FILES.BBS and a DIR.BBS, sets every time an hour back (what was
# read in the second of the reading is always read again), builds the index
# with its lists once, then runs, RUNS times each (default 5):
#
#   full        kltidx2 DIRS.LST ALIASES SECURE.LST        a complete build
#   if-changed  kltidx2 --if-changed DIRS.LST ALIASES ...   nothing to do
#   one-added   the same after one new file in the first area, as a
#               tosser's hook runs it when a file arrives
#
# and prints the medians and their ratios (target for nothing to do: at
# most 0.05; one added is shown, not judged: today it builds whole).  It also
# checks that the runs without a change left every file of the base
# directory as it was, and that one added file makes --if-changed build.
#
# Usage: bench/index_if_changed_bench.sh [BIN-DIR]   (default build/bin)
set -euo pipefail

bin=$(cd "${1:-build/bin}" && pwd)
dirs=${DIRS:-200}
files=${FILES:-1000}
runs=${RUNS:-5}

work=$(mktemp -d "${TMPDIR:-/tmp}/kltidx2-if-changed-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/base"

echo "Generating $dirs directories of $files files in $work ..."
python3 - "$work/areas" "$dirs" "$files" <<'PY'
import os, sys, time
root, dirs, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
past = time.time() - 3600
for d in range(1, dirs + 1):
    path = os.path.join(root, "area%03d" % d)
    os.makedirs(path)
    with open(os.path.join(path, "DIR.BBS"), "wb") as heading:
        heading.write(b"Area %d\r\n" % d)
    with open(os.path.join(path, "FILES.BBS"), "wb") as bbs:
        for f in range(files):
            name = "FILE%05d.ZIP" % f
            full = os.path.join(path, name)
            fd = os.open(full, os.O_CREAT | os.O_WRONLY, 0o644)
            os.ftruncate(fd, (d * 7919 + f * 104729) % 3000000)
            os.close(fd)
            os.utime(full, (past, past))
            bbs.write(b"%s  Description of file %d in area %d\r\n" % (name.encode(), f, d))
    for name in ("DIR.BBS", "FILES.BBS", ""):
        os.utime(os.path.join(path, name), (past, past))
PY

area_dirs=()
for ((d = 1; d <= dirs; d++)); do area_dirs+=("$(printf '%s/areas/area%03d' "$work" "$d")"); done
printf '%s\r\n' "${area_dirs[@]}" > "$work/dirs.lst"
: > "$work/empty.lst"
lists=("$work/dirs.lst" "$work/empty.lst" "$work/empty.lst")

run_full() { WQ=$work/base "$bin/kltidx2" "${lists[@]}" >/dev/null; }
run_if_changed() { WQ=$work/base "$bin/kltidx2" --if-changed --quiet "${lists[@]}" >/dev/null; }

source "$(dirname "$0")/bench_util.sh"
as_ratio() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }
snapshot() { (cd "$work/base" && for f in *; do printf '%s ' "$f"; cksum < "$f"; done); }

run_full
full_times=()
for ((i = 1; i <= runs; i++)); do full_times+=("$(elapsed_us run_full)"); done
before=$(snapshot)
check_times=()
for ((i = 1; i <= runs; i++)); do check_times+=("$(elapsed_us run_if_changed)"); done
if [ "$before" != "$(snapshot)" ]; then
  echo "kltidx2 --if-changed changed a file of the base directory without a change" >&2
  exit 1
fi
: > "${area_dirs[0]}/NEW.ZIP"
run_if_changed
if ! grep -q '^NEW.ZIP;1;' "$work/base/NAMES.KLT"; then
  echo "kltidx2 --if-changed did not build after a file was added" >&2
  exit 1
fi

added_times=()
for ((i = 1; i <= runs; i++)); do
  : > "${area_dirs[0]}/NEW$i.ZIP"
  added_times+=("$(elapsed_us run_if_changed)")
done

full=$(printf '%s\n' "${full_times[@]}" | median)
added=$(printf '%s\n' "${added_times[@]}" | median)
check=$(printf '%s\n' "${check_times[@]}" | median)
ratio=$((check * 1000 / full))
echo
echo "Directories: $dirs x $files files, each with a FILES.BBS and a DIR.BBS, $runs runs each, medians:"
echo "  full build with lists:  $(as_seconds "$full") s   (runs: ${full_times[*]} us)"
echo "  --if-changed, nothing:  $(as_seconds "$check") s   (runs: ${check_times[*]} us)"
echo "  --if-changed, one added: $(as_seconds "$added") s   (runs: ${added_times[*]} us)"
echo "  ratio --if-changed/full: $(as_ratio $ratio) (target: at most 0.050)"
echo "  ratio one added/full:    $(as_ratio $((added * 1000 / full)))"
[ "$ratio" -le 50 ]
