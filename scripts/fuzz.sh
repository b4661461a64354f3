#!/usr/bin/env bash
# Fuzzes every target for SECONDS seconds (default 60), in parallel, with a memory limit and a
# per-input time-out. Needs clang and its libFuzzer runtime (libclang-rt-14-dev).
# Findings land in build-fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
bash scripts/install-deps.sh
build_dir="${FUZZ_BUILD_DIR:-build-fuzz}"
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTOR_BUILD_FUZZ=ON -DVANTOR_SANITIZE=ON -DVANTOR_BUILD_GUI=OFF -DBUILD_TESTING=OFF >/dev/null
targets=(probe_export rebuild verify census purge tree rules apply diff diff_rules definitions
  ent_definitions archive)
cmake --build "$build_dir" -j "$(nproc)" --target fuzz_make_seeds "${targets[@]/#/fuzz_}"
"$build_dir/fuzz/fuzz_make_seeds" "$build_dir/corpus"
status=0
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$build_dir/findings/$target" "$build_dir/corpus/$target"
  ( "$build_dir/fuzz/fuzz_$target" "$build_dir/corpus/$target" \
      -max_total_time="$seconds" -malloc_limit_mb=2048 -rss_limit_mb=4096 -timeout=10 \
      -artifact_prefix="$build_dir/findings/$target/" -print_final_stats=1 \
      >"$build_dir/findings/$target.log" 2>&1 ) &
  pids+=($!)
done
for i in "${!targets[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "fuzz: ${targets[$i]} found a failing input; see $build_dir/findings/${targets[$i]}.log" >&2
    status=1
  fi
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$build_dir/findings/${targets[$i]}.log" \
    | sed "s/^/${targets[$i]}: /" || true
done
exit $status
