#!/bin/sh
# fenwa-protect.cmd under Wine's cmd: the arguments it refuses, with their
# messages and exit codes, and the icacls commands it runs for good ones.
# Wine's icacls changes nothing and only reports how it was called (a
# "fixme" line under WINEDEBUG=fixme+icacls): that report is what is
# checked here.  Whether Windows then grants what the script asks is for a
# Windows machine to show.
# Usage: fenwa_protect_test.sh SCRIPT   (WINEPREFIX as scripts/test-windows sets it)
set -u
script=$1
command -v wine >/dev/null 2>&1 || { echo "SKIP: no wine"; exit 77; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/fenwa-protect-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM
failures=0
fail() { printf 'FAIL: %s\n' "$*" >&2; failures=$((failures + 1)); }
windows_path() { printf 'Z:%s' "$1" | tr '/' '\\'; }

# As the package ships it: CR LF line ends.
sed 's/\r$//; s/$/\r/' "$script" >"$scratch/fenwa-protect.cmd"
mkdir -p "$scratch/FENWA/sub" "$scratch/FENWA/sub with blank"
folder=$(windows_path "$scratch/FENWA")

# Runs the script with the given arguments: $status, $out (stdout and
# stderr, Wine's own lines left out) and $calls (icacls as called).
run() {
	(cd "$scratch" && WINEDEBUG=fixme+icacls wine cmd /c fenwa-protect.cmd "$@" \
		>"$scratch/stdout" 2>"$scratch/stderr" </dev/null)
	status=$?
	out=$(cat "$scratch/stdout" "$scratch/stderr" | tr -d '\r' |
		grep -v '^[0-9a-f]\{4\}:\|wine32\|multiarch\|dpkg --add-architecture\|apt-get install')
	# Wine writes each backslash of the arguments twice.
	calls=$(tr -d '\r' <"$scratch/stderr" | sed -n 's/^[0-9a-f]*:fixme:icacls:main stub: //p' |
		sed 's/\\\\/\\/g')
}

expect() {  # what, expected status, expected output, expected calls
	[ "$status" = "$2" ] || fail "$1: exit status $status, not $2 ($out)"
	[ "$out" = "$3" ] || fail "$1: output
[$out]
not
[$3]"
	[ "$calls" = "$4" ] || fail "$1: icacls called as
[$calls]
not
[$4]"
}

usage="Usage: fenwa-protect.cmd FOLDER ACCOUNT
Gives FOLDER (FENWA's folder, e.g. C:\\FIDO\\FENWA) to the Administrators and
lets only them and ACCOUNT (the account the mailer runs as) in.
Run it as an Administrator."

run
expect "no arguments" 2 "$usage" ""
run "$folder"
expect "no account" 2 "$usage" ""
run "$folder" "FIDO\\binkd" extra
expect "three arguments" 2 "$usage" ""
run "/?"
expect "/?" 0 "$usage" ""
run "$folder\\missing" "FIDO\\binkd"
expect "a missing folder" 2 "fenwa-protect: \"$folder\\missing\" is not a folder" ""
touch "$scratch/FENWA/file"
run "$folder\\file" "FIDO\\binkd"
expect "a file" 2 "fenwa-protect: \"$folder\\file\" is not a folder" ""
run 'Z:\' "FIDO\\binkd"
expect "a drive's root" 2 'fenwa-protect: "Z:\" is a drive'"'"'s root; name FENWA'"'"'s own folder' ""
for group in Everyone everyone Users "Authenticated Users" Guests INTERACTIVE '*S-1-1-0' \
	'*S-1-5-11' '*s-1-5-11' '*S-1-5-32-545' '*S-1-5-4'; do
	run "$folder" "$group"
	expect "the group $group" 2 \
		"fenwa-protect: \"$group\" takes in every user; name the mailer's own account" ""
done

# Good arguments: the owner first, then the grants, and only then the
# inheritance cut, so that a misspelt account stops before it.
icacls='"C:\windows\System32\icacls.exe"'
for account in "FIDO\\binkd" "NT SERVICE\\binkd" SYSTEM; do
	for given in "$folder" "$folder\\"; do
		run "$given" "$account"
		expect "$given for $account" 0 \
			"fenwa-protect: $folder: owner the Administrators, access the Administrators and $account only" \
			"$icacls \"$folder\" \"/setowner\" \"*S-1-5-32-544\" \"/T\" \"/C\" \"/Q\"
$icacls \"$folder\" \"/reset\" \"/Q\"
$icacls \"$folder\" \"/grant:r\" \"*S-1-5-32-544:(OI)(CI)F\" \"$account:(OI)(CI)M\" \"/Q\"
$icacls \"$folder\" \"/inheritance:r\" \"/Q\"
$icacls \"$folder\\*\" \"/reset\" \"/T\" \"/C\" \"/Q\"
$icacls \"$folder\""
	done
done

[ $failures -eq 0 ] || exit 1
echo "fenwa_protect_test: all passed"
