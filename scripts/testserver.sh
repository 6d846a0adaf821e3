#!/usr/bin/env bash
# Starts a throw-away PostgreSQL server for the tests and prints its address. Sourced by test.sh:
#   source scripts/testserver.sh && start_test_server
# The server runs as the `postgres` system user on a temporary data folder, listens only on a
# socket in its own folder (so its port clashes with no other server) and trusts local users.
# stop_test_server stops it and removes the folder.

pg_bin() {
  ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1
}

start_test_server() {
  local bin
  bin=$(pg_bin)
  if [ -z "$bin" ] || ! id postgres >/dev/null 2>&1; then
    echo "PostgreSQL is not installed: the server runs of the tests are skipped" >&2
    return 0
  fi
  TRFP_PG_DIR=$(mktemp -d /tmp/trfp-pg.XXXXXX)
  chown postgres: "$TRFP_PG_DIR"
  chmod 700 "$TRFP_PG_DIR"
  local port=54329
  runuser -u postgres -- "$bin/initdb" -D "$TRFP_PG_DIR/data" -U postgres --auth=trust \
    --encoding=UTF8 --locale=C.UTF-8 >"$TRFP_PG_DIR/initdb.log" 2>&1
  mkdir -p "$TRFP_PG_DIR/socket"
  chown postgres: "$TRFP_PG_DIR/socket"
  # fsync off: a test server's data need not survive a crash, and it makes creating databases quick.
  runuser -u postgres -- "$bin/pg_ctl" -D "$TRFP_PG_DIR/data" -l "$TRFP_PG_DIR/server.log" -w \
    -o "-p $port -k $TRFP_PG_DIR/socket -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
    start >/dev/null
  export TRFP_TEST_SERVER="postgresql://postgres@:$port/postgres?host=$TRFP_PG_DIR/socket"
  trap stop_test_server EXIT
  echo "test server: $TRFP_TEST_SERVER"
}

stop_test_server() {
  if [ -n "${TRFP_PG_DIR:-}" ] && [ -d "$TRFP_PG_DIR/data" ]; then
    runuser -u postgres -- "$(pg_bin)/pg_ctl" -D "$TRFP_PG_DIR/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$TRFP_PG_DIR"
  fi
}
