# What the shell benchmarks share: timing a command and putting times and
# ratios into words.  Sourced; the sourcing script sets `runs`.

# Microseconds that "$@" takes.
elapsed_us() {
  local start=${EPOCHREALTIME/./}
  "$@"
  echo $((${EPOCHREALTIME/./} - start))
}

# The median of the $runs numbers on standard input, one a line.
median() { sort -n | head -n $(((runs + 1) / 2)) | tail -n 1; }

# Microseconds as seconds with three decimals.
as_seconds() { printf '%d.%03d' $(($1 / 1000000)) $((($1 % 1000000) / 1000)); }
