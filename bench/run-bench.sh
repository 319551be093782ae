#!/usr/bin/env bash
# Measures Quarvel's own work (finding and reading every object file,
# discovery, writing the startup source and the link script) against what
# the user waits for anyway, on synthetic programs of 1,000 and 10,000
# modules, and runs the large and deep programs.
#
#   bench/run-bench.sh [--build DIR] [--reps R] [--sizes "1000 10000"]
#                      [--no-shapes] [--no-million] [--no-views] [--no-floor]
#                      [--no-results]
#
# For each size, in one go, the four commands run alternately R times (after
# one warm-up round) and the medians are taken:
#   a  quarvel on the program, with a tool prefix that points at no-op as
#      and ld (Quarvel's own cost)
#   b  powerpc-linux-gnu-readelf -s over the same object files (a peer that
#      reads the same symbol tables)
#   c  cat of the same files to /dev/null (the read floor)
#   d  the real link: the ld command line that quarvel echoes, replayed
# Quarvel's peak resident memory comes from /usr/bin/time. The table goes to
# standard output and, with the machine's core count and the date, into
# bench/RESULTS.md.
#
# The generated programs are cached in DIR/bench/N<size> (remade when the
# generator changes). Before measuring, each program is linked for real; its
# ModuleList order is compared with that of the recursive discovery walk,
# and its output under qemu-ppc with the init and term lines that order
# gives.
set -euo pipefail

SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$SRC/build
REPS=7
SIZES="1000 10000"
SHAPES=1
MILLION=1
VIEWS=1
FLOOR=1
RESULTS=1
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) BUILD=$(cd "$2" && pwd); shift 2 ;;
    --reps) REPS=$2; shift 2 ;;
    --sizes) SIZES=$2; shift 2 ;;
    --no-shapes) SHAPES=0; shift ;;
    --no-million) MILLION=0; shift ;;
    --no-views) VIEWS=0; shift ;;
    --no-floor) FLOOR=0; shift ;;
    --no-results) RESULTS=0; shift ;;
    *) echo "usage: $0 [--build DIR] [--reps R] [--sizes \"N...\"] [--no-shapes] [--no-million] [--no-views] [--no-floor] [--no-results]" >&2
       exit 2 ;;
  esac
done

QUARVEL=$BUILD/bin/quarvel
QUERY=$BUILD/bin/quarvel-query
GEN=$BUILD/tools/m2objgen
DOMS=$BUILD/tools/dominators_bench
FLOOR_READER=$BUILD/tools/floor_reader
RTS=$BUILD/lib/m2lv3/SystemRTS.o
WORK=$BUILD/bench
TOOLS=powerpc-linux-gnu-

die() { echo "run-bench: $*" >&2; exit 1; }

for f in "$QUARVEL" "$GEN" "$RTS" "$DOMS" "$FLOOR_READER"; do
  [[ -e $f ]] || die "$f is missing; build first (cmake --build $BUILD)"
done
for t in as ld readelf; do
  command -v "$TOOLS$t" >/dev/null || die "$TOOLS$t is missing (bash scripts/deps.sh)"
done
command -v qemu-ppc >/dev/null || die "qemu-ppc is missing (bash scripts/deps.sh)"
command -v jq >/dev/null || die "jq is missing (bash scripts/deps.sh)"
if (( FLOOR )); then
  command -v strace >/dev/null || die "strace is missing (bash scripts/deps.sh --for-tests)"
fi
if [[ ! -x /usr/bin/time ]]; then
  # Peak resident memory is read from GNU time (Debian package "time").
  if [[ $(id -u) -eq 0 ]]; then
    echo "Installing: time"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time </dev/null ||
      { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time </dev/null; }
  else
    die "GNU time is missing. Install it with: sudo apt-get install -y time"
  fi
fi

RTS_KEY=$("${TOOLS}readelf" -sW "$RTS" | awk '$7 != "UND" && $8 ~ /^SystemRTS\$/ {
  sub(/^SystemRTS\$/, "", $8); if ($8 ~ /^[0-9A-F]+$/ && length($8) == 12) { print $8; exit } }')
[[ -n $RTS_KEY ]] || die "no own key symbol in $RTS"

mkdir -p "$WORK/noop"
for t in as ld; do
  printf '#!/bin/sh\nexit 0\n' >"$WORK/noop/$t"
  chmod +x "$WORK/noop/$t"
done
NOOP=$WORK/noop/

# ---------------------------------------------------------------------------
# Shared functions.

declare -A PGM  # program module name of each program directory

# Makes (or reuses) program DIR from the generator arguments that follow.
make_program() {
  local dir=$1; shift
  local stamp
  stamp="$(cksum <"$GEN" | cut -d' ' -f1) $* --rts-key $RTS_KEY"
  if [[ ! -f $dir/stamp || $(cat "$dir/stamp") != "$stamp" ]]; then
    rm -rf "$dir"
    "$GEN" program "$dir" "$@" --rts-key "$RTS_KEY" >/dev/null
    echo "$stamp" >"$dir/stamp"
  fi
  cp "$RTS" "$dir/lib/SystemRTS.o"
  mkdir -p "$dir/out" "$dir/tmp"
  PGM[$dir]=$(cat "$dir/program.txt")
}

# quarvel on program DIR with tool prefix PREFIX; extra arguments follow.
# The program module's name is read before, so that no extra process is
# timed with quarvel.
RUNNER=()  # a command that runs quarvel in run_quarvel, such as perf stat
run_quarvel() {
  local dir=$1 prefix=$2; shift 2
  TMPDIR=$dir/tmp QUARVEL_TOOLPREFIX=$prefix QUARVEL_M2LIB=$dir/lib \
    "${RUNNER[@]}" "$QUARVEL" -infil "$dir/prog/${PGM[$dir]}" -indir "$dir/indir" -outdir "$dir/out/" "$@"
}

# quarvel's discovery alone: the output directory does not exist, so the
# run ends after discovery, when the startup source cannot be made.
run_discovery() {
  local dir=$1
  TMPDIR=$dir/tmp QUARVEL_M2LIB=$dir/lib \
    "$QUARVEL" -infil "$dir/prog/${PGM[$dir]}" -indir "$dir/indir" -outdir "$dir/no-such-dir/"
}

# quarvel-query json on program DIR, the same discovery and the whole
# catalogue as JSON.
run_query() {
  local dir=$1
  TMPDIR=$dir/tmp QUARVEL_M2LIB=$dir/lib "$QUERY" json "$dir/prog/${PGM[$dir]}" -indir "$dir/indir"
}

# The link script of program DIR.
link_script() {
  local dir=$1
  echo "$dir/tmp/quarvel-$(id -u)/$(cat "$dir/program.txt").lnk"
}

# The object items of a link script, one a line, the startup object first.
script_items() {
  sed -n 's/^INPUT(\(.*\))$/\1/p' "$1" | tr ' ' '\n'
}

# Module names of the items after the startup object.
script_modules() {
  script_items "$1" | tail -n +2 | sed 's|.*/||; s|\.o$||'
}

# Microseconds that a command takes, its output thrown away.
micros() {
  local t0 t1
  t0=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || true
  t1=$EPOCHREALTIME
  echo $(( ${t1/./} - ${t0/./} ))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ms() { awk -v u="$1" 'BEGIN { printf "%.1f", u / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f\n", a / b }'; }
verdict() { awk -v v="$1" -v l="$2" 'BEGIN { print (v <= l) ? "met" : "MISSED" }'; }
# limit_cells N AT VALUE LIMIT: a row's Limit and verdict cells, filled only in
# the row of the size AT, the one the limit holds for.
limit_cells() {
  if [[ $1 == "$2" ]]; then echo "$4 | $(verdict "$3" "$4")"; else echo "|"; fi
}

# Peak resident set size in KiB of a command (the largest of three runs,
# or of RUNS), its output thrown away.
peak_kib() {
  local best=0 kib
  for _ in $(seq "${RUNS:-3}"); do
    /usr/bin/time -f '%M' -o "$WORK/rss" "$@" >/dev/null 2>&1 || true
    kib=$(tail -1 "$WORK/rss")
    (( kib > best )) && best=$kib
  done
  echo "$best"
}

# Peak resident set size of quarvel on program DIR in KiB.
peak_rss() {
  local dir=$1
  peak_kib env TMPDIR="$dir/tmp" QUARVEL_TOOLPREFIX="$NOOP" QUARVEL_M2LIB="$dir/lib" \
    "$QUARVEL" -infil "$dir/prog/$(cat "$dir/program.txt")" -indir "$dir/indir" -outdir "$dir/out/"
}

# ---------------------------------------------------------------------------
# The four commands on the programs of each size.

declare -A A B C D E Q RSS OBJS BYTES LINKED
for n in $SIZES; do
  dir=$WORK/N$n
  echo "== N = $n: generating (cached in $dir)"
  make_program "$dir" --shape mixed --modules "$n" --seed 1

  echo "== N = $n: real link and run"
  pgm=$(cat "$dir/program.txt")
  script=$(link_script "$dir")
  if ! (cd "$dir/out" && run_quarvel "$dir" "$TOOLS") >"$dir/real.log" 2>&1; then
    cat "$dir/real.log"
    die "the real link of N = $n failed"
  fi
  qemu-ppc "$dir/out/$pgm" >"$dir/run.out" || die "N = $n: the linked program failed"
  diff -q "$dir/run.out" "$dir/run.txt" >/dev/null ||
    die "N = $n: the linked program's init/term lines are not in ModuleList order"
  LINKED[$n]="yes ($(grep -c '\$_init$' "$dir/out/${pgm}_start.asm") initialisation calls)"
  script_modules "$script" | diff -q - "$dir/order.txt" >/dev/null ||
    die "N = $n: the ModuleList order in $script is not that of the discovery walk"
  ldline=$(grep "^${TOOLS}ld " "$dir/real.log") || die "no echoed ld line in $dir/real.log"
  read -r -a ldcmd <<<"$ldline"
  mapfile -t objects < <(script_items "$script" | tail -n +2)
  OBJS[$n]=${#objects[@]}
  BYTES[$n]=$(cat "${objects[@]}" | wc -c)

  echo "== N = $n: measuring, $REPS rounds after a warm-up"
  ta=() tb=() tc=() td=() te=() tq=()
  cd "$dir/out"
  for round in $(seq 0 "$REPS"); do
    a=$(micros run_quarvel "$dir" "$NOOP")
    b=$(micros "${TOOLS}readelf" -s "${objects[@]}")
    c=$(micros cat "${objects[@]}")
    d=$(micros "${ldcmd[@]}")
    e=$(micros run_discovery "$dir")
    q=$(micros run_query "$dir")
    if (( round > 0 )); then
      ta+=("$a"); tb+=("$b"); tc+=("$c"); td+=("$d"); te+=("$e"); tq+=("$q")
    fi
  done
  cd "$SRC"
  A[$n]=$(printf '%s\n' "${ta[@]}" | median)
  B[$n]=$(printf '%s\n' "${tb[@]}" | median)
  C[$n]=$(printf '%s\n' "${tc[@]}" | median)
  D[$n]=$(printf '%s\n' "${td[@]}" | median)
  E[$n]=$(printf '%s\n' "${te[@]}" | median)
  Q[$n]=$(printf '%s\n' "${tq[@]}" | median)
  RSS[$n]=$(peak_rss "$dir")
done

# The fixed part of a: quarvel on a program of two modules (its own start,
# and the start of the no-op assembler and linker).
make_program "$WORK/N2" --shape mixed --modules 2 --seed 1
fixed=()
cd "$WORK/N2/out"
for _ in $(seq 0 "$REPS"); do fixed+=("$(micros run_quarvel "$WORK/N2" "$NOOP")"); done
cd "$SRC"
FIXED=$(printf '%s\n' "${fixed[@]:1}" | median)
trues=()
for _ in $(seq 0 "$REPS"); do trues+=("$(micros /bin/true)"); done
TRUE_US=$(printf '%s\n' "${trues[@]:1}" | median)

# ---------------------------------------------------------------------------
# The writes to the disk of a link with the real tools and a depfile: the
# program before its rename, then the depfile, then the directory. The
# time quarvel spends in fsync (strace -T, median of the rounds) against
# the whole link's (without strace); at the smallest size it must stay
# within 5% of the link.

declare -A LINK_US SYNC_US SYNCS
if command -v strace >/dev/null; then
  for n in $SIZES; do
    dir=$WORK/N$n
    echo "== N = $n: the writes to the disk, $REPS rounds after a warm-up"
    tl=() ts=()
    cd "$dir/out"
    for round in $(seq 0 "$REPS"); do
      l=$(QUARVEL_DEPFILE=$dir/out/P.d micros run_quarvel "$dir" "$TOOLS")
      RUNNER=(strace -T -e trace=fsync -o "$dir/sync.trace")
      QUARVEL_DEPFILE=$dir/out/P.d run_quarvel "$dir" "$TOOLS" >/dev/null 2>&1
      RUNNER=()
      s=$(awk -F'<' '/^fsync/ { sub(/>.*/, "", $NF); t += $NF } END { printf "%d", t * 1000000 }' "$dir/sync.trace")
      if (( round > 0 )); then
        tl+=("$l"); ts+=("$s")
      fi
    done
    cd "$SRC"
    LINK_US[$n]=$(printf '%s\n' "${tl[@]}" | median)
    SYNC_US[$n]=$(printf '%s\n' "${ts[@]}" | median)
    SYNCS[$n]=$(grep -c '^fsync' "$dir/sync.trace")
  done
fi

# ---------------------------------------------------------------------------
# A cycle-heavy program: Main imports C1, each Ci imports C(i+1), Main and
# SystemRTS, so that every Ci closes a cycle whose chain is i + 1 modules
# long. The warnings that quarvel prints add up to the square of N (sent to
# /dev/null); what it and quarvel-query json keep must not.

# Makes (or reuses) the program of N chain modules in DIR, one m2objgen
# module run per object file, as many at once as there are cores.
make_cycle_program() {
  local dir=$1 n=$2 stamp
  stamp="$(cksum <"$GEN" | cut -d' ' -f1) cycles $n --rts-key $RTS_KEY"
  if [[ ! -f $dir/stamp || $(cat "$dir/stamp") != "$stamp" ]]; then
    rm -rf "$dir"
    mkdir -p "$dir/prog" "$dir/indir" "$dir/lib"
    awk -v n="$n" -v dir="$dir" -v rts="SystemRTS:$RTS_KEY" 'BEGIN {
      printf "module %s/prog/Main.o Main %012X --import C1:%012X --import %s --init\n", dir, 1, 2, rts
      for (i = 1; i <= n; i++) {
        next_import = (i < n) ? sprintf("--import C%d:%012X ", i + 1, i + 2) : ""
        printf "module %s/indir/C%d.o C%d %012X %s--import Main:%012X --import %s --init --procs 1\n",
          dir, i, i, i + 1, next_import, 1, rts
      }
    }' | xargs -P "$(nproc)" -L 1 "$GEN" || die "m2objgen failed on the cycle-heavy program"
    echo Main >"$dir/program.txt"
    echo "$stamp" >"$dir/stamp"
  fi
  cp "$RTS" "$dir/lib/SystemRTS.o"
  mkdir -p "$dir/out" "$dir/tmp"
  PGM[$dir]=Main
}

CYCLE_ROWS=()
cycle_run() {
  local n=$1 dir=$WORK/cycles$1 warnings cycles kib qkib
  make_cycle_program "$dir" "$n"
  (cd "$dir/out" && run_quarvel "$dir" "$NOOP") >"$dir/noop.log" 2>&1 ||
    { tail -5 "$dir/noop.log"; die "cycle-heavy program: quarvel failed"; }
  warnings=$(grep -c '^Warning MutualImport:' "$dir/noop.log")
  rm -f "$dir/noop.log"  # tens of megabytes of warnings
  cycles=$(run_query "$dir" | jq '.cycles | length') || die "cycle-heavy program: no JSON"
  [[ $warnings -eq $n && $cycles -eq $n ]] ||
    die "cycle-heavy program: $warnings warnings and $cycles cycles in the JSON, not $n"
  kib=$(cd "$dir/out" && peak_rss "$dir")
  qkib=$(peak_kib env TMPDIR="$dir/tmp" QUARVEL_M2LIB="$dir/lib" \
    "$QUERY" json "$dir/prog/Main" -indir "$dir/indir")
  local mib qmib
  mib=$(awk -v k="$kib" 'BEGIN { printf "%.1f", k / 1024 }')
  qmib=$(awk -v k="$qkib" 'BEGIN { printf "%.1f", k / 1024 }')
  CYCLE_ROWS+=("| $n chain modules that each import Main, $n cycles | $mib | 128 | $(verdict "$mib" 128) | $qmib | 256 | $(verdict "$qmib" 256) |")
  echo "   cycle-heavy program of $n modules: quarvel $mib MiB, quarvel-query json $qmib MiB"
}

# ---------------------------------------------------------------------------
# Large and deep programs (no-op tools): each must link, and the first two
# must give the ModuleList order of the recursive walk.

SHAPE_ROWS=()
shape_run() {
  local label=$1 dir=$2 expect_rc=$3 check=$4
  local rc=0 t kib order=n/a
  (cd "$dir/out" && run_quarvel "$dir" "$NOOP") >"$dir/noop.log" 2>&1 || rc=$?
  [[ $rc -eq $expect_rc ]] || { tail -5 "$dir/noop.log"; die "$label: exit code $rc, not $expect_rc"; }
  if [[ $check == order ]]; then
    script_modules "$(link_script "$dir")" | cmp -s - "$dir/order.txt" && order=same ||
      die "$label: ModuleList order differs from the recursive walk"
  fi
  local times=()
  for _ in 1 2 3; do times+=("$(cd "$dir/out" && micros run_quarvel "$dir" "$NOOP")"); done
  t=$(printf '%s\n' "${times[@]}" | median)
  kib=$(peak_rss "$dir")
  SHAPE_ROWS+=("| $label | $(awk '/^modules/ {print $2}' "$dir/summary.txt") | $(awk '/^depth/ {print $2}' "$dir/summary.txt") | $(ms "$t") ms | $(( (kib + 1023) / 1024 )) MiB | $order |")
  echo "   $label: $(ms "$t") ms, $(( (kib + 1023) / 1024 )) MiB, order $order"
}

if (( SHAPES )); then
  echo "== large and deep programs"
  # A spine of 100,000 modules (every tenth module a leaf off the spine),
  # a quarter of them with an initialisation body (a program can have at
  # most 32,600).
  make_program "$WORK/deep" --shape chain --modules 111111 --leaf-every 10 --procs 2 \
    --init-percent 25 --seed 3
  shape_run "import chain 100,000 deep" "$WORK/deep" 0 order
  rm -rf "$WORK/deep"  # half a gigabyte of small files; remade in seconds
  make_program "$WORK/onedir" --shape mixed --modules 10000 --dirs 1 --name-len 200 --seed 4
  shape_run "10,000 modules in one directory, 200-character names" "$WORK/onedir" 0 order
  for n in 1000 10000; do
    make_program "$WORK/hub$n" --shape hub --modules "$n" --mismatch 2 --procs 4 --seed 5
    shape_run "$n modules importing Hub, half with another key (mismatch report)" "$WORK/hub$n" 5 none
  done
  cycle_run 8000
fi

# ---------------------------------------------------------------------------
# The dominator tree and the retained sizes of generated import graphs of
# 10,000 and 100,000 modules, in memory (no object files are read).

echo "== dominators of import graphs"
DOM_TABLE=$("$DOMS" --reps "$REPS") ||
  { echo "$DOM_TABLE"; die "dominators_bench: a program module does not retain all but SystemRTS"; }

# ---------------------------------------------------------------------------
# A program of a million modules (m2objgen writes its files on every core;
# cached as the other sizes): the peak memory of quarvel's discovery (the
# program has more modules with an initialisation body than a startup
# source can hold, so the run ends right after discovery) and of
# quarvel-query json, per module found.

MILLION_ROWS=()
million_run() {
  local n=1000000 dir=$WORK/N1000000 found kib qkib
  echo "== N = $n: generating (cached in $dir)"
  make_program "$dir" --shape mixed --modules "$n" --seed 1
  found=$(($(wc -l <"$dir/order.txt")))
  echo "== N = $n: peak memory"
  kib=$(RUNS=1 peak_kib env TMPDIR="$dir/tmp" QUARVEL_M2LIB="$dir/lib" \
    "$QUARVEL" -infil "$dir/prog/${PGM[$dir]}" -indir "$dir/indir" -outdir "$dir/no-such-dir/")
  qkib=$(RUNS=1 peak_kib env TMPDIR="$dir/tmp" QUARVEL_M2LIB="$dir/lib" \
    "$QUERY" json "$dir/prog/${PGM[$dir]}" -indir "$dir/indir" -o "$dir/out/program.json")
  local listed
  listed=$(grep -o '"enteredFrom":' "$dir/out/program.json" | wc -l)
  [[ $listed -eq $found ]] || die "N = $n: quarvel-query json lists $listed modules, not $found"
  local row label what limit
  for what in discovery json; do
    if [[ $what == discovery ]]; then
      label="quarvel, discovery of the whole program"; limit=400; row=$kib
    else
      label="quarvel-query json"; limit=1024; row=$qkib
    fi
    local per
    per=$(awk -v k="$row" -v n="$found" 'BEGIN { printf "%.0f", k * 1024 / n }')
    MILLION_ROWS+=("| $label | $found | $(awk -v k="$row" 'BEGIN { printf "%.0f", k / 1024 }') | $per | $limit | $(verdict "$per" "$limit") |")
    echo "   $label: $per bytes a module"
  done
  rm -f "$dir/out/program.json"
}
(( MILLION )) && million_run

# ---------------------------------------------------------------------------
# quarvel-query's views that cost more than discovery: json with every
# module's sizes (each object file's section headers read again) and what
# it retains (the dominator tree), against order, the same discovery with
# a small text, at 10,000 and 100,000 modules; report against json in the
# same rounds; diff of the program with itself, both found, and of its
# saved document with it, against json; the page's size against the document's, and how quickly
# headless Chromium loads it (bench/report-load.py); and graph --svg
# through dot at 1,000 modules, and at 10,000, where it is refused before
# dot runs.

VIEW_ROWS=()
DIFF_ROWS=()
REPORT_ROWS=()
SIZE_ROWS=()
LOAD_ROWS=()
TREEMAP_ROWS=()
GRAPH_ROWS=()
view() {  # view DIR COMMAND ARGS: quarvel-query COMMAND on program DIR
  local dir=$1 command=$2
  shift 2
  TMPDIR=$dir/tmp QUARVEL_M2LIB=$dir/lib \
    "$QUERY" "$command" "$dir/prog/${PGM[$dir]}" -indir "$dir/indir" "$@"
}
# quarvel-query diff OLD NEW with the object directories of program DIR,
# written to a file.
diff_view() {
  local dir=$1
  TMPDIR=$dir/tmp QUARVEL_M2LIB=$dir/lib \
    "$QUERY" diff "$2" "$3" -indir "$dir/indir" -o "$dir/out/diff.txt"
}
# Debian's python3 with python3-selenium, also when another python3 comes
# first on PATH.
selenium_python() {
  local python
  for python in python3 /usr/bin/python3; do
    if "$python" -c 'import selenium' 2>/dev/null; then
      echo "$python"
      return
    fi
  done
  die "python3-selenium is missing (bash scripts/deps.sh --for-tests)"
}

# The page of program DIR against its json document: the bytes of each,
# the code around the data (the page less its data element's text), and
# the data against the document (above 1 only for each '<' in a name).
report_sizes() {
  local dir=$1 n=$2 page json data
  page=$(stat -c %s "$dir/out/program.html")
  json=$(stat -c %s "$dir/out/program.json")
  data=$(sed -n 's/.*<script type="application\/json" id="quarvel-program">//p' "$dir/out/program.html" |
    sed 's/<\/script>.*//' | tr -d '\n' | wc -c)
  local code=$((page - data)) r
  r=$(ratio "$data" "$json")
  SIZE_ROWS+=("| $n | $json | $page | $code | $r | 1.5 | $(verdict "$r" 1.5) |")
}

views_run() {
  local n dir order json report i python
  python=$(selenium_python)
  command -v chromedriver >/dev/null || die "chromedriver is missing (bash scripts/deps.sh --for-tests)"
  for n in 10000 100000; do
    dir=$WORK/N$n
    echo "== quarvel-query json with sizes, N = $n"
    make_program "$dir" --shape mixed --modules "$n" --seed 1
    view "$dir" json | jq -e '.format == 4 and all(.modules[]; .retained >= (.size | .text + .data + .bss))' \
      >/dev/null || die "N = $n: json has no sizes"
    order=() json=() report=()
    for ((i = 0; i < REPS; i++)); do
      order+=("$(micros view "$dir" order)")
      json+=("$(micros view "$dir" json -o "$dir/out/program.json")")
      report+=("$(micros view "$dir" report -o "$dir/out/program.html")")
    done
    order=$(printf '%s\n' "${order[@]}" | median)
    json=$(printf '%s\n' "${json[@]}" | median)
    report=$(printf '%s\n' "${report[@]}" | median)
    VIEW_ROWS+=("| $n | $(ms "$order") | $(ms "$json") | $(ratio "$json" "$order") | $(awk -v t="$json" -v n="$n" 'BEGIN { printf "%.1f", t / n }') |")
    report_sizes "$dir" "$n"
    local r limit
    r=$(ratio "$report" "$json")
    REPORT_ROWS+=("| $n | $(ms "$json") | $(ms "$report") | $r | 1.3 | $(verdict "$r" 1.3) |")
    echo "== quarvel-query report in headless Chromium, N = $n"
    local -A load=()
    local name value
    while read -r name value; do
      load[$name]=$value
    done < <(HOME=$dir/tmp "$python" "$SRC/bench/report-load.py" "$dir/out/program.html" 3)
    [[ -n ${load[load]:-} ]] || die "N = $n: the page did not load in Chromium"
    limit=$(( n <= 10000 ? 1000 : 5000 ))
    LOAD_ROWS+=("| $n | $(( $(stat -c %s "$dir/out/program.html") / 1048576 )) | ${load[load]} | $limit | $(verdict "${load[load]}" "$limit") | ${load[sort]} | ${load[scroll]} | ${load[filter]} | ${load[treemap]} |")
    # The treemap's first screen, a zoom and the grouping by directory: the
    # slowest of them against 200 ms, the most rectangles against 3,000.
    local slowest most
    slowest=$(printf '%s\n' "${load[treemap]}" "${load[zoom]}" "${load[directories]}" | sort -g | tail -1)
    most=$(printf '%s\n' "${load[treemap-rects]}" "${load[zoom-rects]}" "${load[directories-rects]}" | sort -n | tail -1)
    TREEMAP_ROWS+=("| $n | ${load[treemap]} | ${load[treemap-rects]} | ${load[zoom]} | ${load[zoom-rects]} | ${load[directories]} | ${load[directories-rects]} | 200, 3000 | $( [[ $(verdict "$slowest" 200) == met && $(verdict "$most" 3000) == met ]] && echo met || echo MISSED) |")
    echo "== quarvel-query diff, N = $n"
    local program=$dir/prog/${PGM[$dir]} twice=() saved=()
    for ((i = 0; i < REPS; i++)); do
      twice+=("$(micros diff_view "$dir" "$program" "$program")")
      saved+=("$(micros diff_view "$dir" "$dir/out/program.json" "$program")")
    done
    twice=$(printf '%s\n' "${twice[@]}" | median)
    saved=$(printf '%s\n' "${saved[@]}" | median)
    r=$(ratio "$twice" "$json")
    DIFF_ROWS+=("| $n | $(ms "$json") | $(ms "$twice") | $r | 2.5 | $(verdict "$r" 2.5) | $(ms "$saved") | $(ratio "$saved" "$json") |")
    rm -f "$dir/out/program.json" "$dir/out/program.html" "$dir/out/diff.txt"
  done
  for n in 1000 10000; do
    dir=$WORK/N$n
    echo "== quarvel-query graph --svg, N = $n"
    make_program "$dir" --shape mixed --modules "$n" --seed 1
    local t0=$EPOCHREALTIME status=0
    view "$dir" graph --svg -o "$dir/out/graph.svg" 2>"$dir/out/graph.err" || status=$?
    local t1=$EPOCHREALTIME what="rendered, $(grep -c '<g id="node' "$dir/out/graph.svg" 2>/dev/null) nodes"
    (( status == 0 )) || what="refused: $(sed 's/.*the graph has \([0-9]* nodes and [0-9]* edges\).*/\1/' "$dir/out/graph.err")"
    GRAPH_ROWS+=("| $n | $(ms $(( ${t1/./} - ${t0/./} ))) | $status | $what |")
    rm -f "$dir/out/graph.svg" "$dir/out/graph.err"
  done
}
(( VIEWS )) && views_run

# ---------------------------------------------------------------------------
# Discovery at the floor: quarvel with no-op tools against reading the same
# object files with nothing else (one cat, a minimal reader that opens,
# fstats, preads and closes each file, and 8 cats at once), at 1,000, 10,000
# and 100,000 modules of the mixed shape with a quarter of them having an
# initialisation body (so that the largest still links), with the files in the page cache (warm) and, when the
# page cache can be dropped (root), read from the disk (cold); the system
# calls a module (strace -c); and programs of 1,000 modules beside a
# directory of 100,000 other entries, which must cost no more than without
# them.

FLOOR_ROWS=()
FLOOR_TARGETS=()
STRACE_ROWS=()
COUNT_ROWS=()
CAN_COUNT=0
command -v perf >/dev/null && perf stat -x, -e instructions:u true >/dev/null 2>&1 && CAN_COUNT=1
LISTING_ROWS=()
CAN_DROP=0
[[ -w /proc/sys/vm/drop_caches ]] && CAN_DROP=1
drop_caches() { sync; echo 3 >/proc/sys/vm/drop_caches; }

# The object files that quarvel opens for program DIR, one a line, in LIST
# (from its link script after a run with the no-op tools).
object_list() {
  local dir=$1 list=$2
  (cd "$dir/out" && run_quarvel "$dir" "$NOOP") >/dev/null 2>&1 || die "$dir: quarvel failed"
  script_items "$(link_script "$dir")" | tail -n +2 >"$list"
}

# strace -c of quarvel (its own process) on program DIR: the calls a
# module, then openat, newfstatat, pread64, close and getdents64 calls,
# and the failed calls, over MODULES.
syscalls() {
  local dir=$1 modules=$2 what=${3:-quarvel}
  (cd "$dir/out" && if [[ $what == quarvel ]]; then
    TMPDIR=$dir/tmp QUARVEL_TOOLPREFIX=$NOOP QUARVEL_M2LIB=$dir/lib strace -c -o "$WORK/strace" \
      "$QUARVEL" -infil "$dir/prog/${PGM[$dir]}" -indir "$dir/indir" -outdir "$dir/out/"
  else
    TMPDIR=$dir/tmp QUARVEL_M2LIB=$dir/lib strace -c -o "$WORK/strace" \
      "$QUERY" "$what" "$dir/prog/${PGM[$dir]}" -indir "$dir/indir"
  fi) >/dev/null 2>&1 || true
  awk -v n="$modules" '
    $NF == "total" { total = $(NF - 2); failed = (NF == 6) ? $(NF - 1) : 0 }
    $NF ~ /^(openat|newfstatat|pread64|close|getdents64|access)$/ { c[$NF] = $4 }
    END { printf "%.3f | %.3f | %.3f | %.3f | %.3f | %d | %d | %d\n", total / n, c["openat"] / n,
            c["newfstatat"] / n, c["pread64"] / n, c["close"] / n, c["getdents64"], c["access"], failed }' \
    "$WORK/strace"
}

# Instructions a module, in user space and in the kernel, that perf stat
# counts for COMMAND... over MODULES (quarvel's count takes in the no-op
# tools, a few hundred thousand).
instructions() {
  local modules=$1; shift
  local count=(perf stat -x, -e instructions:u,instructions:k -o "$WORK/perf")
  if [[ $1 == run_quarvel ]]; then
    RUNNER=("${count[@]}")
    "$@" >/dev/null 2>&1 || true
    RUNNER=()
  else
    "${count[@]}" "$@" >/dev/null 2>&1 || true
  fi
  awk -F, -v n="$modules" '$3 ~ /^instructions:u/ { u = $1 } $3 ~ /^instructions:k/ { k = $1 }
    END { if (u == "" || k == "") print "- | -"; else printf "%.0f | %.0f", u / n, k / n }' "$WORK/perf"
}

floor_run() {
  local n dir list k round
  for n in 1000 10000 100000; do
    dir=$WORK/F$n
    echo "== discovery at the floor, N = $n"
    make_program "$dir" --shape mixed --modules "$n" --init-percent 25 --seed 1
    list=$dir/objects.list
    object_list "$dir" "$list"
    local files
    files=$(wc -l <"$list")
    "$FLOOR_READER" "$list" | grep -q "^$files files" || die "N = $n: the minimal reader missed files"
    k=$(( (files + 7) / 8 ))
    local temps=(warm)
    (( CAN_DROP )) && temps+=(cold)
    local temp
    for temp in "${temps[@]}"; do
      # A warm-up round first when warm; cold rounds need none.
      local first=0 last=$REPS ta=() tc=() tm=() tp=()
      [[ $temp == cold ]] && first=1 last=3
      cd "$dir/out"
      for round in $(seq "$first" "$last"); do
        [[ $temp == cold ]] && drop_caches
        a=$(micros run_quarvel "$dir" "$NOOP")
        [[ $temp == cold ]] && drop_caches
        c=$(micros xargs -a "$list" cat)
        [[ $temp == cold ]] && drop_caches
        m=$(micros "$FLOOR_READER" "$list")
        [[ $temp == cold ]] && drop_caches
        p=$(micros xargs -a "$list" -P 8 -n "$k" cat)
        if (( round > 0 )); then ta+=("$a"); tc+=("$c"); tm+=("$m"); tp+=("$p"); fi
      done
      cd "$SRC"
      a=$(printf '%s\n' "${ta[@]}" | median)
      c=$(printf '%s\n' "${tc[@]}" | median)
      m=$(printf '%s\n' "${tm[@]}" | median)
      p=$(printf '%s\n' "${tp[@]}" | median)
      FLOOR_ROWS+=("| $n | $temp | $(ms "$a") | $(ms "$c") | $(ms "$m") | $(ms "$p") | $(ratio "$a" "$c") | $(ratio "$a" "$m") | $(ratio "$a" "$p") | $(uptime | sed 's/.*load average: \([0-9.]*\).*/\1/') |")
      if [[ $n == 100000 && $temp == warm ]]; then
        local ac am
        ac=$(ratio "$a" "$c") am=$(ratio "$a" "$m")
        FLOOR_TARGETS+=("| a/c at N = $n, warm | $ac | 0.75 | $(verdict "$ac" 0.75) |")
        FLOOR_TARGETS+=("| a/m at N = $n, warm | $am | 1.5 | $(verdict "$am" 1.5) |")
      fi
      echo "   $temp: quarvel $(ms "$a") ms, cat $(ms "$c") ms, minimal reader $(ms "$m") ms, 8 cats $(ms "$p") ms"
    done
    if (( CAN_COUNT && n >= 10000 )); then
      local qi mi
      qi=$(cd "$dir/out" && instructions "$files" run_quarvel "$dir" "$NOOP")
      mi=$(instructions "$files" "$FLOOR_READER" "$list")
      COUNT_ROWS+=("| $n | $qi | $mi |")
    fi
    if (( n >= 10000 )); then
      STRACE_ROWS+=("| quarvel, N = $n | $(syscalls "$dir" "$files") |")
      STRACE_ROWS+=("| quarvel-query shadowed, N = $n | $(syscalls "$dir" "$files" shadowed) |")
    fi
  done
  # 1,000 modules beside 100,000 other entries: in the library, which the
  # program's modules find at once, and in the program's directory, which
  # every module of the library tries first.
  local base=$WORK/F1000 where
  for where in lib prog; do
    dir=$WORK/huge-$where
    make_program "$dir" --shape mixed --modules 1000 --init-percent 25 --seed 1
    if [[ ! -e $dir/$where/Pad099999.o ]]; then
      (cd "$dir/$where" && seq -f "Pad%06g.o" 0 99999 | xargs touch)
    fi
    local files ta=() tb=()
    files=$(wc -l <"$base/objects.list")
    for round in $(seq 0 "$REPS"); do
      a=$(cd "$base/out" && micros run_quarvel "$base" "$NOOP")
      b=$(cd "$dir/out" && micros run_quarvel "$dir" "$NOOP")
      if (( round > 0 )); then ta+=("$a"); tb+=("$b"); fi
    done
    a=$(printf '%s\n' "${ta[@]}" | median)
    b=$(printf '%s\n' "${tb[@]}" | median)
    local label="library"
    [[ $where == prog ]] && label="program's directory (tried first by every module)"
    LISTING_ROWS+=("| 1000 modules, 100,000 more entries in the $label | $(ms "$a") | $(ms "$b") | $(ratio "$b" "$a") | $(syscalls "$dir" "$files") |")
    echo "   100,000 more entries in $where: $(ms "$a") ms without, $(ms "$b") ms with"
  done
}
(( FLOOR )) && floor_run

# ---------------------------------------------------------------------------
# The table.

first=${SIZES%% *}
last=${SIZES##* }
row() {
  local n=$1
  printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$n" "${OBJS[$n]}" \
    "$(awk -v b="${BYTES[$n]}" 'BEGIN { printf "%.1f", b / 1048576 }')" \
    "$(ms "${A[$n]}")" "$(ms "${B[$n]}")" "$(ms "${C[$n]}")" "$(ms "${D[$n]}")" \
    "$(ratio "${A[$n]}" "${B[$n]}")" "$(ratio "${A[$n]}" "${C[$n]}")" \
    "$(ratio "${A[$n]}" "${D[$n]}")" "$(ratio "${C[$n]}" "${D[$n]}")" \
    "$(( (RSS[$n] + 1023) / 1024 ))" "${LINKED[$n]}"
}

scale=$(ratio "${A[$last]}" "${A[$first]}")
scale_limit=$(awk -v a="$last" -v b="$first" 'BEGIN { print 1.1 * a / b }')
rss_mib=$(awk -v k="${RSS[$last]}" 'BEGIN { printf "%.1f", k / 1024 }')

table() {
  echo "| N | objects read | MiB | a quarvel, no-op tools (ms) | b readelf -s (ms) | c cat (ms) | d ld (ms) | a/b | a/c | a/d | c/d | quarvel peak RSS (MiB) | real link runs |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|"
  for n in $SIZES; do row "$n"; done
  echo
  echo "Fixed part of a (quarvel on a two-module program, with the start of the no-op as and ld):"
  echo "$(ms "$FIXED") ms. For comparison, \`/bin/true\` takes $(ms "$TRUE_US") ms here."
  echo
  echo "| Target | Figure | Limit | |"
  echo "|---|---|---|---|"
  for n in $SIZES; do
    local r
    r=$(ratio "${A[$n]}" "${B[$n]}")
    echo "| a/b at N = $n | $r | 0.7 | $(verdict "$r" 0.7) |"
  done
  for n in $SIZES; do
    local r
    r=$(ratio "${A[$n]}" "${D[$n]}")
    echo "| a/d at N = $n | $r | 0.1 | $(verdict "$r" 0.1) |"
  done
  echo "| a($last)/a($first) | $scale | $scale_limit | $(verdict "$scale" "$scale_limit") |"
  echo "| peak RSS at N = $last (MiB) | $rss_mib | 64 | $(verdict "$rss_mib" 64) |"
  echo
  if [[ -n ${LINK_US[$first]:-} ]]; then
    echo "The writes to the disk of a link with the real as and ld and a depfile (the program"
    echo "before its rename, then the depfile, then the directory): quarvel's time in fsync"
    echo "(strace -T) against the whole link's."
    echo
    echo "| N | link (ms) | fsync calls | in fsync (ms) | share | Limit | |"
    echo "|---|---|---|---|---|---|---|"
    for n in $SIZES; do
      local share
      share=$(awk -v s="${SYNC_US[$n]}" -v l="${LINK_US[$n]}" 'BEGIN { printf "%.3f", s / l }')
      echo "| $n | $(ms "${LINK_US[$n]}") | ${SYNCS[$n]} | $(ms "${SYNC_US[$n]}") | $share | $(limit_cells "$n" "$first" "$share" 0.05) |"
    done
  else
    echo "The writes to the disk: not measured, strace is not installed (scripts/deps.sh --for-tests)."
  fi
  echo
  echo "quarvel-query against quarvel's own discovery, side by side in the same rounds:"
  echo "e is quarvel stopped right after discovery (an -outdir that does not exist), q is"
  echo "quarvel-query json on the same program, writing the whole catalogue."
  echo
  echo "| N | e quarvel's discovery (ms) | q quarvel-query json (ms) | q/e | Limit | |"
  echo "|---|---|---|---|---|---|"
  # The limit holds for the largest program; at the smaller sizes the
  # fixed cost of a process start weighs more and the figure is shown alone.
  for n in $SIZES; do
    local r
    r=$(ratio "${Q[$n]}" "${E[$n]}")
    echo "| $n | $(ms "${E[$n]}") | $(ms "${Q[$n]}") | $r | $(limit_cells "$n" "$last" "$r" 1.3) |"
  done
  echo
  echo "The dominator tree of the import graph and each module's retained size (what leaves"
  echo "the program with it), on generated graphs in memory (medians of $REPS runs):"
  echo
  echo "$DOM_TABLE"
  if (( ${#SHAPE_ROWS[@]} )); then
    echo
    echo "| Large and deep program (no-op tools) | modules | import depth | quarvel (ms) | peak RSS | ModuleList order vs recursive walk |"
    echo "|---|---|---|---|---|---|"
    printf '%s\n' "${SHAPE_ROWS[@]}"
  fi
  if (( ${#MILLION_ROWS[@]} )); then
    echo
    echo "| Peak memory at a million modules (no-op tools) | modules found | peak RSS (MiB) | bytes a module | Limit | |"
    echo "|---|---|---|---|---|---|"
    printf '%s\n' "${MILLION_ROWS[@]}"
  fi
  if (( ${#VIEW_ROWS[@]} )); then
    echo
    echo "| quarvel-query, N modules | order (ms) | json with sizes and retained (ms) | json/order | json µs a module |"
    echo "|---|---|---|---|---|"
    printf '%s\n' "${VIEW_ROWS[@]}"
    echo
    echo "| quarvel-query diff, N modules | json (ms) | diff of the program with itself, both found (ms) | diff/json | Limit | | diff of its saved json document with the program found (ms) | diff/json |"
    echo "|---|---|---|---|---|---|---|---|"
    printf '%s\n' "${DIFF_ROWS[@]}"
    echo
    echo "| quarvel-query report, N modules | json (ms) | report (ms) | report/json | Limit | |"
    echo "|---|---|---|---|---|---|"
    printf '%s\n' "${REPORT_ROWS[@]}"
    echo
    echo "| report page, N modules | json document (bytes) | page (bytes) | code around the data (bytes) | data/json | Limit | |"
    echo "|---|---|---|---|---|---|---|"
    printf '%s\n' "${SIZE_ROWS[@]}"
    echo
    echo "The page in headless Chromium from file:// (bench/report-load.py, medians of 3 loads),"
    echo "in ms: navigation start to the end of the load event, then a click on Retained until"
    echo "the rows are drawn, a jump to the middle of the table, a letter typed into the filter,"
    echo "and opening the treemap, each until the next frame."
    echo
    echo "| report page, N modules | MiB | load (ms) | Limit | | sort | scroll | filter | treemap |"
    echo "|---|---|---|---|---|---|---|---|---|"
    printf '%s\n' "${LOAD_ROWS[@]}"
    echo
    echo "The treemap of the same pages (bench/report-load.py): its first screen, a click on the"
    echo "largest rectangle that zooms, and the toggle that groups by object directory, each in ms"
    echo "until the view is drawn and the next frame, with the rectangles drawn."
    echo
    echo "| treemap, N modules | first screen (ms) | rectangles | zoom (ms) | rectangles | by directory (ms) | rectangles | Limit (ms, rectangles) | |"
    echo "|---|---|---|---|---|---|---|---|---|"
    printf '%s\n' "${TREEMAP_ROWS[@]}"
    echo
    echo "| quarvel-query graph --svg, N modules | time (ms) | exit status | |"
    echo "|---|---|---|---|"
    printf '%s\n' "${GRAPH_ROWS[@]}"
  fi
  if (( ${#FLOOR_ROWS[@]} )); then
    echo
    echo "Discovery at the floor: quarvel with no-op tools (a) against reading the same object"
    echo "files with nothing else: c, \`cat\` (as few as the argument limit allows, one after"
    echo "another, through xargs); m, the minimal reader \`bench/floor_reader.cpp\` (open, fstat,"
    echo "one pread, close a file); p, 8 cats at once. Warm: the files in the page cache; cold:"
    echo "the page cache dropped before each command (medians of 3). The programs are of the"
    echo "mixed shape with an initialisation body in a quarter of the modules, so that the"
    echo "largest still links (\`m2objgen program --init-percent 25\`)."
    echo
    echo "| N | cache | a quarvel (ms) | c cat (ms) | m minimal reader (ms) | p 8 cats (ms) | a/c | a/m | a/p | load |"
    echo "|---|---|---|---|---|---|---|---|---|---|"
    printf '%s\n' "${FLOOR_ROWS[@]}"
    echo
    echo "| Target | Figure | Limit | |"
    echo "|---|---|---|---|"
    local r
    for r in "${FLOOR_TARGETS[@]}"; do echo "$r"; done
    echo
    if (( ${#COUNT_ROWS[@]} )); then
      echo "Instructions a module (perf stat, warm, one run each; quarvel's take in its no-op tools):"
      echo
      echo "| N | quarvel user | quarvel kernel | minimal reader user | minimal reader kernel |"
      echo "|---|---|---|---|---|"
      printf '%s\n' "${COUNT_ROWS[@]}"
      echo
    else
      echo "Instructions a module: not counted, as perf stat counts no instructions on this machine."
      echo
    fi
    echo "System calls a module found (strace -c of the program's own process, over the object"
    echo "files it reads), and in all: getdents64 (directory listings), access and the failed calls."
    echo
    echo "| Run | calls a module | openat | newfstatat | pread64 | close | getdents64 | access | failed |"
    echo "|---|---|---|---|---|---|---|---|---|"
    printf '%s\n' "${STRACE_ROWS[@]}"
    echo
    echo "A directory of many other entries (side by side in the same rounds, medians; the"
    echo "system calls are those of the run with the entries):"
    echo
    echo "| Program | without (ms) | with (ms) | with/without | calls a module | openat | newfstatat | pread64 | close | getdents64 | access | failed |"
    echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
    printf '%s\n' "${LISTING_ROWS[@]}"
  fi
  if (( ${#CYCLE_ROWS[@]} )); then
    echo
    echo "| Cycle-heavy program (no-op tools, warnings to /dev/null) | quarvel peak RSS (MiB) | Limit | | quarvel-query json peak RSS (MiB) | Limit | |"
    echo "|---|---|---|---|---|---|---|"
    printf '%s\n' "${CYCLE_ROWS[@]}"
  fi
}

echo
table

if (( RESULTS )); then
  {
    echo "# Benchmark results"
    echo
    echo "Written by \`bench/run-bench.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'), on a machine with"
    echo "$(nproc) cores ($(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1))."
    echo "Medians of $REPS rounds in which the four commands alternate, after one warm-up round;"
    echo "the object files are in the page cache. Programs from \`m2objgen program --shape mixed\`:"
    echo "each module imports up to 8 earlier modules and SystemRTS, half have an initialisation"
    echo "body and a quarter both bodies, each defines about 40 procedures and references a few of"
    echo "its imports' procedures; the objects are spread over the program's directory, an -indir"
    echo "and the library (\"M2Lv3:\"). Before it was measured, every program was linked with the"
    echo "real tools; its ModuleList order (the link script) matched the recursive discovery walk,"
    echo "and it ran under qemu-ppc with its init and term lines in that order (last column)."
    echo
    echo "- a: \`quarvel\` with \`QUARVEL_TOOLPREFIX\` pointing at no-op \`as\` and \`ld\` (Quarvel's own work)"
    echo "- b: \`powerpc-linux-gnu-readelf -s\` over the same object files"
    echo "- c: \`cat\` of the same files to /dev/null"
    echo "- d: the real link, the \`ld\` command line that quarvel echoes"
    echo "- c/d: the read floor against the link; no program that opens and reads every object"
    echo "  file comes below it in a/d"
    echo
    table
  } >"$SRC/bench/RESULTS.md"
  echo
  echo "Written to bench/RESULTS.md"
fi
