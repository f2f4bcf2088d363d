#!/bin/sh
# The page of fenwa is the page of fenwaos2 with the listed differences and
# nothing else, it renders cleanly, and the script that makes it refuses a
# difference that no longer fits the page of fenwaos2 (text gone, or text
# that stands twice), instead of making a page that silently lost it.
# Usage: fenwa_page_test.sh CMAKE MAN-SOURCE-DIR MADE-PAGE
set -u
cmake=$1 man=$2 made=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/fenwa-page.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT INT TERM
. "$(dirname "$0")/page_checks.sh"

# Every line the made page adds stands in a "with" part of the differences,
# every line it drops in a "replace" part.
[ -s "$made" ] || { echo "FAIL: $made was not made" >&2; exit 1; }
diff "$man/fenwaos2.1" "$made" >"$scratch/diff"
grep '^> ' "$scratch/diff" | cut -c3- >"$scratch/added"
grep '^< ' "$scratch/diff" | cut -c3- >"$scratch/dropped"
awk '/^@@ with$/ { part = 1; next } /^@@ / { part = 0; next } part' \
  "$man/fenwa.differences" >"$scratch/with"
awk '/^@@ replace$/ { part = 1; next } /^@@ / { part = 0; next } part' \
  "$man/fenwa.differences" >"$scratch/replace"
while IFS= read -r line; do
  grep -qxF -e "$line" "$scratch/with" || fail "the made page adds a line no difference lists: $line"
done <"$scratch/added"
while IFS= read -r line; do
  grep -qxF -e "$line" "$scratch/replace" || fail "the made page drops a line no difference lists: $line"
done <"$scratch/dropped"
head -n 1 "$made" | grep -q '^\.TH FENWA 1 ' || fail "the made page is not headed as fenwa's"
grep -q '"fenwa 0.995DOS"' "$made" || fail "the made page does not give fenwa's version text"

check_renders "$made" "the made page"

# Differences that no longer fit: the script fails, names the change and
# writes no page.
change() {  # OLD NEW
  printf '@@ replace\n%s\n@@ with\n%s\n@@ end\n' "$1" "$2"
}
while IFS='|' read -r what source old message; do
  printf '%b' "$source" >"$scratch/source.1"
  change "$old" "replaced" >"$scratch/differences"
  rm -f "$scratch/out.1"
  if "$cmake" -DSOURCE="$scratch/source.1" -DDIFFERENCES="$scratch/differences" \
      -DOUTPUT="$scratch/out.1" -P "$man/make_fenwa_page.cmake" >"$scratch/log" 2>&1; then
    fail "$what: the script made a page"
  else
    grep -q "$message" "$scratch/log" || fail "$what: no \"$message\" in: $(cat "$scratch/log")"
  fi
  [ ! -e "$scratch/out.1" ] || fail "$what: a page was written"
done <<'CASES'
text gone|.TH FENWAOS2 1\n.B fenwaos2\n|.B fenwaos2 \-\-help|no longer holds
text twice|.B fenwaos2\n.B fenwaos2\n|.B fenwaos2|more than once
CASES

# A fitting difference with ";" and "\" in its text, as roff has them,
# replaces exactly that text.
printf '.TH A 1\n.BR ? ;\n.B x \\-\\-help\n' >"$scratch/source.1"
change '.BR ? ;
.B x \-\-help' '.B y \-\-help' >"$scratch/differences"
"$cmake" -DSOURCE="$scratch/source.1" -DDIFFERENCES="$scratch/differences" \
  -DOUTPUT="$scratch/out.1" -P "$man/make_fenwa_page.cmake" >"$scratch/log" 2>&1 ||
  fail "a fitting difference was refused: $(cat "$scratch/log")"
printf '.TH A 1\n.B y \\-\\-help\n' | cmp -s - "$scratch/out.1" ||
  fail "a fitting difference made: $(cat "$scratch/out.1")"

[ "$failures" -eq 0 ] || exit 1
echo "fenwa.1 is fenwaos2.1 with its listed differences"
