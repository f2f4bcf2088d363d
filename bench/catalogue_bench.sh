#!/usr/bin/env bash
# The cost of the catalogue (Catalogue yes) on a large archive.
#
# Generates DIRS directories of FILES small files each (default 200 x 1,000,
# each file SIZE bytes, default 2,000), each directory with a FILES.BBS,
# then runs kltidx2 three ways, RUNS times each (default 3):
#
#   lists      the build with its file lists, no catalogue (the baseline)
#   first      the build with the catalogue and no previous one: every file
#              read and summed (the previous catalogue removed before each run)
#   again      the build with the catalogue beside the previous one: every
#              sum kept, no file read
#
# and prints the medians and the ratios of first and again against lists.
# The files are written, not sparse, and read from the page cache after an
# untimed run: the ratio shows the program's own cost of summing, not the
# disk's.
#
# Usage: bench/catalogue_bench.sh [BIN-DIR]   (default build/bin)
set -euo pipefail

bin=$(cd "${1:-build/bin}" && pwd)
dirs=${DIRS:-200}
files=${FILES:-1000}
size=${SIZE:-2000}
runs=${RUNS:-3}

work=$(mktemp -d "${TMPDIR:-/tmp}/catalogue-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists-base" "$work/first-base" "$work/again-base"
printf 'Catalogue yes\n' > "$work/first-base/FENWA.SET"
printf 'Catalogue yes\n' > "$work/again-base/FENWA.SET"

echo "Generating $dirs directories of $files files of $size bytes in $work ..."
python3 - "$work/areas" "$dirs" "$files" "$size" <<'PY'
import os, sys
root, dirs, files, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
for d in range(1, dirs + 1):
    path = os.path.join(root, "area%03d" % d)
    os.makedirs(path)
    with open(os.path.join(path, "FILES.BBS"), "wb") as bbs:
        for f in range(files):
            name = "FILE%06d.ZIP" % f
            body = (b"%d/%d " % (d, f)) * (size // 8 + 1)
            with open(os.path.join(path, name), "wb") as out:
                out.write(body[:size])
            bbs.write(b"%s  Description of file %d in area %d\r\n" % (name.encode(), f, d))
PY

area_dirs=()
for ((d = 1; d <= dirs; d++)); do area_dirs+=("$(printf '%s/areas/area%03d' "$work" "$d")"); done
printf '%s\r\n' "${area_dirs[@]}" > "$work/dirs.lst"
: > "$work/empty.lst"

build_in() {
  WQ=$work/$1 "$bin/kltidx2" "$work/dirs.lst" "$work/empty.lst" "$work/empty.lst" >"$work/$1.out"
}
run_lists() { build_in lists-base; }
run_first() { rm -f "$work/first-base/CATALOG.TSV"; build_in first-base; }
run_again() { build_in again-base; }

source "$(dirname "$0")/bench_util.sh"
as_ratio() { printf '%d.%02d' $(($1 / 100)) $(($1 % 100)); }

# Untimed: fills the page cache, and gives "again" its previous catalogue.
run_lists
run_first
run_again
run_again
total=$((dirs * files))
if ! grep -q "^Catalogued $total files in .*: $total summed, 0 sums kept\.$" "$work/first-base.out" ||
   ! grep -q "^Catalogued $total files in .*: 0 summed, $total sums kept\.$" "$work/again-base.out"; then
  echo "the catalogue builds did not sum and keep as expected:" >&2
  grep '^Catalogued' "$work/first-base.out" "$work/again-base.out" >&2
  exit 1
fi

l_times=()
f_times=()
a_times=()
for ((i = 1; i <= runs; i++)); do
  l_times+=("$(elapsed_us run_lists)")
  f_times+=("$(elapsed_us run_first)")
  a_times+=("$(elapsed_us run_again)")
done
l=$(printf '%s\n' "${l_times[@]}" | median)
f=$(printf '%s\n' "${f_times[@]}" | median)
a=$(printf '%s\n' "${a_times[@]}" | median)
echo "$total files of $size bytes, median of $runs runs:"
echo "  lists, no catalogue       $(as_seconds "$l") s"
echo "  catalogue, summing all    $(as_seconds "$f") s   $(as_ratio $((f * 100 / l)))x lists"
echo "  catalogue, sums kept      $(as_seconds "$a") s   $(as_ratio $((a * 100 / l)))x lists"
echo "  CATALOG.TSV $(wc -c < "$work/again-base/CATALOG.TSV") bytes, CATALOG.HTM $(wc -c < "$work/again-base/CATALOG.HTM") bytes"
