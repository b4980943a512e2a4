#!/usr/bin/env bash
# Builds and starts the game; arguments go to the executable (for example --headless --exec FILE).
# Says what it does at each step, shows the build's progress, and without a display says so and
# starts the game headless.
set -euo pipefail
cd "$(dirname "$0")/.."

step() { printf '[run] %s\n' "$*"; }

# Ninja's progress line ([n/total]) is the progress; compiler errors still show in full.
build() {
  set +e
  cmake --build --preset release --target "$1" 2>&1 | grep --line-buffered -E '^\[[0-9]+/[0-9]+\]|error|Error' \
    | sed -u -E 's/^\[([0-9]+)\/([0-9]+)\].*/[run]     compiled \1 of \2/'
  local status=${PIPESTATUS[0]}
  set -e
  [ "$status" -eq 0 ] || { step "build of $1 failed (see the errors above)"; exit 1; }
}

step "1/5 checking the Debian packages the build needs (installs what is missing)"
scripts/setup.sh

step "2/5 configuring the optimised build in build/release"
cmake --preset release >/dev/null

step "3/5 building the game (the first build takes a few minutes)"
build hashroom

# The product server. Without --server (or HASHROOM_SERVER_URL) and with none answering on the
# settings' default address, an embedded hashroom-server with the demo data runs on a free
# 127.0.0.1 port in the game's data folder for as long as the game runs. HASHROOM_NO_SERVER=1
# starts the game with no server at all.
args=("$@")
data_dir=""
want_server=1
headless=0
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[$i]}" in
    --data-dir) data_dir="${args[$((i + 1))]:-}" ;;
    --server) want_server=0 ;;
    --headless) headless=1 ;;
  esac
done
if [ -n "${HASHROOM_SERVER_URL:-}" ] && [ "$want_server" = 1 ]; then
  args+=(--server "$HASHROOM_SERVER_URL")
  want_server=0
fi
[ "${HASHROOM_NO_SERVER:-0}" = 1 ] && want_server=0
if [ "$want_server" = 1 ] && command -v curl >/dev/null && curl -sf -m 1 http://127.0.0.1:8080/healthz >/dev/null 2>&1; then
  want_server=0  # one is running already at the default address
fi

if [ "$headless" = 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  step "no display found (DISPLAY and WAYLAND_DISPLAY are unset): the game runs headless, console on stdin"
  args=(--headless "${args[@]}")
fi

if [ "$want_server" = 1 ]; then
  step "4/5 building and starting the embedded product server on 127.0.0.1"
  build hashroom-server
  server=build/release/server/hashroom-server
  [ -n "$data_dir" ] || data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/hashroom"
  server_dir="$data_dir/server"
  mkdir -p "$server_dir"
  # One log a run, the last three runs kept; a run's log stops growing at 4 MB (the server
  # keeps serving, the rest of its lines are dropped).
  if [ -s "$server_dir/server.log" ]; then
    for n in 2 1; do
      if [ -f "$server_dir/server.log.$n" ]; then mv -f "$server_dir/server.log.$n" "$server_dir/server.log.$((n + 1))"; fi
    done
    mv -f "$server_dir/server.log" "$server_dir/server.log.1"
  fi
  "$server" --data-dir "$server_dir" seed assets/server/demo.json >/dev/null
  # A fresh signature per run, handed to the game in its environment only: nothing on disk.
  HASHROOM_USER_SIGNATURE="$("$server" --data-dir "$server_dir" admin rotate-signature demo)"
  export HASHROOM_USER_SIGNATURE
  rm -f "$server_dir/port"
  # The studio side on too, for the game's analytics endpoint (its console, with no users, listens
  # on a free local port).
  "$server" --data-dir "$server_dir" serve --host 127.0.0.1 --port 0 --port-file "$server_dir/port" \
    --studio on --studio-listen 127.0.0.1:0 \
    2> >(head -c 4194304 >"$server_dir/server.log"; cat >/dev/null) &
  server_pid=$!
  trap 'kill -TERM "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 50); do
    [ -s "$server_dir/port" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -s "$server_dir/port" ]; then
    args+=(--server "http://127.0.0.1:$(cat "$server_dir/port")/")
  else
    step "the embedded product server did not start (see $server_dir/server.log); playing without it"
  fi
  step "5/5 starting the game"
  build/release/app/hashroom/hashroom "${args[@]}"
  exit $?
fi

step "4/5 no embedded server needed"
step "5/5 starting the game"
exec build/release/app/hashroom/hashroom "${args[@]}"
