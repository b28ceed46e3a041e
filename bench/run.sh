#!/usr/bin/env bash
# The program against reading its filebase once. Builds a board with a
# 1,000,000-record filebase (567 MB) whose conference 1 has 300 areas, warms
# the page cache, then runs the whole program and `cat FILEBASE >/dev/null`
# in turn and prints the median wall and CPU time of each, their ratio and
# the median of the run-by-run ratios; then the same with the console on a
# pseudo-terminal; the same against cat on 100,000 records, also with the
# reports on a tmpfs; the start-up on a board of no records against
# /bin/true; the peak resident memory on 10,000 and 1,000,000 records; the
# scan on several threads (10,000,000 records, two processors beside the
# floor of only reading the file there, a cold cache); the board-wide run
# on 50 conferences against a loop of single runs and one single run, and
# with --summary --json against --all and the disk's floor of its files; the
# board-wide run of 1,000 conferences and a small filebase against one
# single run there, and again over its own unchanged reports; --all
# --utf8 --html there against --all and the disk's floor of the files it
# adds; and the micro-benchmark of the scan's inner step.
#
#   bench/run.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$1
runs=${2:-21}
run_once=$build/fylox_run_once
big=$build/bench-board
small=$build/bench-board-small

lay_out() {  # directory, records
  if [ ! -f "$1/FILES.DAT" ] || [ "$(stat -c %s "$1/FILES.DAT")" != $(($2 * 567)) ]; then
    rm -rf "$1"
    "$build/fylox-board" "$1" --seed 6 --files "$2" --areas 300 >/dev/null
  fi
  cp "$build/fylox" "$1/fylox"
}
mid=$build/bench-board-100k
empty=$build/bench-board-0
lay_out "$big" 1000000
lay_out "$mid" 100000
lay_out "$small" 10000
lay_out "$empty" 0

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

cat "$big/FILES.DAT" >/dev/null  # into the page cache
log=$(mktemp)
trap 'rm -f "$log" "$log".*' EXIT
for ((i = 0; i < runs; i++)); do
  "$run_once" --log "$log" --dir "$big" -- ./fylox 1 >>"$log.program"
  "$run_once" -- cat "$big/FILES.DAT" >>"$log.cat"
  "$run_once" --pty --dir "$big" -- ./fylox 1 >>"$log.pty"
done
if ! grep -q "Fylox completed" "$log"; then
  echo "the program did not complete:" >&2
  cat "$log" >&2
  exit 1
fi

column() { awk -v c="$2" '{ print $c }' "$1" | median; }
# The median of each run's wall time over the other command's run beside
# it, which a machine whose speed drifts during the rounds disturbs less.
paired() {  # file A, file B
  paste -d ' ' "$1" "$2" | awk '{ print $1 / $(NF / 2 + 1) }' | median
}
report() {  # label, file
  printf '%-34s wall %8.4f s   cpu %8.4f s\n' "$1" "$(column "$2" 1)" "$(column "$2" 2)"
}
echo "1,000,000 records (567 MB), page-cached, medians of $runs runs"
report "cat FILEBASE >/dev/null" "$log.cat"
report "fylox 1, console to a file" "$log.program"
report "fylox 1, console on a pty" "$log.pty"
awk -v a="$(column "$log.program" 1)" -v b="$(column "$log.cat" 1)" \
    -v c="$(column "$log.program" 2)" -v d="$(column "$log.cat" 2)" \
    'BEGIN { printf "ratio fylox/cat                    wall %8.3f     cpu %8.3f\n", a / b, c / d }'
awk -v a="$(column "$log.pty" 1)" -v b="$(column "$log.cat" 1)" \
    'BEGIN { printf "ratio fylox on a pty/cat           wall %8.3f\n", a / b }'
printf 'paired, median of run/run          wall %8.3f     on a pty %8.3f\n' \
    "$(paired "$log.program" "$log.cat")" "$(paired "$log.pty" "$log.cat")"

ratio() {  # label, file A, file B
  awk -v l="$1" -v a="$(column "$2" 1)" -v b="$(column "$3" 1)" -v p="$(paired "$2" "$3")" \
      'BEGIN { printf "%-34s wall %8.4f s vs %8.4f s, ratio %6.3f, paired %6.3f\n", l, a, b, a / b, p }'
}
# The reports' two syncs and renames are most of a small board's fixed
# cost, and the disk's latency varies; the same run with the program and
# its reports on a tmpfs (the board's data files stay where they are, as
# its configuration names them by full path) shows the program's own part.
shm=""
if [ -d /dev/shm ] && shm=$(mktemp -d /dev/shm/fylox-bench.XXXXXX); then
  cp "$mid/fylox" "$mid/FYLOX.CFG" "$mid/FYLOX.ARE" "$shm/"
  trap 'rm -f "$log" "$log".*; rm -rf "$shm"' EXIT
fi
cat "$mid/FILES.DAT" >/dev/null
for ((i = 0; i < 3 * runs; i++)); do
  "$run_once" --log "$log" --dir "$mid" -- ./fylox 1 >>"$log.mid"
  "$run_once" -- cat "$mid/FILES.DAT" >>"$log.midcat"
  if [ -n "$shm" ]; then
    "$run_once" --log "$log" --dir "$shm" -- ./fylox 1 >>"$log.midshm"
    "$run_once" -- cat "$mid/FILES.DAT" >>"$log.midshmcat"
  fi
  "$run_once" --log "$log" --dir "$empty" -- ./fylox 1 >>"$log.empty"
  "$run_once" -- /bin/true >>"$log.true"
done
ratio "100,000 records: fylox / cat" "$log.mid" "$log.midcat"
if [ -n "$shm" ]; then
  ratio "  the same, reports on a tmpfs" "$log.midshm" "$log.midshmcat"
fi
ratio "0 records: fylox / /bin/true" "$log.empty" "$log.true"

# The peak varies from run to run by a few hundred KiB, whatever the
# board's size, so each size gets the median of runs in turn.
for ((i = 0; i < 5; i++)); do
  "$run_once" --log "$log" --dir "$small" -- ./fylox 1 >>"$log.rss-small"
  "$run_once" --log "$log" --dir "$big" -- ./fylox 1 >>"$log.rss-big"
done
small_rss=$(column "$log.rss-small" 3)
big_rss=$(column "$log.rss-big" 3)
echo "peak resident memory, medians of 5: 10,000 records $small_rss KiB, 1,000,000 records $big_rss KiB, difference $((big_rss - small_rss)) KiB"

# The scan on several threads: 10,000,000 records (5.7 GB, page-cached)
# against cat; 1,000,000 records on two processors; and 1,000,000 on a cold
# cache, the filebase evicted before each run of either.
ten=$build/bench-board-10m
lay_out "$ten" 10000000
cat "$ten/FILES.DAT" >/dev/null
for ((i = 0; i < 7; i++)); do
  "$run_once" --log "$log" --dir "$ten" -- ./fylox 1 >>"$log.ten"
  "$run_once" -- cat "$ten/FILES.DAT" >>"$log.tencat"
done
ratio "10,000,000 records: fylox / cat" "$log.ten" "$log.tencat"
if command -v taskset >/dev/null; then
  cat "$big/FILES.DAT" >/dev/null
  for ((i = 0; i < runs; i++)); do
    taskset -c 0,1 "$run_once" --log "$log" --dir "$big" -- ./fylox 1 >>"$log.two"
    taskset -c 0,1 "$run_once" -- cat "$big/FILES.DAT" >>"$log.twocat"
  done
  ratio "1,000,000 records, 2 processors" "$log.two" "$log.twocat"
  # What the scan's eight threads take on the same two processors when they
  # only read the file, and what two take: the floor the scan cannot go
  # below there, and why it takes eight shares rather than two.
  for ((i = 0; i < runs; i++)); do
    taskset -c 0,1 "$run_once" -- "$build/fylox_read_floor" "$big/FILES.DAT" 8 >>"$log.eightfloor"
    taskset -c 0,1 "$run_once" -- cat "$big/FILES.DAT" >>"$log.floorcat"
    taskset -c 0,1 "$run_once" -- "$build/fylox_read_floor" "$big/FILES.DAT" 2 >>"$log.twofloor"
  done
  ratio "  8 threads only reading it" "$log.eightfloor" "$log.floorcat"
  ratio "  2 threads only reading it" "$log.twofloor" "$log.floorcat"
fi
for ((i = 0; i < 7; i++)); do
  "$run_once" --evict "$big/FILES.DAT" --log "$log" --dir "$big" -- ./fylox 1 >>"$log.cold"
  "$run_once" --evict "$big/FILES.DAT" -- cat "$big/FILES.DAT" >>"$log.coldcat"
done
ratio "1,000,000 records, cold cache" "$log.cold" "$log.coldcat"
rm -rf "$ten"  # 5.7 GB

# The board-wide run: 50 conferences, 1,000,000 records. --all against the
# loop of 50 single runs a sysop would write, and against one single run,
# in turn, each pair beside each other.
board=$build/bench-board-50
if [ ! -f "$board/FILES.DAT" ] || [ "$(stat -c %s "$board/FILES.DAT")" != $((1000000 * 567)) ]; then
  rm -rf "$board"
  "$build/fylox-board" "$board" --seed 6 --files 1000000 --conferences 50 >/dev/null
fi
cp "$build/fylox" "$board/fylox"
cat "$board/FILES.DAT" >/dev/null
loop='for n in $(seq 0 49); do ./fylox $n; done'
for ((i = 0; i < 5; i++)); do
  "$run_once" --log "$log" --dir "$board" -- ./fylox --all >>"$log.all"
  "$run_once" --log "$log" --dir "$board" -- sh -c "$loop" >>"$log.loop"
  "$run_once" --log "$log" --dir "$board" -- ./fylox --all >>"$log.all2"
  "$run_once" --log "$log" --dir "$board" -- ./fylox 1 >>"$log.one"
done
echo "50 conferences, 1,000,000 records, page-cached, medians of 5 runs"
ratio "loop of 50 runs / fylox --all" "$log.loop" "$log.all"
ratio "fylox --all / fylox 1" "$log.all2" "$log.one"

# The board's own files: --all --summary --json against --all, run by run,
# on the same board, beside the disk's cost of the three more durable
# replacements (flushed together, of their mean size). The budget: within
# 1.05 times --all, plus that.
for ((i = 0; i < 5; i++)); do
  "$run_once" --log "$log" --dir "$board" -- ./fylox --all --summary --json >>"$log.boardset"
  "$run_once" --log "$log" --dir "$board" -- ./fylox --all >>"$log.all3"
done
board_bytes=$(cat "$board"/DIRALL "$board"/DIRALLG "$board"/DIRALL.json | wc -c)
floor_dir=$(mktemp -d)
for ((i = 0; i < 5; i++)); do
  "$build/fylox_durable_floor" "$floor_dir" 3 $((board_bytes / 3)) 3 >>"$log.boardfloor"
done
rmdir "$floor_dir"
report "fylox --all --summary --json" "$log.boardset"
report "fylox --all" "$log.all3"
printf '%-34s wall %8.4f s   %d bytes\n' "durable floor of the 3 board files" "$(median <"$log.boardfloor")" "$board_bytes"
printf 'paired --summary --json / --all    wall %8.3f\n' "$(paired "$log.boardset" "$log.all3")"
awk -v a="$(column "$log.boardset" 1)" -v b="$(column "$log.all3" 1)" \
    -v f="$(median <"$log.boardfloor")" \
    'BEGIN { printf "budget 1.05 x --all + floor        wall %8.4f s   used %5.1f%%\n", 1.05 * b + f, 100 * a / (1.05 * b + f) }'

# What --all costs on a board of many conferences and a small filebase:
# the one scan is short, and the run is the two reports of each of 1,000
# conferences, each flushed to the disk before it replaces the old one.
many=$build/bench-board-1000
if [ ! -f "$many/CONF.DAT" ] || [ "$(stat -c %s "$many/CONF.DAT")" != $((1000 * 2803)) ]; then
  rm -rf "$many"
  "$build/fylox-board" "$many" --seed 6 --conferences 1000 >/dev/null
fi
cp "$build/fylox" "$many/fylox"
for ((i = 0; i < 5; i++)); do
  "$run_once" --log "$log" --dir "$many" -- ./fylox --all >>"$log.many"
  "$run_once" --log "$log" --dir "$many" -- ./fylox 1 >>"$log.manyone"
  # The same run again, leaving alone every report it would not change:
  # after the run before it, none.
  "$run_once" --log "$log" --dir "$many" -- ./fylox --all --keep-unchanged >>"$log.manykeep"
done
echo "1,000 conferences, 4,000 records, medians of 5 runs"
report "fylox --all (2,000 reports)" "$log.many"
report "fylox 1 (2 reports)" "$log.manyone"
ratio "fylox --all / fylox 1" "$log.many" "$log.manyone"
report "fylox --all --keep-unchanged, same" "$log.manykeep"
ratio "  --keep-unchanged / --all" "$log.manykeep" "$log.many"

# The text and the page of each conference: --all --utf8 --html against
# --all, run by run, beside the disk's own cost of the 2,000 more durable
# replacements (tools/durable_floor.c, as many at once as the run flushes,
# files of their mean size). The budget: within 1.1 times --all plus that.
for ((i = 0; i < 5; i++)); do
  "$run_once" --log "$log" --dir "$many" -- ./fylox --all --utf8 --html >>"$log.display"
  "$run_once" --log "$log" --dir "$many" -- ./fylox --all >>"$log.plainall"
done
extra=$(cat "$many"/DIR*.txt "$many"/DIR*.html | wc -c)
files=$(ls "$many" | grep -c '^DIR[0-9]*\.\(txt\|html\)$')
floor_dir=$(mktemp -d)
for ((i = 0; i < 5; i++)); do
  "$build/fylox_durable_floor" "$floor_dir" "$files" $((extra / files)) 32 >>"$log.floor"
done
rmdir "$floor_dir"
echo "1,000 conferences: the text and the page of each, medians of 5 runs"
report "fylox --all --utf8 --html" "$log.display"
report "fylox --all" "$log.plainall"
printf '%-34s wall %8.4f s\n' "durable floor of $files more files" "$(median <"$log.floor")"
printf 'paired --utf8 --html / --all       wall %8.3f\n' "$(paired "$log.display" "$log.plainall")"
awk -v a="$(column "$log.display" 1)" -v b="$(column "$log.plainall" 1)" \
    -v f="$(median <"$log.floor")" \
    'BEGIN { printf "budget 1.1 x (--all + floor)       wall %8.4f s   used %5.1f%%\n", 1.1 * (b + f), 100 * a / (1.1 * (b + f)) }'

if [ -x "$build/fylox_attribution_bench" ]; then
  "$build/fylox_attribution_bench" --benchmark_min_time=0.5
fi
