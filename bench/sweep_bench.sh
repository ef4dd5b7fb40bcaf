#!/usr/bin/env bash
# Whole runs of the built tools on a warm 1 GiB file, each as a ratio to the in-place durable
# copy it must at least cost: dd if=F of=F bs=1M conv=notrunc,fsync. Each run sits between two
# runs of that floor and is divided by their mean, so a disk that speeds up or slows down
# during the loop moves both alike; the medians of the ratios over ROUNDS rounds are shown,
# with the spread (lowest and highest ratio) as a measure of the noise, and the peak memory
# (max RSS) of each. Then the same with every program bound to two cores (taskset -c 0,1), the
# engine with a cipher that does nothing (null_sweep), and the time of a run on a 1 KiB file.
#
#   bench/sweep_bench.sh [BUILD_DIR [WORK_DIR]]
#
# BUILD_DIR defaults to build/release; WORK_DIR (default /var/tmp) needs 1 GiB free, on the
# disk to be measured. ROUNDS (default 9) sets the rounds; MORE=1 adds other zone and stretch
# sizes of the engine and other encryptors where installed. On a shared machine CORES binds
# every run to those cores (as taskset -c takes them) and TWO_CORES names the two (default 0,1). Uses only dd, /usr/bin/time,
# taskset and the tools compared.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(cd "${1:-build/release}" && pwd)
work_root=${2:-/var/tmp}
vrlx=$build/binary_tool/VRLX
vrlxt=$build/text_tool/VRLXT
null_sweep=$build/bench/null_sweep
rounds=${ROUNDS:-9}
for program in "$vrlx" "$vrlxt" "$null_sweep" /usr/bin/time dd taskset; do
  command -v "$program" >/dev/null || { echo "missing: $program" >&2; exit 1; }
done

work=$(mktemp -d "$work_root/VBXXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
echo "Making a 1 GiB file in $work ..."
dd if=/dev/urandom of=BENCH.DAT bs=1M count=1024 status=none
cat BENCH.DAT >/dev/null

ten_pens=(1.5 2.5 3.5 4.5 5.5 6.5 7.5 8.5 9.5 10.5)
# Empty, or a taskset prefix that binds the floor and the subject alike.
everywhere=()
[[ -n ${CORES:-} ]] && everywhere=(taskset -c "$CORES")
bound=("${everywhere[@]}")

# Seconds of one run of "$@", its output discarded; its peak memory in KiB is left in rss.txt.
seconds() {
  local start end
  start=$(date +%s.%N)
  "${bound[@]}" /usr/bin/time -f %M -o rss.txt "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -v start="$start" -v end="$end" 'BEGIN { print end - start }'
}

copy_floor() {
  seconds dd if=BENCH.DAT of=BENCH.DAT bs=1M conv=notrunc,fsync status=none
}

median() {
  sort -g | awk '{ value[NR] = $1 } END { print (NR % 2) ? value[(NR + 1) / 2] : (value[NR / 2] + value[NR / 2 + 1]) / 2 }'
}

# One line: over $rounds rounds of floor, subject, floor, the median ratio of the subject to
# the mean of its two floors, the lowest and highest ratio, the median times, and the
# subject's peak memory.
measure() {
  local label=$1
  shift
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
  local sorted
  sorted=$(printf '%s\n' "${ratios[@]}" | sort -g)
  printf '%-40s %6.3fx  (%5.3f..%5.3f)  %5.2f s vs dd %5.2f s  max RSS %6d KiB\n' "$label" \
    "$(median <<<"$sorted")" "$(head -n 1 <<<"$sorted")" "$(tail -n 1 <<<"$sorted")" \
    "$(printf '%s\n' "${subjects[@]}" | median)" "$(printf '%s\n' "${floors[@]}" | median)" "$worst_peak"
}

tools() {
  measure "VRLX, 1 pen" "$vrlx" BENCH.DAT 1.5
  measure "VRLX, 10 pens" "$vrlx" BENCH.DAT "${ten_pens[@]}"
  measure "VRLXT E, 1 pen" "$vrlxt" E BENCH.DAT 1.5
  measure "VRLXT E, 10 pens" "$vrlxt" E BENCH.DAT "${ten_pens[@]}"
}

echo
echo "Ratio to dd if=F of=F bs=1M conv=notrunc,fsync, $rounds rounds (median, lowest..highest):"
tools
mib=$((1 << 20))
measure "engine alone (no cipher), 1 pen" "$null_sweep" $((64 * mib)) $mib BENCH.DAT 1.5
echo
two_cores=${TWO_CORES:-0,1}
echo "The same on two cores (taskset -c $two_cores, the floor too):"
bound=(taskset -c "$two_cores")
tools
bound=("${everywhere[@]}")

if [[ ${MORE:-0} == 1 ]]; then
  echo
  for sizes in "1 1" "4 1" "16 1" "16 4" "32 1" "64 1" "64 4"; do
    read -r zone stretch <<<"$sizes"
    measure "engine alone, zone $zone, stretch $stretch MiB" "$null_sweep" $((zone * mib)) $((stretch * mib)) \
      BENCH.DAT 1.5
  done
  if command -v openssl >/dev/null; then
    measure "openssl enc -chacha20 to a new file" openssl enc -chacha20 -pbkdf2 -pass pass:bench -in BENCH.DAT \
      -out BENCH.ENC
    rm -f BENCH.ENC
  fi
fi

echo
head -c 1024 /dev/urandom >SMALL.DAT
runs=50
start=$(date +%s.%N)
for ((run = 0; run < runs; run++)); do "${bound[@]}" "$vrlx" SMALL.DAT "${ten_pens[@]}" >/dev/null; done
end=$(date +%s.%N)
printf 'VRLX, 10 pens, 1 KiB file: %.2f ms a run (mean of %d, process start included)\n' \
  "$(awk -v start="$start" -v end="$end" -v runs="$runs" 'BEGIN { print (end - start) * 1000 / runs }')" "$runs"
