#!/usr/bin/env bash
# Whole runs of the built tools on a warm 1 GiB file, each as a ratio to the in-place durable
# copy it must at least cost: dd if=F of=F bs=1M conv=notrunc,fsync on the same file. Each run
# sits between two runs of that floor and is divided by their mean, so storage that speeds up
# or slows down during the loop moves both alike; the medians of the ratios over ROUNDS rounds
# are shown, with the spread (lowest and highest ratio) as a measure of the noise, and the peak
# memory (max RSS) of each. Two columns: tmpfs (/dev/shm), where writing costs next to nothing
# and the tools' own work shows plainly, and the disk (WORK_DIR). Each with all cores and
# bound to two (taskset -c 0,1, the floor too): VRLX with 1 and 10 pens on random bytes, VRLXT E
# with 1 and 10 pens on printable text, and the engine with a cipher that does nothing
# (null_sweep). Then the time of a run on a 1 KiB file, and a table of every figure against its
# goal. Every file is written in 1 MiB blocks: a file made by small writes (head -c) can take
# three times as long to rewrite, which would flatter the ratios.
#
#   bench/sweep_bench.sh [BUILD_DIR [WORK_DIR]]
#
# BUILD_DIR defaults to build/release; WORK_DIR (default /var/tmp) needs 1 GiB free, on the
# disk to be measured, and so does /dev/shm (TMPFS_DIR names another tmpfs; without 1 GiB
# free, or set empty, the tmpfs column is skipped with a message). ROUNDS (default 9) sets the
# rounds; MORE=1 adds other zone and stretch sizes of the engine and other encryptors where
# installed. On a shared machine CORES binds every run to those cores (as taskset -c takes
# them) and TWO_CORES names the two (default 0,1). With ROUNDS=9 a run takes about 2 minutes
# on a fast disk (more on a slow one), with MORE=1 about 3. Uses only dd, tr, /usr/bin/time, taskset, df,
# stat, awk and the tools compared.
set -euo pipefail
# Decimal points in the times, whatever the user's locale.
export LC_ALL=C
cd "$(dirname "$0")/.."

build=$(cd "${1:-build/release}" && pwd)
disk_root=${2:-/var/tmp}
tmpfs_root=${TMPFS_DIR-/dev/shm}
vrlx=$build/binary_tool/VRLX
vrlxt=$build/text_tool/VRLXT
null_sweep=$build/bench/null_sweep
rounds=${ROUNDS:-9}
two_cores=${TWO_CORES:-0,1}
for program in "$vrlx" "$vrlxt" "$null_sweep" /usr/bin/time dd tr taskset df awk; do
  command -v "$program" >/dev/null || { echo "missing: $program" >&2; exit 1; }
done

# The goals: the ratio on all cores, and pinned to two cores on tmpfs and on the disk; the peak
# memory; the run on a 1 KiB file.
goal_all=1.0
goal_two_tmpfs=2.0
goal_two_disk=1.2
goal_rss_mib=64
goal_small_ms=2.3

mib=$((1 << 20))
file_kib=$((1024 * 1024))
ten_pens=(1.5 2.5 3.5 4.5 5.5 6.5 7.5 8.5 9.5 10.5)
# Empty, or a taskset prefix that binds the floor and the subject alike.
everywhere=()
[[ -n ${CORES:-} ]] && everywhere=(taskset -c "$CORES")
all_cores_name="all cores"
[[ -n ${CORES:-} ]] && all_cores_name="cores $CORES"
bound=("${everywhere[@]}")

# Room for the 1 GiB file and its journal, in KiB free at "$1".
has_room() {
  local free
  free=$(df -Pk "$1" | awk 'NR == 2 { print $4 }')
  ((free >= file_kib + 64 * 1024))
}

columns=(disk)
if [[ -z $tmpfs_root ]]; then
  echo "TMPFS_DIR is empty: no tmpfs column."
elif [[ ! -d $tmpfs_root || $(stat -f -c %T "$tmpfs_root") != tmpfs ]]; then
  echo "$tmpfs_root is not a tmpfs: no tmpfs column."
elif ! has_room "$tmpfs_root"; then
  echo "$tmpfs_root has less than 1.06 GiB free: no tmpfs column."
else
  columns=(tmpfs disk)
fi
has_room "$disk_root" || { echo "$disk_root needs 1.06 GiB free" >&2; exit 1; }

work=
trap 'rm -rf "$work"' EXIT

# Seconds of one run of "$@", its output discarded; its peak memory in KiB is left in rss.txt.
seconds() {
  local start end
  start=$(date +%s.%N)
  "${bound[@]}" /usr/bin/time -f %M -o rss.txt "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -v start="$start" -v end="$end" 'BEGIN { print end - start }'
}

copy_floor() {
  seconds dd if="$subject_file" of="$subject_file" bs=1M conv=notrunc,fsync status=none
}

median() {
  sort -g | awk '{ value[NR] = $1 } END { print (NR % 2) ? value[(NR + 1) / 2] : (value[NR / 2] + value[NR / 2 + 1]) / 2 }'
}

# 1 when $1 is at most $2.
within() {
  awk -v value="$1" -v goal="$2" 'BEGIN { print (value <= goal) ? 1 : 0 }'
}

# What the table shows, by "row|column" (column: tmpfs or disk, then all or two) and by row.
declare -A median_of peak_of
rows=()

# One line: over $rounds rounds of floor, subject, floor, the median ratio of the subject to
# the mean of its two floors, the lowest and highest ratio, the median times, the subject's
# peak memory and the goal the median is held to; the median and peak are kept for the table.
measure() {
  local label=$1 cell=$2 goal=$3
  shift 3
  local ratios=() subjects=() floors=() worst_peak=0 before after subject peak
  before=$(copy_floor)
  for ((round = 0; round < rounds; round++)); do
    subject=$(seconds "$@")
    peak=$(tail -n 1 rss.txt)
    after=$(copy_floor)
    ratios+=("$(awk -v s="$subject" -v a="$before" -v b="$after" 'BEGIN { print 2 * s / (a + b) }')")
    subjects+=("$subject")
    floors+=("$before")
    ((peak > worst_peak)) && worst_peak=$peak
    before=$after
  done
  floors+=("$before")
  local sorted middle verdict=
  sorted=$(printf '%s\n' "${ratios[@]}" | sort -g)
  middle=$(median <<<"$sorted")
  if [[ -n $goal ]]; then
    verdict="goal <= ${goal}x: met"
    (($(within "$middle" "$goal"))) || verdict="goal <= ${goal}x: MISSED"
  fi
  printf '%-36s %6.3fx  (%5.3f..%5.3f)  %5.3f s vs dd %5.3f s  max RSS %6d KiB  %s\n' "$label" \
    "$middle" "$(head -n 1 <<<"$sorted")" "$(tail -n 1 <<<"$sorted")" \
    "$(printf '%s\n' "${subjects[@]}" | median)" "$(printf '%s\n' "${floors[@]}" | median)" \
    "$worst_peak" "$verdict"
  [[ -n $cell ]] || return 0
  [[ -n ${peak_of[$label]:-} ]] || { rows+=("$label"); peak_of[$label]=0; }
  median_of[$label|$cell]=$middle
  local kept=${peak_of[$label]}
  if ((worst_peak > kept)); then peak_of[$label]=$worst_peak; fi
}

# A warm 1 GiB file of random bytes, or of printable text (95 printable characters and a line
# end, through a byte map), written in 1 MiB blocks.
make_file() {
  local kind=$1
  if [[ $kind == binary ]]; then
    dd if=/dev/urandom of="$subject_file" bs=1M count=1024 status=none
  else
    local map="" byte
    for ((byte = 0; byte < 256; byte++)); do
      if ((byte % 40 == 39)); then map+='\012'; else map+=$(printf '\\%03o' $((32 + byte % 95))); fi
    done
    # Exactly 1 GiB through the map, so that no stage of the pipe ends early on a closed pipe.
    dd if=/dev/urandom bs=1M count=1024 status=none | LC_ALL=C tr '\000-\377' "$map" |
      dd of="$subject_file" bs=1M count=1024 iflag=fullblock status=none
  fi
  cat "$subject_file" >/dev/null
}

# The rows of one column on the file of one kind, on all cores and then on two.
runs_on() {
  local column=$1 kind=$2 cores what="random bytes"
  subject_file=BENCH.DAT
  if [[ $kind == text ]]; then
    subject_file=BENCH.TXT
    what="printable text"
  fi
  make_file "$kind"
  for cores in all two; do
    local goal=$goal_all
    bound=("${everywhere[@]}")
    if [[ $cores == two ]]; then
      bound=(taskset -c "$two_cores")
      goal=$goal_two_disk
      [[ $column == tmpfs ]] && goal=$goal_two_tmpfs
      echo "$column ($work), $what, on two cores (taskset -c $two_cores):"
    else
      echo "$column ($work), $what, on $all_cores_name:"
    fi
    local cell="$column $cores"
    if [[ $kind == binary ]]; then
      measure "VRLX, 1 pen" "$cell" "$goal" "$vrlx" "$subject_file" 1.5
      measure "VRLX, 10 pens" "$cell" "$goal" "$vrlx" "$subject_file" "${ten_pens[@]}"
      if [[ $cores == all ]]; then
        measure "engine alone (no cipher), 1 pen" "$cell" "$goal" "$null_sweep" $((64 * mib)) $mib \
          "$subject_file" 1.5
      fi
    else
      measure "VRLXT E, 1 pen (text)" "$cell" "$goal" "$vrlxt" E "$subject_file" 1.5
      measure "VRLXT E, 10 pens (text)" "$cell" "$goal" "$vrlxt" E "$subject_file" "${ten_pens[@]}"
    fi
  done
  bound=("${everywhere[@]}")
  if [[ $kind == binary && ${MORE:-0} == 1 ]]; then
    local sizes zone stretch
    echo "$column ($work), $what, other sizes and tools, on $all_cores_name:"
    for sizes in "1 1" "4 1" "16 1" "16 4" "32 1" "64 1" "64 4"; do
      read -r zone stretch <<<"$sizes"
      measure "engine alone, zone $zone, stretch $stretch MiB" "" "" "$null_sweep" $((zone * mib)) \
        $((stretch * mib)) "$subject_file" 1.5
    done
    # A second 1 GiB file: on the disk only, so that tmpfs needs no more than the one.
    if [[ $column == disk ]] && command -v openssl >/dev/null; then
      measure "openssl enc -chacha20 to a new file" "" "" openssl enc -chacha20 -pbkdf2 -pass pass:bench \
        -in "$subject_file" -out BENCH.ENC
      rm -f BENCH.ENC
    fi
  fi
  rm -f "$subject_file"
}

# The median of a list of numbers, one a line, its lowest and highest and their mean.
spread() {
  sort -g | awk '{ value[NR] = $1; sum += $1 }
    END { printf "%.2f ms (%.2f..%.2f, mean %.2f)", (NR % 2) ? value[(NR + 1) / 2] : (value[NR / 2] + value[NR / 2 + 1]) / 2, value[1], value[NR], sum / NR }'
}

declare -A small_ms_of
# Runs of VRLX with 10 pens on a 1 KiB file, process start included: the median time of one,
# which a slow synchronisation now and then on a shared disk does not move. Each alternates
# with a durable copy of the file onto itself, whose time shows what a synchronisation costs
# on that storage at the moment.
small_file() {
  local column=$1 runs=50 start end run tool=() floor=()
  head -c 1024 /dev/urandom >SMALL.DAT
  for ((run = 0; run < runs; run++)); do
    start=$EPOCHREALTIME
    "${bound[@]}" "$vrlx" SMALL.DAT "${ten_pens[@]}" >/dev/null
    end=$EPOCHREALTIME
    tool+=("$(awk -v start="$start" -v end="$end" 'BEGIN { print (end - start) * 1000 }')")
    start=$EPOCHREALTIME
    "${bound[@]}" dd if=SMALL.DAT of=SMALL.DAT bs=1k conv=notrunc,fsync status=none
    end=$EPOCHREALTIME
    floor+=("$(awk -v start="$start" -v end="$end" 'BEGIN { print (end - start) * 1000 }')")
  done
  small_ms_of[$column]=$(printf '%s\n' "${tool[@]}" | median)
  echo "$column ($work), VRLX, 10 pens, 1 KiB file, $runs runs:"
  echo "  $(printf '%s\n' "${tool[@]}" | spread) a run, process start included;"
  echo "  dd if=F of=F bs=1k conv=notrunc,fsync $(printf '%s\n' "${floor[@]}" | spread)"
  rm -f SMALL.DAT
}

echo "Ratio to dd if=F of=F bs=1M conv=notrunc,fsync on the same file, $rounds rounds (median, lowest..highest):"
for column in "${columns[@]}"; do
  root=$disk_root
  [[ $column == tmpfs ]] && root=$tmpfs_root
  work=$(mktemp -d "$root/VBXXXXXX")
  cd "$work"
  echo
  runs_on "$column" binary
  runs_on "$column" text
  small_file "$column"
  cd /
  rm -rf "$work"
  work=
done

# A cell of the table: the median ratio, marked when it misses its goal.
cell() {
  local value=${median_of[$1|$2]:-}
  if [[ -z $value ]]; then
    printf ' %9s' -
  elif (($(within "$value" "$3"))); then
    printf ' %8.3fx' "$value"
  else
    printf ' %7.3fx*' "$value"
  fi
}

echo
echo "Against the goals (* marks a figure that misses its goal):"
printf '%-36s %9s %9s %9s %9s %10s\n' "" "tmpfs" "disk" "tmpfs" "disk" "max RSS"
printf '%-36s %19s %19s\n' "" "$all_cores_name" "two cores"
printf '%-36s %8sx %8sx %8sx %8sx %6s MiB\n' "goal, at most" $goal_all $goal_all $goal_two_tmpfs \
  $goal_two_disk $goal_rss_mib
for row in "${rows[@]}"; do
  printf '%-36s' "$row"
  cell "$row" "tmpfs all" $goal_all
  cell "$row" "disk all" $goal_all
  cell "$row" "tmpfs two" $goal_two_tmpfs
  cell "$row" "disk two" $goal_two_disk
  peak_kib=${peak_of[$row]}
  peak_mib=$(((peak_kib + 1023) / 1024))
  mark=" "
  ((peak_mib <= goal_rss_mib)) || mark="*"
  printf ' %6d MiB%s\n' "$peak_mib" "$mark"
done
for column in "${columns[@]}"; do
  mark=" "
  (($(within "${small_ms_of[$column]}" $goal_small_ms))) || mark="*"
  printf '%-36s %7.2f ms%s (median; goal at most %s ms)\n' "VRLX, 10 pens, 1 KiB file, $column" \
    "${small_ms_of[$column]}" "$mark" $goal_small_ms
done
