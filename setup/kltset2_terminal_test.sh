#!/bin/sh
# kltset2 at a real terminal, driven through tmux: a menu key needs no Enter
# and shows once, the menu lines up in its columns, and Ctrl-C, SIGTERM and
# SIGHUP leave the terminal in its normal mode and FENWA.CNF as it was.
# Usage: kltset2_terminal_test.sh PATH-TO-KLTSET2
# Exit code 0 when all passed, 1 on a failure, 77 when tmux is missing.
set -u
editor=$1
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed: skipped"; exit 77; }
unset TMUX

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kltset2-tty-XXXXXX")
socket="kltset2-test-$$-${scratch##*-}"   # a private server: safe beside parallel tests
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
socket_path=
cleanup() {
  tmux_ kill-server >/dev/null 2>&1
  [ -n "$socket_path" ] && rm -f "$socket_path"   # kill-server leaves it behind
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "FAIL: $*"
  echo "--- last screen:"
  cat "$scratch/screen" 2>/dev/null
  exit 1
}

# The shell in the pane notes the terminal's settings before and after the
# editor, its pid and its exit status, then stays so the screen can be read.
cat > "$scratch/pane.sh" <<'EOF'
run=$1 editor=$2
trap : INT            # Ctrl-C ends the editor, not this shell
stty -g > "$run/stty.before"
WQ="$run/base" sh -c 'echo $$ > "$1/pid"; exec "$2"' sh "$run" "$editor"
status=$?
stty -g > "$run/stty.after"
echo $status > "$run/status"
exec sleep 600
EOF

# start_editor NAME: a fresh pane running the editor with WQ=$scratch/NAME/base.
start_editor() {
  run="$scratch/$1"
  mkdir -p "$run/base"
  pane=$(tmux_ new-session -d -P -F '#{pane_id}' -x 100 -y 50 \
    "sh '$scratch/pane.sh' '$run' '$editor'") || fail "tmux did not start"
  [ -n "$socket_path" ] || socket_path=$(tmux_ display -p '#{socket_path}')
}

# A line longer than the pane (the echoed command of a job, which holds the
# build folder's path) wraps on the screen; -J joins it into the line it is,
# and keeps trailing blanks, which go here.
capture() {
  tmux_ capture-pane -p -J -t "$pane" | sed 's/[[:space:]]*$//' > "$scratch/screen"
}
last_line() { capture; sed '/^$/d' "$scratch/screen" | tail -n 1; }

# Bounded waits: 20 seconds, polled every tenth of a second.
wait_last_line() {
  i=0
  while [ "$(last_line)" != "$1" ]; do
    i=$((i + 1))
    [ $i -le 200 ] || fail "timed out waiting for the line '$1'"
    sleep 0.1
  done
}
wait_file() {
  i=0
  while [ ! -s "$1" ]; do
    i=$((i + 1))
    [ $i -le 200 ] || fail "timed out waiting for $1"
    sleep 0.1
  done
}

# The latest menu on the screen, from its title line down.
latest_menu() {
  capture
  awk '/^KLTSETUP V0\.995OS2 /{menu=""} {menu=menu $0 "\n"} END{printf "%s", menu}' \
    "$scratch/screen" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
}

value_at_column_46() { latest_menu | grep "^$1)" | cut -c46-; }

terminal_mode() { stty -g < "$(tmux_ display -p -t "$pane" '#{pane_tty}')"; }

# The prompt shows just before the editor switches the terminal for a key.
wait_key_mode() {
  i=0
  while [ "$(terminal_mode)" = "$(cat "$run/stty.before")" ]; do
    i=$((i + 1))
    [ $i -le 200 ] || fail "the terminal never left its normal mode at the menu"
    sleep 0.1
  done
}

same_mode_after_editor() {
  cmp -s "$run/stty.before" "$run/stty.after" ||
    fail "$1: terminal not restored: $(cat "$run/stty.before") -> $(cat "$run/stty.after")"
}

# --- keys, menu and save -------------------------------------------------
start_editor keys
wait_last_line "Enter your choice:"

title=$(latest_menu | head -n 1)
case "$title" in
  "KLTSETUP V0.995OS2 "?*) ;;
  *) fail "title line: '$title'" ;;
esac
{
  echo "$title"
  echo "============================================="
  echo
  echo "1) Name:                                     Eskil Mardenholt"
  echo "2) Zone:                                     2"
  echo "3) Net:                                      241"
  echo "4) Node:                                     5"
  echo "5) Point:                                    0"
  echo
  echo "6) Max. kB to request:                       0"
  echo "7) Minimum bps to allow requests:            300"
  echo "8) Maximum # of files to request:            0"
  echo "9) Maximum minutes for request:              0"
  echo
  echo "A) Max. kB to request (secure):              0"
  echo "B) Maximum # of files to request (secure):   0"
  echo "C) Maximum minutes for request (secure):     0"
  echo
  echo "D) Name of Logfile:                          FENWA.LOG"
  echo
  echo "0) Save changes and exit"
  echo
  echo "Enter your choice:"
} > "$scratch/expected-menu"
latest_menu > "$scratch/shown-menu"
diff "$scratch/expected-menu" "$scratch/shown-menu" > "$scratch/menu-diff" ||
  fail "menu differs: $(cat "$scratch/menu-diff")"

wait_key_mode
case " $(stty -a < "$(tmux_ display -p -t "$pane" '#{pane_tty}')") " in
  *" -icanon "*" -echo "*) ;;
  *) fail "at the menu the terminal is not in key mode" ;;
esac

tmux_ send-keys -t "$pane" -l 6
wait_last_line "Enter the value:"       # no Enter was needed
grep -q '^Enter your choice: 6$' "$scratch/screen" || fail "key 6 not echoed once"
tmux_ send-keys -t "$pane" -l 1234
tmux_ send-keys -t "$pane" Enter
wait_last_line "Enter your choice:"
[ "$(value_at_column_46 6)" = 1234 ] || fail "Maxkb not 1234 in column 46"

tmux_ send-keys -t "$pane" -l b
wait_last_line "Enter the value:"
grep -q '^Enter your choice: B$' "$scratch/screen" || fail "key b not echoed as B"
tmux_ send-keys -t "$pane" -l "7"
tmux_ send-keys -t "$pane" Enter
wait_last_line "Enter your choice:"
[ "$(value_at_column_46 B)" = 7 ] || fail "SecureMaxfiles not 7 in column 46"

# A cursor key arrives as several codes, each taken as a key; its last code
# here is A, which opens the secure kB entry.  An empty entry keeps the value.
tmux_ send-keys -t "$pane" Up
wait_last_line "Enter the value:"
tmux_ send-keys -t "$pane" Enter
wait_last_line "Enter your choice:"
[ "$(latest_menu | head -n 1)" = "$title" ] || fail "title line damaged after a cursor key"
[ "$(value_at_column_46 A)" = 0 ] || fail "SecureMaxkb changed by an empty entry"

tmux_ send-keys -t "$pane" -l 0
wait_file "$run/status"
[ "$(cat "$run/status")" = 0 ] || fail "save ended with $(cat "$run/status")"
same_mode_after_editor "save"
{
  printf '\011\002\000\361\000\005\000\000\000Eskil Mardenholt\000FENWA.LOG\000'
  printf '\322\004\054\001\000\000\000\000\000\000\007\000\000\000\000'
} > "$scratch/expected.cnf"
cmp "$scratch/expected.cnf" "$run/base/FENWA.CNF" || fail "saved FENWA.CNF differs"
saved="$run/base/FENWA.CNF"

# --- ways out that are not a save -----------------------------------------
# interrupted NAME HOW STATUS: the editor waits at the menu, in key mode,
# and is ended by HOW; the terminal and the file must be as before.
interrupted() {
  start_editor "$1"
  cp "$saved" "$run/base/FENWA.CNF"
  wait_last_line "Enter your choice:"
  tmux_ send-keys -t "$pane" -l 6      # a change that must not reach the file
  wait_last_line "Enter the value:"
  tmux_ send-keys -t "$pane" -l 999
  tmux_ send-keys -t "$pane" Enter
  wait_last_line "Enter your choice:"
  wait_key_mode
  case $2 in
    Ctrl-C) tmux_ send-keys -t "$pane" C-c ;;
    *) kill -s "$2" "$(cat "$run/pid")" ;;
  esac
  wait_file "$run/status"
  [ "$(cat "$run/status")" = "$3" ] || fail "$1: exit status $(cat "$run/status"), not $3"
  same_mode_after_editor "$1"
  [ "$(terminal_mode)" = "$(cat "$run/stty.before")" ] || fail "$1: terminal left changed"
  cmp -s "$saved" "$run/base/FENWA.CNF" || fail "$1: FENWA.CNF changed"
  [ ! -e "$run/base/FENWA.CNF.new" ] || fail "$1: temporary file left"
}
interrupted ctrl-c Ctrl-C 130
interrupted sigterm TERM 143
interrupted sighup HUP 129

# --- Ctrl-Z and fg: back in the foreground, a key again needs no Enter ----
if command -v bash >/dev/null 2>&1; then
  run="$scratch/suspend"
  mkdir -p "$run/base"
  pane=$(tmux_ new-session -d -P -F '#{pane_id}' -x 100 -y 50 \
    "env -i TERM=screen PATH='$PATH' HOME='$run' PS1='job$ ' bash --norc --noprofile -i") ||
    fail "tmux did not start"
  wait_last_line 'job$'
  tmux_ send-keys -t "$pane" -l "WQ='$run/base' '$editor'"
  tmux_ send-keys -t "$pane" Enter
  wait_last_line "Enter your choice:"
  tmux_ send-keys -t "$pane" C-z
  wait_last_line 'job$'
  tmux_ send-keys -t "$pane" -l fg
  tmux_ send-keys -t "$pane" Enter
  wait_last_line "WQ='$run/base' '$editor'"   # bash names the job it continues
  tmux_ send-keys -t "$pane" -l 6
  wait_last_line "Enter the value:"
  tmux_ send-keys -t "$pane" -l 42
  tmux_ send-keys -t "$pane" Enter
  wait_last_line "Enter your choice:"
  tmux_ send-keys -t "$pane" -l 0
  wait_last_line 'job$'
  [ "$(od -An -tu2 -j36 -N2 "$run/base/FENWA.CNF" | tr -d ' ')" = 42 ] ||
    fail "after fg: Maxkb not saved as 42"
fi

echo "PASS"
exit 0
