# Sourced by the start-up scripts: `median PROGRAM KEY` is the median of the
# values of KEY=... on the lines of "$work/results" that begin with PROGRAM.
median() {  # program key
  grep "^$1 " "$work/results" | tr ' ' '\n' | sed -n "s/^$2=//p" | sort -n |
    awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
