#!/bin/sh
# The postinst's own steps on a scratch root ($DPKG_ROOT), with the
# commands that need root or the user ftn (getent, adduser, runuser, chgrp,
# install's owners) and the programs stood in for: what it makes, as whom,
# and that it refuses a base directory that the user ftn replaced by a link
# or a file, leaving the link's target untouched.
# Usage: postinst_test.sh POSTINST
set -u
postinst=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/fenwa-postinst-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The stand-ins write what they were asked to do into $scratch/calls.
stubs=$scratch/stubs
mkdir "$stubs"
real_install=$(command -v install)
cat >"$stubs/getent" <<'STUB'
#!/bin/sh
[ "$1 $2" = "passwd ftn" ]
STUB
cat >"$stubs/adduser" <<'STUB'
#!/bin/sh
echo "adduser $*" >>"$CALLS"
STUB
cat >"$stubs/chgrp" <<'STUB'
#!/bin/sh
echo "chgrp $*" >>"$CALLS"
STUB
# runuser -u ftn -- COMMAND...: recorded, then run as whoever runs the test.
cat >"$stubs/runuser" <<'STUB'
#!/bin/sh
echo "runuser $1 $2 $4" >>"$CALLS"
shift 3
exec "$@"
STUB
cat >"$stubs/install" <<STUB
#!/bin/sh
# Owners are the real install's business; the modes and paths are tested.
args=""
while [ \$# -gt 0 ]; do
	case "\$1" in
	-o|-g) shift 2 ;;
	*) args="\$args \$1"; shift ;;
	esac
done
echo "install\$args" >>"\$CALLS"
exec $real_install \$args
STUB
for program in kltset2 kltidx2; do
	cat >"$stubs/$program" <<STUB
#!/bin/sh
echo "$program in \$(pwd) WQ=\$WQ \$*" >>"\$CALLS"
STUB
done
chmod +x "$stubs"/*

# A scratch root as the package's files leave it before its postinst runs.
new_root() {
	root=$scratch/root
	rm -rf "$root" "$scratch/calls" "$scratch/elsewhere"
	mkdir -p "$root/etc/fenwa" "$root/var/spool" "$root/var/log" "$scratch/elsewhere"
	echo "FileLists yes" >"$root/etc/fenwa/FENWA.SET"
	: >"$scratch/calls"
}

configure() {
	DPKG_ROOT=$root CALLS=$scratch/calls PATH="$stubs:$PATH" \
		sh "$postinst" configure >"$scratch/out" 2>"$scratch/err"
}

expect_equal() {  # what, expected, actual
	[ "$2" = "$3" ] || fail "$1: expected [$2], got [$3]"
}

# A new installation: the base directory made by ftn, FENWA.SET's link made
# by ftn, the editor and the indexer run as ftn in the base directory.
new_root
configure
expect_equal "exit status of a new installation" 0 $?
expect_equal "errors of a new installation" "" "$(cat "$scratch/err")"
base=$root/var/spool/ftn/fenwa
[ -d "$base" ] && [ ! -L "$base" ] || fail "no base directory $base"
expect_equal "FENWA.SET's link" /etc/fenwa/FENWA.SET "$(readlink "$base/FENWA.SET")"
expect_equal "FENWA.SET's mode" 640 "$(stat -c %a "$root/etc/fenwa/FENWA.SET")"
expect_equal "what a new installation did" "install -d -m 755 $root/var/spool/ftn
runuser -u ftn test
runuser -u ftn install
install -d -m 750 $base
install -d -m 750 $root/var/log/binkd
chgrp ftn $root/etc/fenwa/FENWA.SET
runuser -u ftn ln
runuser -u ftn env
kltset2 in $base WQ=$base 
runuser -u ftn env
kltidx2 in $base WQ=$base $root/etc/fenwa/areas.lst $root/etc/fenwa/magic.lst $root/etc/fenwa/secure.lst" \
	"$(cat "$scratch/calls")"

# What ftn may put in place of the base directory: refused, with a message,
# before anything is made through it.
for planted in link dangling-link file; do
	new_root
	mkdir -p "$root/var/spool/ftn"
	case $planted in
	link) ln -s "$scratch/elsewhere" "$base" ;;
	dangling-link) ln -s "$scratch/elsewhere/made" "$base" ;;
	file) echo planted >"$base" ;;
	esac
	configure
	expect_equal "exit status with a $planted as base directory" 1 $?
	kind="is a symbolic link"
	[ $planted = file ] && kind="is not a directory"
	remedy="remove it (or make it a directory), then run \"dpkg --configure fenwa\""
	[ $planted = file ] && remedy="remove it, then run \"dpkg --configure fenwa\""
	expect_equal "message with a $planted as base directory" \
		"fenwa: /var/spool/ftn/fenwa $kind; it must be a directory of the user ftn.
fenwa: $remedy" "$(cat "$scratch/err")"
	expect_equal "what was made through a $planted" "" "$(ls -A "$scratch/elsewhere")"
	case $planted in
	file) expect_equal "the planted file" planted "$(cat "$base")" ;;
	*) [ -L "$base" ] || fail "the planted $planted was changed" ;;
	esac
	if grep -q "^kltset2\|^kltidx2\|^runuser -u ftn ln$" "$scratch/calls"; then
		fail "ran a program with a $planted as base directory: $(cat "$scratch/calls")"
	fi
done

# An upgrade: what is there stays, the sysop's own FENWA.SET link as well.
new_root
mkdir -p "$base" "$root/var/log/binkd"
ln -s /srv/my/FENWA.SET "$base/FENWA.SET"
echo "cnf" >"$base/FENWA.CNF"
configure
expect_equal "exit status of an upgrade" 0 $?
expect_equal "the sysop's link" /srv/my/FENWA.SET "$(readlink "$base/FENWA.SET")"
expect_equal "the sysop's FENWA.CNF" cnf "$(cat "$base/FENWA.CNF")"
grep -q "^kltset2" "$scratch/calls" && fail "the editor ran over an existing FENWA.CNF"

[ $failures -eq 0 ] || exit 1
echo "postinst_test: all passed"
