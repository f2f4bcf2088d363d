# What the shell tests of the manual pages share; sourced by them.

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# check_renders FILE WHAT: groff renders FILE without a warning.  Without
# groff the page would go unchecked, which fails too: scripts/install-deps
# installs it.
check_renders() {
  if command -v groff >/dev/null 2>&1; then
    warnings=$(groff -man -Tutf8 -ww -z "$1" 2>&1)
    [ -z "$warnings" ] || fail "$2: groff says: $warnings"
  else
    fail "groff is missing: $2 is not checked (scripts/install-deps installs it)"
  fi
}
