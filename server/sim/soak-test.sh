#!/usr/bin/env bash
# Long run of the simulated polling server against a client writing on the
# same database file: journal rows, hand-entered hourly values, notifications
# and direct requests, each in its own short client session (zolvdb sql).
# Checks that no client write is lost, that no statement fails on either side
# ("database is locked" included), that the liveness stamp is never older
# than 10 s and that every direct request is answered within 5 s.
#
#   bash server/sim/soak-test.sh [SECONDS] [BUILD_DIR]     (default 600, build-release)
set -uo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-600}
build=${2:-build-release}
zolvdb="$PWD/$build/zolvdb"
zolvpoll="$PWD/$build/zolvpoll"
dir=$(mktemp -d)
trap 'kill -TERM $poll 2>/dev/null; wait $poll 2>/dev/null; rm -rf "$dir"' EXIT
cd "$dir"
"$zolvdb" demo soak.db > demo.log || { cat demo.log; exit 1; }
"$zolvpoll" soak.db --interval-ms 500 > poll.log 2>&1 &
poll=$!
sleep 2

sql() { "$zolvdb" sql soak.db "$1" 2>>client-errors.log; }
value() { sql "$1" | sed -n 2p; }

device=$(value "SELECT MIN(C.ID_COUNT) FROM C_COUNTS C WHERE C.ID_COUNT_TYPE = 5 AND C.ID_COUNT IN (SELECT ID_COUNT FROM C_POINTS_COUNTS L, C_POINTS P WHERE L.ID_POINT = P.ID_POINT AND P.CP = '000') AND MOD(C.ID_COUNT, 29) <> 7 AND MOD(C.ID_COUNT, 97) <> 13")
command=$(value "SELECT MIN(ID_COMMANDER) FROM C_COMMANDER WHERE ID_COUNT_TYPE = 5")
tma=$(value "SELECT MIN(TMA) FROM C_POINTS_PARAMETERS WHERE ID_PARAMETERS = 2")
start=$(date +%s)
i=0; hands=0; requests=0; slow=0; worst_age=0; failures=0
while [ $(( $(date +%s) - start )) -lt "$seconds" ]; do
  i=$((i + 1))
  sql "INSERT INTO ACTION (TMA,PAR_VALUE,PAR_ACTION,PAR_COLOR,TABNUM,PAR_DATE_TIME) VALUES ('$tma', $i, -10, 0, 1, SYSDATE)" >/dev/null || failures=$((failures + 1))
  if [ $hands -lt 1440 ]; then
    sql "INSERT INTO C_HOUR_RAW (TMA,PAR_VALUE,FACTOR,PAR_DATE_TIME,F_HAND,OPERATOR_TABNUM) VALUES ('$tma', $((100000 + hands)), 1, TRUNC(SYSDATE)-1+$hands/1440, '1', 1)" >/dev/null \
      && hands=$((hands + 1)) || failures=$((failures + 1))
  fi
  if [ $((i % 5)) -eq 0 ]; then
    sql "UPDATE ON_LINE SET RETURN_=RETURN_||',REFR'" >/dev/null || failures=$((failures + 1))
  fi
  if [ $((i % 3)) -eq 0 ]; then
    id=$(( (i / 3) + 1000000 ))
    sql "INSERT INTO C_LIVE_RAW (ID_LIVE_RAW, ID_SRV_PPD, ID_COUNT, ID_COMMANDER, COMMANDA, PAR_DATE_TIME, SEND_DATE, ERROR_) VALUES ($id, 1, $device, $command, '1 CUR', SYSDATE, SYSDATE, -1)" >/dev/null || failures=$((failures + 1))
    t0=$(date +%s%N)
    state=-1
    while [ "$state" = "-1" ] || [ "$state" = "-2" ]; do
      sleep 0.2
      state=$(value "SELECT ERROR_ FROM C_LIVE_RAW WHERE ID_LIVE_RAW = $id")
      [ $(( ($(date +%s%N) - t0) / 1000000 )) -gt 10000 ] && break
    done
    ms=$(( ($(date +%s%N) - t0) / 1000000 ))
    requests=$((requests + 1))
    if [ "$state" != "0" ] || [ $ms -gt 5000 ]; then slow=$((slow + 1)); echo "request $id: state $state after $ms ms"; fi
    sql "DELETE FROM C_LIVE_RAW WHERE ID_LIVE_RAW = $id" >/dev/null || failures=$((failures + 1))
  fi
  age=$(value "SELECT ROUND((SYSDATE-LAST_TIME)*24*3600) FROM C_ON_LINE")
  [ "${age:-99}" -gt "$worst_age" ] && worst_age=${age:-99}
done
sleep 2
kill -TERM $poll; wait $poll
actions=$(value "SELECT COUNT(*) FROM ACTION WHERE PAR_ACTION = -10")
kept=$(value "SELECT COUNT(*) FROM C_HOUR_RAW WHERE TMA = '$tma' AND F_HAND = '1' AND PAR_VALUE >= 100000")
left=$(value "SELECT NVL(LENGTH(RETURN_), 0) FROM ON_LINE WHERE GATE_ID = '1'")
echo "ran ${seconds}s: $i client rounds, $actions/$i journal rows kept, $kept/$hands hand values kept, $requests requests ($slow late or failed), worst liveness age ${worst_age}s, notifications left: $left characters, $failures failed client statements"
grep -c . client-errors.log >/dev/null 2>&1 && { echo "client errors:"; sort client-errors.log | uniq -c | head; }
tail -1 poll.log
grep -iE "locked|busy|ORA-" poll.log | head -5
ok=1
[ "$actions" = "$i" ] || ok=0
[ "$kept" = "$hands" ] || ok=0
[ "$slow" = 0 ] || ok=0
[ "$failures" = 0 ] || ok=0
[ "$worst_age" -le 10 ] || ok=0
grep -qE " 0 error\(s\)" <(tail -1 poll.log) || ok=0
[ $ok = 1 ] && echo "soak test passed" || { echo "soak test FAILED"; exit 1; }
