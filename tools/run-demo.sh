#!/usr/bin/env bash
# Builds the programs (Release), creates the demo database in run/ when it is
# missing, starts the simulated polling servers and the client logged in as
# the demo administrator, and stops the servers when the client closes.
#
#   bash tools/run-demo.sh
#
# Settings (environment):
#   ZOLV_DEMO_SCALE     size of a new demo database: 1 (10 substations) .. 100
#   ZOLV_DEMO_PASSWORD  password of the demo users of a new database (default: demo)
#   ZOLV_DEMO_SECONDS   stop the client after this many seconds; without a
#                       display (no DISPLAY, no WAYLAND_DISPLAY) the client runs
#                       under xvfb-run and this defaults to 60
#   ZOLV_JOBS           parallel build jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build-release"
scale=${ZOLV_DEMO_SCALE:-1}
password=${ZOLV_DEMO_PASSWORD:-demo}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOLV_SANITIZE=OFF -DZOLV_TESTS=OFF >/dev/null
cmake --build "$build" --target zolv zolvdb zolvpoll -j"${ZOLV_JOBS:-$(nproc)}"

mkdir -p run
cd run
if [ ! -f demo.db ]; then
  echo "run-demo: creating run/demo.db (scale $scale)"
  # The password travels on the standard input, never on a command line.
  printf '%s\n' "$password" | "$build/zolvdb" demo demo.db --scale "$scale" --password-stdin
fi
if [ ! -f vexu.ini ]; then
  cat > vexu.ini <<'INI'
[Mode]
N_Server=1
C_Server=0
[Alias]
SERVER_NAME=sqlite:demo.db
USER_NAME=demo
[LOGTMA]
LOGTMA2=2
INI
fi

# Server 1 polls most substations and stamps the liveness; server 2 polls
# the substations whose number ends in 9.
"$build/zolvpoll" demo.db --server-number 1 > zolvpoll-1.log 2>&1 &
server1=$!
"$build/zolvpoll" demo.db --server-number 2 --no-liveness > zolvpoll-2.log 2>&1 &
server2=$!
stop_servers() {
  kill -TERM "$server1" "$server2" 2>/dev/null || true
  wait "$server1" "$server2" 2>/dev/null || true
  echo "run-demo: polling servers stopped (logs in run/zolvpoll-1.log, run/zolvpoll-2.log)"
}
trap stop_servers EXIT
echo "run-demo: polling servers started (pids $server1, $server2)"
echo "run-demo: client logged in as admin (password from ZOLV_DEMO_PASSWORD, default demo)"

# The client takes the password out of its argument memory as its first step,
# so process lists show admin/****@sqlite:demo.db.
client=("$build/zolv" "admin/$password@sqlite:demo.db")
status=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  seconds=${ZOLV_DEMO_SECONDS:-60}
  echo "run-demo: no display; the client runs under xvfb-run and is stopped after $seconds s (ZOLV_DEMO_SECONDS)"
  xvfb-run -a timeout --kill-after=5 "$seconds" "${client[@]}" || status=$?
  # 124: stopped by the time limit, as intended
  [ "$status" -eq 124 ] && status=0
elif [ -n "${ZOLV_DEMO_SECONDS:-}" ]; then
  timeout --kill-after=5 "$ZOLV_DEMO_SECONDS" "${client[@]}" || status=$?
  [ "$status" -eq 124 ] && status=0
else
  "${client[@]}" || status=$?
fi
exit "$status"
