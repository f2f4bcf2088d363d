#!/bin/sh
# Installs the build tree into a scratch prefix and checks that it is
# complete: every program in bin, every manual page in share/man/man1, and
# an installed fenwasrif and fenwatry that find the installed fenwaos2
# beside themselves; the README, the license and every example under
# share/doc/fenwa as they are in the sources.
# Usage: install_tree_test.sh CMAKE BUILD-DIR "PROGRAMS" "MAN-PAGES" SOURCE-DIR "EXAMPLES"
set -u
cmake=$1 build=$2 programs=$3 pages=$4 source=$5 examples=$6
prefix=$(mktemp -d "${TMPDIR:-/tmp}/fenwa-install.XXXXXX") || exit 1
trap 'rm -rf "$prefix"' EXIT INT TERM
. "$(dirname "$0")/page_checks.sh"

"$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 ||
  { cat "$prefix.log" >&2; rm -f "$prefix.log"; echo "FAIL: cmake --install" >&2; exit 1; }
rm -f "$prefix.log"

for program in $programs; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is missing or not executable"
done
for page in $pages; do
  file="$prefix/share/man/man1/$page"
  [ -s "$file" ] || { fail "share/man/man1/$page is missing"; continue; }
  name=$(basename "$page" .1)
  head -n 1 "$file" | grep -qi "^\.TH $name 1" || fail "$page does not begin with its .TH line"
  for section in NAME SYNOPSIS DESCRIPTION ENVIRONMENT FILES "EXIT STATUS"; do
    grep -q "^\.SH $section\$" "$file" || fail "$page has no $section section"
  done
  grep -q 'WQ' "$file" || fail "$page does not mention WQ"
  check_renders "$file" "$page"
done
# The pages of the files a sysop writes.
for page in fenwa-reply.5; do
  file="$prefix/share/man/man5/$page"
  [ -s "$file" ] || { fail "share/man/man5/$page is missing"; continue; }
  check_renders "$file" "$page"
done
# Every program has its page.
for program in $programs; do
  [ -s "$prefix/share/man/man1/$program.1" ] || fail "no manual page for $program"
done

# The documents a sysop follows, byte for byte.
for doc in README.md LICENSE; do
  cmp -s "$source/$doc" "$prefix/share/doc/fenwa/$doc" || fail "share/doc/fenwa/$doc is missing or differs"
done
for example in $examples; do
  cmp -s "$source/man/$example" "$prefix/share/doc/fenwa/$example" ||
    fail "share/doc/fenwa/$example is missing or differs"
done

# The installed bridge runs the installed processor.
case " $programs " in
*" fenwasrif "*)
  wq="$prefix/wq"
  mkdir -p "$wq" "$prefix/pub"
  printf 'HELLO.TXT;1;6 ;\r\n' >"$wq/NAMES.KLT"
  printf '%s/pub/\r\n' "$prefix" >"$wq/DIRS.KLT"
  printf 'hello\n' >"$prefix/pub/HELLO.TXT"
  printf 'HELLO.TXT\n' >"$prefix/request.req"
  printf 'Sysop Cal Ler\nAKA 2:240/1@fidonet\nBaud 115200\nRequestList %s\nResponseList %s\nRemoteStatus UNPROTECTED\n' \
    "$prefix/request.req" "$prefix/response.rsp" >"$prefix/session.srf"
  if WQ="$wq" "$prefix/bin/fenwasrif" "$prefix/session.srf" >"$prefix/out.txt" 2>&1; then
    grep -q "^+$prefix/pub/HELLO.TXT" "$prefix/response.rsp" ||
      fail "the installed fenwasrif listed no file: $(cat "$prefix/response.rsp")"
  else
    fail "the installed fenwasrif failed: $(cat "$prefix/out.txt")"
  fi
  ;;
esac

# The installed fenwatry runs the installed processor, with relative paths.
case " $programs " in
*" fenwatry "*)
  mkdir -p "$prefix/wq" "$prefix/pub" "$prefix/try"
  chmod go-w "$prefix/try"  # fenwatry refuses a directory others may write in
  printf 'HELLO.TXT;1;6 ;\r\n' >"$prefix/wq/NAMES.KLT"
  printf '%s/pub/\r\n' "$prefix" >"$prefix/wq/DIRS.KLT"
  if (cd "$prefix" && WQ=wq bin/fenwatry try HELLO.TXT >"$prefix/try.txt" 2>&1); then
    grep -q "^+$prefix/pub/HELLO.TXT\$" "$prefix/try.txt" ||
      fail "the installed fenwatry showed no file: $(cat "$prefix/try.txt")"
  else
    fail "the installed fenwatry failed: $(cat "$prefix/try.txt")"
  fi
  ;;
esac

[ "$failures" -eq 0 ] || exit 1
echo "install tree complete: $programs; pages: $pages"
