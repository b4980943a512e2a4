#!/usr/bin/env bash
# Builds and starts the game; arguments go to the executable (for example --headless --exec FILE).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
# Only compiler errors are shown; a player wants the game, not the build log.
cmake --build --preset release --target hashroom -- --quiet

# The product server. Without --server (or HASHROOM_SERVER_URL) and with none answering on the
# settings' default address, an embedded hashroom-server with the demo data runs on a free
# 127.0.0.1 port in the game's data folder for as long as the game runs. HASHROOM_NO_SERVER=1
# starts the game with no server at all.
args=("$@")
data_dir=""
want_server=1
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[$i]}" in
    --data-dir) data_dir="${args[$((i + 1))]:-}" ;;
    --server) want_server=0 ;;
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

if [ "$want_server" = 1 ]; then
  cmake --build --preset release --target hashroom-server -- --quiet
  server=build/release/server/hashroom-server
  [ -n "$data_dir" ] || data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/Hashroom"
  server_dir="$data_dir/server"
  mkdir -p "$server_dir"
  "$server" --data-dir "$server_dir" seed assets/server/demo.json >/dev/null
  # A fresh signature per run, handed to the game in its environment only: nothing on disk.
  HASHROOM_USER_SIGNATURE="$("$server" --data-dir "$server_dir" admin rotate-signature demo)"
  export HASHROOM_USER_SIGNATURE
  rm -f "$server_dir/port"
  "$server" --data-dir "$server_dir" serve --host 127.0.0.1 --port 0 --port-file "$server_dir/port" \
    2>>"$server_dir/server.log" &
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
    echo "run.sh: the embedded product server did not start (see $server_dir/server.log); playing without it" >&2
  fi
  build/release/app/hashroom/hashroom "${args[@]}"
  exit $?
fi

exec build/release/app/hashroom/hashroom "${args[@]}"
