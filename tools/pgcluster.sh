#!/usr/bin/env bash
# Throwaway PostgreSQL servers for the tests and the demo.
#
#   bash tools/pgcluster.sh start DIR PORT   create (first time) and start a cluster in DIR,
#                                            listening on the Unix socket DIR/.s.PGSQL.PORT only
#   bash tools/pgcluster.sh stop DIR [MODE]  stop it (MODE: fast, the default, or immediate)
#   bash tools/pgcluster.sh info DIR PORT    print the libpq connection string of the cluster
#
# The cluster's superuser is "zolv", trusted on the socket (nothing listens
# on the network). initdb refuses to run as root, so under root the
# cluster belongs to the unprivileged "postgres" user.
set -euo pipefail

cmd=${1:?usage: pgcluster.sh start|stop|info DIR [PORT]}
dir=${2:?usage: pgcluster.sh start|stop|info DIR [PORT]}

bindir=""
if command -v pg_config >/dev/null 2>&1 && [ -x "$(pg_config --bindir)/initdb" ]; then
  bindir=$(pg_config --bindir)
else
  bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
fi
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "pgcluster: PostgreSQL server programs not found (install the postgresql package: bash tools/setup.sh)" >&2
  exit 3
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

case "$cmd" in
start)
  port=${3:?usage: pgcluster.sh start DIR PORT}
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  if [ "$(id -u)" -eq 0 ]; then
    id postgres >/dev/null 2>&1 || useradd --system --no-create-home postgres
    chown postgres "$dir"
    # the server must reach its directory
    p=$dir
    while [ "$p" != / ]; do p=$(dirname "$p"); chmod o+x "$p" 2>/dev/null || true; done
  fi
  if [ ! -f "$dir/data/PG_VERSION" ]; then
    as_owner "$bindir/initdb" -D "$dir/data" -U zolv -A trust -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1 \
      || { cat "$dir/initdb.log" >&2; exit 1; }
    cat >>"$dir/data/postgresql.conf" <<CONF
listen_addresses = ''
unix_socket_directories = '$dir'
port = $port
max_connections = 300
shared_buffers = 64MB
fsync = off
full_page_writes = off
deadlock_timeout = 200ms
log_min_messages = warning
CONF
  fi
  as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 -o "-p $port -k $dir" start >/dev/null \
    || { tail -20 "$dir/server.log" >&2; exit 1; }
  echo "host=$dir port=$port user=zolv"
  ;;
stop)
  mode=${3:-fast}
  [ -f "$dir/data/postmaster.pid" ] || exit 0
  as_owner "$bindir/pg_ctl" -D "$dir/data" -m "$mode" -w -t 60 stop >/dev/null
  ;;
info)
  port=${3:?usage: pgcluster.sh info DIR PORT}
  echo "host=$(cd "$dir" && pwd) port=$port user=zolv"
  ;;
*)
  echo "usage: pgcluster.sh start|stop|info DIR [PORT]" >&2
  exit 2
  ;;
esac
