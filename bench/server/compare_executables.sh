#!/bin/bash
# Two hashroom-server executables (e.g. the previous build and this one) with their defaults
# under wrk, 64 connections, alternating in the same run: requests per second and p99 of each.
# Needs wrk on PATH. Data in /dev/shm, removed at the end.
set -e
NEW=${2:?usage: compare_executables.sh OLD_EXE NEW_EXE [ROUNDS]}
OLD=${1:?usage: compare_executables.sh OLD_EXE NEW_EXE [ROUNDS]}
D=/dev/shm/hrcmp_$$
mkdir -p $D
for v in old new; do
  exe=$([ $v = old ] && echo $OLD || echo $NEW)
  sig=$($exe --data-dir $D/$v seed "$(dirname "$0")/../../assets/server/demo.json" | awk '{print $2}')
  printf 'wrk.method = "POST"\nwrk.body = "ProjectId=37&Signature=%s&Version=1.0.0&Platform=Google"\nwrk.headers["Content-Type"] = "application/x-www-form-urlencoded"\n' $sig > $D/$v.lua
  $exe --data-dir $D/$v serve --port 0 --port-file $D/$v.port 2>/dev/null &
  echo $! > $D/$v.pid
done
sleep 1
for round in $(seq 1 ${3:-3}); do
  for v in old new; do
    port=$(cat $D/$v.port)
    r=$(wrk -t4 -c64 -d8s --latency --timeout 5s -s $D/$v.lua http://127.0.0.1:$port/pb/fetchproject.php)
    echo "$v round $round: $(echo "$r" | grep -E 'Requests/sec' | tr -s ' ') p99 $(echo "$r" | grep -E '^ +99%' | tr -s ' ') $(echo "$r" | grep -E 'Non-2xx|Socket errors' | tr -s ' ')"
  done
done
kill $(cat $D/old.pid) $(cat $D/new.pid)
wait
rm -rf $D
