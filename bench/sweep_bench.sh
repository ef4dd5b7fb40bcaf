#!/usr/bin/env bash
# Whole runs of the built tools on a warm 1 GiB file, each as a ratio to the in-place durable
# copy it must at least cost: dd if=F of=F bs=1M conv=notrunc,fsync, timed just before it. Also
# the engine with a cipher that does nothing (null_sweep), at the zone and stretch sizes the
# tools use and at others, a one-sweep encryptor to a new file and one in place where installed, the
# peak memory (max RSS) of each, and the time of a run on a 1 KiB file.
#
#   bench/sweep_bench.sh [BUILD_DIR [WORK_DIR]]
#
# BUILD_DIR defaults to build/release; WORK_DIR (default /var/tmp) needs 1 GiB free, on the
# disk to be measured. Uses only dd, /usr/bin/time and the tools compared.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(cd "${1:-build/release}" && pwd)
work_root=${2:-/var/tmp}
vrlx=$build/binary_tool/VRLX
vrlxt=$build/text_tool/VRLXT
null_sweep=$build/bench/null_sweep
repeats=${REPEATS:-3}
for program in "$vrlx" "$vrlxt" "$null_sweep" /usr/bin/time dd; do
  command -v "$program" >/dev/null || { echo "missing: $program" >&2; exit 1; }
done

work=$(mktemp -d "$work_root/VBXXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
echo "Making a 1 GiB file in $work ..."
dd if=/dev/urandom of=BENCH.DAT bs=1M count=1024 status=none
cat BENCH.DAT >/dev/null

ten_pens=(1.5 2.5 3.5 4.5 5.5 6.5 7.5 8.5 9.5 10.5)

# Seconds of one run of "$@", its output discarded; its peak memory in KiB is left in rss.txt.
seconds() {
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f %M -o rss.txt "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -v start="$start" -v end="$end" 'BEGIN { print end - start }'
}

copy_floor() {
  seconds dd if=BENCH.DAT of=BENCH.DAT bs=1M conv=notrunc,fsync status=none
}

median() {
  sort -g | awk '{ value[NR] = $1 } END { print (NR % 2) ? value[(NR + 1) / 2] : (value[NR / 2] + value[NR / 2 + 1]) / 2 }'
}

# One line: over $repeats pairs of (dd, subject) run back to back, the median of the ratios and
# the ratio of the best times (steadier on a shared disk), and the subject's peak memory.
measure() {
  local label=$1
  shift
  local ratios=() worst_peak=0 floor subject peak best_floor=999999 best_subject=999999
  for ((round = 0; round < repeats; round++)); do
    floor=$(copy_floor)
    subject=$(seconds "$@")
    peak=$(tail -n 1 rss.txt)
    ratios+=("$(awk -v a="$subject" -v b="$floor" 'BEGIN { print a / b }')")
    ((peak > worst_peak)) && worst_peak=$peak
    best_floor=$(awk -v a="$best_floor" -v b="$floor" 'BEGIN { print (b < a) ? b : a }')
    best_subject=$(awk -v a="$best_subject" -v b="$subject" 'BEGIN { print (b < a) ? b : a }')
  done
  printf '%-40s %6.3fx  best %6.3fx  (best %5.2f s vs dd %5.2f s)  max RSS %6d KiB\n' "$label" \
    "$(printf '%s\n' "${ratios[@]}" | median)" "$(awk -v a="$best_subject" -v b="$best_floor" 'BEGIN { print a / b }')" \
    "$best_subject" "$best_floor" "$worst_peak"
}

echo
echo "Ratio to dd if=F of=F bs=1M conv=notrunc,fsync ($repeats pairs: median, and best to best), journal on:"
measure "VRLX, 1 pen" "$vrlx" BENCH.DAT 1.5
measure "VRLX, 10 pens" "$vrlx" BENCH.DAT "${ten_pens[@]}"
measure "VRLXT E, 1 pen" "$vrlxt" E BENCH.DAT 1.5
measure "VRLXT E, 10 pens" "$vrlxt" E BENCH.DAT "${ten_pens[@]}"
mib=$((1 << 20))
measure "engine alone (no cipher), 1 pen" "$null_sweep" $((8 * mib)) $mib BENCH.DAT 1.5
measure "engine alone (no cipher), 10 pens" "$null_sweep" $((8 * mib)) $mib BENCH.DAT "${ten_pens[@]}"
for sizes in "1 1" "4 4" "4 1" "16 1" "16 4" "16 16"; do
  read -r zone stretch <<<"$sizes"
  measure "engine alone, zone $zone, stretch $stretch MiB" "$null_sweep" $((zone * mib)) $((stretch * mib)) \
    BENCH.DAT 1.5
done
if command -v openssl >/dev/null; then
  measure "openssl enc -chacha20 to a new file" openssl enc -chacha20 -pbkdf2 -pass pass:bench -in BENCH.DAT \
    -out BENCH.ENC
  rm -f BENCH.ENC
fi
if command -v ccrypt >/dev/null; then
  # ccrypt rewrites in place and renames; the rename back is a metadata change, not timed work.
  ccrypt_in_place() { ccrypt -e -f -K bench BENCH.DAT && mv BENCH.DAT.cpt BENCH.DAT; }
  export -f ccrypt_in_place
  measure "ccrypt in place" bash -c ccrypt_in_place
fi

echo
head -c 1024 /dev/urandom >SMALL.DAT
runs=50
start=$(date +%s.%N)
for ((run = 0; run < runs; run++)); do "$vrlx" SMALL.DAT "${ten_pens[@]}" >/dev/null; done
end=$(date +%s.%N)
printf 'VRLX, 10 pens, 1 KiB file: %.2f ms a run (mean of %d, process start included)\n' \
  "$(awk -v start="$start" -v end="$end" -v runs="$runs" 'BEGIN { print (end - start) * 1000 / runs }')" "$runs"
