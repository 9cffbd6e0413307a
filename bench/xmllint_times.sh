#!/bin/sh
# Times opening and saving a large site with bench_site and, in the same run,
# xmllint --noout (parse) and xmllint --output (parse and write) on the same
# file, so the figures can be compared on one machine.
#
#   bench/xmllint_times.sh [BUILD_DIR] [PAGES] [OBJECTS]
# BUILD_DIR is a build configured with -DTAVOLIN_BENCH=ON (default build-bench).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../build-bench"}
pages=${2:-200}
objects=${3:-40}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/make_big_site.py" "$work/big.wss" --pages "$pages" --objects "$objects"
ls -l "$work/big.wss" | awk '{printf "site file: %d bytes\n", $5}'

runs=10
best() {  # best wall time in ms of $runs runs of the command
  best_ms=
  i=0
  while [ $i -lt $runs ]; do
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if [ -z "$best_ms" ] || [ "$ms" -lt "$best_ms" ]; then best_ms=$ms; fi
    i=$((i + 1))
  done
  echo "$best_ms"
}

echo "xmllint --noout:  $(best xmllint --noout "$work/big.wss") ms (best of $runs)"
echo "xmllint --output: $(best xmllint --output "$work/out.wss" "$work/big.wss") ms (best of $runs)"
"$build/bench/bench_site" --site "$work/big.wss" --benchmark_filter='BM_(Open|Save)Site'
