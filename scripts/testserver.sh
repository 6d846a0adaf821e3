#!/usr/bin/env bash
# Starts a throw-away PostgreSQL server for the tests and prints its address. Sourced by test.sh:
#   source scripts/testserver.sh && start_test_server
# The server runs as the `postgres` system user on a temporary data folder, listens only on a
# socket in its own folder (so its port clashes with no other server) and trusts local users.
# stop_test_server stops it and removes the folder.
# Without PostgreSQL (or when the server does not start) it fails: a run that quietly skipped the
# server half would pass while testing only SQLite.

pg_bin() {
  ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1
}

start_test_server() {
  local bin
  bin=$(pg_bin)
  if [ -z "$bin" ] || ! id postgres >/dev/null 2>&1; then
    echo "error: PostgreSQL is not installed (no /usr/lib/postgresql/*/bin or no postgres user);" \
      "the database tests need it for their server runs: apt-get install postgresql postgresql-contrib" >&2
    return 1
  fi
  TRFP_PG_DIR=$(mktemp -d /tmp/trfp-pg.XXXXXX)
  chown postgres: "$TRFP_PG_DIR"
  chmod 700 "$TRFP_PG_DIR"
  trap stop_test_server EXIT
  local port=54329
  if ! runuser -u postgres -- "$bin/initdb" -D "$TRFP_PG_DIR/data" -U postgres --auth=trust \
    --encoding=UTF8 --locale=C.UTF-8 >"$TRFP_PG_DIR/initdb.log" 2>&1; then
    echo "error: initdb of the test server failed:" >&2
    cat "$TRFP_PG_DIR/initdb.log" >&2
    return 1
  fi
  mkdir -p "$TRFP_PG_DIR/socket"
  chown postgres: "$TRFP_PG_DIR/socket"
  # fsync off: a test server's data need not survive a crash, and it makes creating databases quick.
  if ! runuser -u postgres -- "$bin/pg_ctl" -D "$TRFP_PG_DIR/data" -l "$TRFP_PG_DIR/server.log" -w \
    -o "-p $port -k $TRFP_PG_DIR/socket -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
    start >/dev/null; then
    echo "error: the test server did not start:" >&2
    cat "$TRFP_PG_DIR/server.log" >&2
    return 1
  fi
  export TRFP_TEST_SERVER="postgresql://postgres@:$port/postgres?host=$TRFP_PG_DIR/socket"
  echo "test server: $TRFP_TEST_SERVER"
}

stop_test_server() {
  if [ -n "${TRFP_PG_DIR:-}" ] && [ -d "$TRFP_PG_DIR" ]; then
    if [ -d "$TRFP_PG_DIR/data" ]; then
      runuser -u postgres -- "$(pg_bin)/pg_ctl" -D "$TRFP_PG_DIR/data" -m immediate stop >/dev/null 2>&1 || true
    fi
    rm -rf "$TRFP_PG_DIR"
  fi
}
