#!/usr/bin/env bash
# Builds the programs (Release), creates the demo database in run/ when it is
# missing, starts the simulated polling servers and the client logged in as
# the demo administrator, and stops the servers when the client closes.
#
#   bash tools/run-demo.sh
#
# Settings (environment):
#   ZOLV_DEMO_BACKEND   sqlite (default: the file run/demo.db) or postgres: a
#                       throwaway PostgreSQL cluster in run/postgres/cluster,
#                       listening on a Unix socket only, started here and
#                       stopped at the end (as the "postgres" user under root)
#   ZOLV_DEMO_PG_PORT   port number of that socket (default 54329)
#   ZOLV_DEMO_SCALE     size of a new demo database: 1 (10 substations) .. 1000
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

backend=${ZOLV_DEMO_BACKEND:-sqlite}
mkdir -p run
cd run
pgcluster=""
if [ "$backend" = postgres ]; then
  mkdir -p postgres
  cd postgres
  pgcluster="$root/run/postgres/cluster"
  port=${ZOLV_DEMO_PG_PORT:-54329}
  bash "$root/tools/pgcluster.sh" start "$pgcluster" "$port" >/dev/null
  trap 'bash "$root/tools/pgcluster.sh" stop "$pgcluster"' EXIT
  echo "run-demo: PostgreSQL cluster started in run/postgres/cluster (socket port $port)"
  # the client, zolvdb and zolvpoll all name the database by this URI
  database="postgresql:///zolv_demo?host=$pgcluster&port=$port&user=zolv"
  if ! psql -qAt "host=$pgcluster port=$port user=zolv dbname=postgres" \
       -c "SELECT 1 FROM pg_database WHERE datname = 'zolv_demo'" | grep -q 1; then
    psql -q "host=$pgcluster port=$port user=zolv dbname=postgres" -c "CREATE DATABASE zolv_demo"
    echo "run-demo: creating the demo database zolv_demo (scale $scale)"
    printf '%s\n' "$password" | "$build/zolvdb" demo "$database" --scale "$scale" --password-stdin
  fi
  user=zolv
elif [ "$backend" = sqlite ]; then
  database=demo.db
  if [ ! -f demo.db ]; then
    echo "run-demo: creating run/demo.db (scale $scale)"
    # The password travels on the standard input, never on a command line.
    printf '%s\n' "$password" | "$build/zolvdb" demo demo.db --scale "$scale" --password-stdin
  fi
  user=demo
else
  echo "run-demo: ZOLV_DEMO_BACKEND is sqlite or postgres" >&2
  exit 2
fi
server_name=$database
[ "$backend" = sqlite ] && server_name="sqlite:demo.db"
if [ ! -f vexu.ini ]; then
  cat > vexu.ini <<INI
[Mode]
N_Server=1
C_Server=0
[Alias]
SERVER_NAME=$server_name
USER_NAME=$user
[LOGTMA]
LOGTMA2=2
INI
fi

# Server 1 polls most substations and stamps the liveness; server 2 polls
# the substations whose number ends in 9.
"$build/zolvpoll" "$database" --server-number 1 > zolvpoll-1.log 2>&1 &
server1=$!
"$build/zolvpoll" "$database" --server-number 2 --no-liveness > zolvpoll-2.log 2>&1 &
server2=$!
stop_servers() {
  kill -TERM "$server1" "$server2" 2>/dev/null || true
  wait "$server1" "$server2" 2>/dev/null || true
  echo "run-demo: polling servers stopped (logs in $(pwd)/zolvpoll-1.log, zolvpoll-2.log)"
  if [ -n "$pgcluster" ]; then
    bash "$root/tools/pgcluster.sh" stop "$pgcluster"
    echo "run-demo: PostgreSQL cluster stopped"
  fi
}
trap stop_servers EXIT
echo "run-demo: polling servers started (pids $server1, $server2)"
echo "run-demo: client logged in as admin (password from ZOLV_DEMO_PASSWORD, default demo)"

# The client takes the password out of its argument memory as its first step,
# so process lists show admin/****@<database>.
client=("$build/zolv" "admin/$password@$server_name")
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
