# shellcheck shell=bash
# Throwaway test peers for ./test: a PostgreSQL cluster now; later the SMTP
# server and the CUPS daemon. Everything lives under one temporary folder that
# velmora_stop_peers stops and removes. Sourced; expects bash.

VELMORA_PEER_DIR=""
VELMORA_PG_BIN=""
VELMORA_PG_DATA=""
VELMORA_PG_PID=""

# Runs a command as the postgres user when we are root (initdb refuses root).
velmora_as_postgres() {
  if (( EUID == 0 )); then
    (cd / && runuser -u postgres -- "$@")
  else
    "$@"
  fi
}

# Prints the folder holding initdb, pg_ctl and postgres.
velmora_find_pg_bin() {
  local dir candidates=(/usr/lib/postgresql/15/bin)
  if command -v initdb >/dev/null; then
    candidates+=("$(dirname "$(readlink -f "$(command -v initdb)")")")
  fi
  mapfile -t -O "${#candidates[@]}" candidates < <(printf '%s\n' /usr/lib/postgresql/*/bin | sort -Vr)
  for dir in "${candidates[@]}"; do
    if [[ -x $dir/initdb && -x $dir/pg_ctl && -x $dir/postgres ]]; then
      printf '%s\n' "$dir"
      return 0
    fi
  done
  echo "PostgreSQL server binaries (initdb, pg_ctl, postgres) not found" >&2
  return 1
}

# Prints a TCP port on 127.0.0.1 that nothing listens on right now.
velmora_free_port() {
  if command -v python3 >/dev/null; then
    python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()'
    return
  fi
  local port
  while :; do
    port=$(( 20000 + RANDOM % 30000 ))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      printf '%s\n' "$port"
      return
    fi
  done
}

# Creates the temporary folder that holds every peer.
velmora_peer_dir() {
  if [[ -z $VELMORA_PEER_DIR ]]; then
    # /tmp rather than $TMPDIR: the postgres user must reach it.
    VELMORA_PEER_DIR=$(mktemp -d /tmp/velmora-test.XXXXXX)
    chmod 755 "$VELMORA_PEER_DIR"
  fi
}

# Starts a PostgreSQL cluster on a free port of 127.0.0.1 with trust
# authentication there, creates database velmora_test and exports
# VELMORA_TEST_PG and VELMORA_REQUIRE_PG.
velmora_start_postgres() {
  velmora_peer_dir
  VELMORA_PG_BIN=$(velmora_find_pg_bin)
  local root=$VELMORA_PEER_DIR/pg
  VELMORA_PG_DATA=$root/data
  mkdir -p "$root/run"
  if (( EUID == 0 )); then chown -R postgres: "$root"; fi
  chmod 700 "$root/run"

  velmora_as_postgres "$VELMORA_PG_BIN/initdb" -D "$VELMORA_PG_DATA" -U postgres \
      -E UTF8 --locale=C.UTF-8 -A trust --no-sync >"$root/initdb.log" 2>&1 || {
    cat "$root/initdb.log" >&2
    return 1
  }
  # TCP only on 127.0.0.1; the socket sits in a folder only postgres can enter.
  # shellcheck disable=SC2016
  velmora_as_postgres sh -c 'cat >"$1"' sh "$VELMORA_PG_DATA/pg_hba.conf" <<'EOF'
local all all trust
host  all all 127.0.0.1/32 trust
EOF

  local port
  for _ in 1 2 3 4 5; do
    port=$(velmora_free_port)
    if velmora_as_postgres "$VELMORA_PG_BIN/pg_ctl" -D "$VELMORA_PG_DATA" -l "$root/server.log" \
        -w -t 60 -s start -o "-c listen_addresses=127.0.0.1 -p $port \
        -c unix_socket_directories=$root/run -c fsync=off -c synchronous_commit=off \
        -c full_page_writes=off -c max_connections=200"; then
      break
    fi
    port=""
  done
  if [[ -z $port ]]; then
    echo "PostgreSQL did not start; its log:" >&2
    tail -n 30 "$root/server.log" >&2 || true
    return 1
  fi
  VELMORA_PG_PID=$(head -n 1 "$VELMORA_PG_DATA/postmaster.pid")

  velmora_as_postgres "$VELMORA_PG_BIN/createdb" -h 127.0.0.1 -p "$port" -U postgres velmora_test
  export VELMORA_TEST_PG="postgresql://postgres@127.0.0.1:$port/velmora_test"
  export VELMORA_REQUIRE_PG=1
  echo "PostgreSQL test server: $VELMORA_TEST_PG"
}

velmora_stop_postgres() {
  [[ -n $VELMORA_PG_DATA && -d $VELMORA_PG_DATA ]] || return 0
  if [[ -n $VELMORA_PG_PID ]] && kill -0 "$VELMORA_PG_PID" 2>/dev/null; then
    velmora_as_postgres "$VELMORA_PG_BIN/pg_ctl" -D "$VELMORA_PG_DATA" -m immediate -w -s stop \
        >/dev/null 2>&1 || kill -9 "$VELMORA_PG_PID" 2>/dev/null || true
  fi
  VELMORA_PG_PID=""
}

# --- SMTP test server (python3-aiosmtpd with a test CA) -------------------
# Added by a later issue: start it here, export where the tests find it, and
# stop it in velmora_stop_smtp.
velmora_start_smtp() { :; }
velmora_stop_smtp() { :; }

# --- CUPS daemon with a PDF queue ------------------------------------------
# Added by a later issue: start a private cupsd here, export where the tests
# find it, and stop it in velmora_stop_cups.
velmora_start_cups() { :; }
velmora_stop_cups() { :; }

velmora_start_peers() {
  velmora_start_postgres
  velmora_start_smtp
  velmora_start_cups
}

# Stops every peer and removes the temporary folder; safe to call twice and
# after a partial start.
velmora_stop_peers() {
  velmora_stop_cups || true
  velmora_stop_smtp || true
  velmora_stop_postgres || true
  if [[ -n $VELMORA_PEER_DIR ]]; then
    rm -rf -- "$VELMORA_PEER_DIR"
    VELMORA_PEER_DIR=""
  fi
}
