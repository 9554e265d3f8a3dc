# Sourced by scripts/run and bench/startup.sh: the local platform server on 127.0.0.1 and a run
# copy of the bundle that talks to it.

# start_platform_server BUILD PORT STATE: starts the server (PORT 0: a free one), keeping what
# clients write in STATE; sets platform_server (its process) and platform_url (its address) once
# it accepts requests, and stops it when the shell exits.
start_platform_server() {
  local build=$1 port=$2 state=$3
  platform_server_out=$(mktemp "${TMPDIR:-/tmp}/tavik-platform-server.XXXXXX")
  platform_server="" platform_url=""
  trap stop_platform_server EXIT
  trap 'exit 130' INT TERM
  "$build/tools/platform_server/tavik_platform_server" --port "$port" --state "$state" >"$platform_server_out" 2>&1 &
  platform_server=$!
  # The first line names the address once the server accepts requests.
  for _ in $(seq 1 100); do
    platform_url=$(sed -n 's|^listening on \(http://127\.0\.0\.1:[0-9]*/\)$|\1|p' "$platform_server_out" | head -n 1)
    [ -n "$platform_url" ] && return 0
    if ! kill -0 "$platform_server" 2>/dev/null; then
      echo "The local platform server did not start:" >&2
      cat "$platform_server_out" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "The local platform server did not say where it listens within 10 s." >&2
  exit 1
}

stop_platform_server() {
  if [ -n "${platform_server:-}" ] && kill -0 "$platform_server" 2>/dev/null; then
    kill -TERM "$platform_server" 2>/dev/null || true
    wait "$platform_server" 2>/dev/null || true
  fi
  rm -f "${platform_server_out:-}"
}

# make_run_bundle BUILD DEST URL: DEST, a new or empty folder, becomes a copy of BUILD/bundle (hard
# links) whose environment file names URL as the API base address and the server's own map tiles
# as the tile server; build/bundle stays as it is.
make_run_bundle() {
  local build=$1 dest=$2 url=$3 env_file
  mkdir -p "$dest"
  cp -al "$build/bundle/." "$dest/"
  env_file="$dest/data/assets/.env"
  rm -f "$env_file"
  {
    if [ -f "$build/bundle/data/assets/.env" ]; then
      grep -Ev '^[[:space:]]*(export[[:space:]]+)?(BASE_URL|MAP_TILE_SERVER)[[:space:]]*=' "$build/bundle/data/assets/.env" || true
    fi
    echo "BASE_URL=$url"
    echo "MAP_TILE_SERVER=${url}tiles/{z}/{x}/{y}.png"
  } >"$env_file"
}
