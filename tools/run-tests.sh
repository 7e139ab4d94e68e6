#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test under CTest, offscreen. Two throwaway PostgreSQL
# servers (main and reserve) are started in a temporary directory, so the
# database-facing tests also run on PostgreSQL (CTest names ending in
# ".pg"); they are stopped at the end. Arguments go to ctest: the five-minute
# run of two polling servers and two clients on one server carries the label
# "concurrency" (bash tools/run-tests.sh -LE concurrency leaves it out).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${ZOLV_TEST_BUILD:-build-asan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZOLV_SANITIZE=ON -DZOLV_TESTS=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen

pgdir=$(mktemp -d /tmp/zolv-pg.XXXXXX)
stop_servers() {
  bash "$root/tools/pgcluster.sh" stop "$pgdir/main" immediate 2>/dev/null || true
  bash "$root/tools/pgcluster.sh" stop "$pgdir/reserve" immediate 2>/dev/null || true
  rm -rf "$pgdir"
}
trap stop_servers EXIT
# ports of the Unix sockets; nothing listens on the network
base_port=$((40000 + $$ % 20000))
if main=$(bash tools/pgcluster.sh start "$pgdir/main" "$base_port") \
   && reserve=$(bash tools/pgcluster.sh start "$pgdir/reserve" "$((base_port + 1))"); then
  export ZOLV_TEST_PG="$main" ZOLV_TEST_PG_RESERVE="$reserve"
  echo "run-tests: PostgreSQL test servers: $main / $reserve"
else
  echo "run-tests: WARNING: the PostgreSQL test servers did not start; the .pg tests are skipped (they fail when CI=true)" >&2
fi
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
