#!/usr/bin/env bash
# A PostgreSQL server for the benchmarks whose data stays between runs, so that the million notes
# are moved onto it once. Its data folder is $TRFP_BENCH_DIR/pg (default /tmp/pg); it listens only
# on a socket in that folder, on port 54331 (the test server takes 54329), and trusts local users.
#   bash bench/benchserver.sh start    starts it (creating the folder and the database the first
#                                      time) and prints its address for TRFP_BENCH_SERVER
#   bash bench/benchserver.sh stop     stops it; the data stays
#   bash bench/benchserver.sh url      prints the address
# or, sourced: start_bench_server (which also exports TRFP_BENCH_SERVER) and stop_bench_server.

bench_pg_bin() {
  ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1
}

bench_pg_dir() {
  echo "${TRFP_BENCH_DIR:-/tmp}/pg"
}

bench_server_port=54331
bench_server_database=trfp_bench

bench_server_url() {
  echo "postgresql://postgres@:$bench_server_port/$bench_server_database?host=$(bench_pg_dir)/socket"
}

start_bench_server() {
  local bin dir
  bin=$(bench_pg_bin)
  dir=$(bench_pg_dir)
  if [ -z "$bin" ] || ! id postgres >/dev/null 2>&1; then
    echo "error: PostgreSQL is not installed (no /usr/lib/postgresql/*/bin or no postgres user):" \
      "apt-get install postgresql postgresql-contrib" >&2
    return 1
  fi
  if [ ! -d "$dir/data" ]; then
    mkdir -p "$dir"
    chown postgres: "$dir"
    chmod 700 "$dir"
    if ! runuser -u postgres -- "$bin/initdb" -D "$dir/data" -U postgres --auth=trust \
      --encoding=UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1; then
      echo "error: initdb of the bench server failed:" >&2
      cat "$dir/initdb.log" >&2
      return 1
    fi
  fi
  mkdir -p "$dir/socket"
  chown postgres: "$dir/socket"
  if ! runuser -u postgres -- "$bin/pg_ctl" -D "$dir/data" status >/dev/null 2>&1; then
    # fsync off: the data can be loaded again from the benchmark file after a crash. A larger
    # write-ahead log keeps the load of the million notes free of checkpoints every few seconds.
    if ! runuser -u postgres -- "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
      -o "-p $bench_server_port -k $dir/socket -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c shared_buffers=1GB -c max_wal_size=8GB" \
      start >/dev/null; then
      echo "error: the bench server did not start:" >&2
      tail -20 "$dir/server.log" >&2
      return 1
    fi
  fi
  if ! runuser -u postgres -- "$bin/psql" -h "$dir/socket" -p "$bench_server_port" -d postgres -tAc \
    "SELECT 1 FROM pg_database WHERE datname = '$bench_server_database'" | grep -q 1; then
    runuser -u postgres -- "$bin/createdb" -h "$dir/socket" -p "$bench_server_port" "$bench_server_database" || return 1
  fi
  export TRFP_BENCH_SERVER
  TRFP_BENCH_SERVER=$(bench_server_url)
  echo "bench server: $TRFP_BENCH_SERVER"
}

stop_bench_server() {
  local dir
  dir=$(bench_pg_dir)
  if [ -d "$dir/data" ]; then
    runuser -u postgres -- "$(bench_pg_bin)/pg_ctl" -D "$dir/data" -m fast stop >/dev/null 2>&1 || true
  fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  case "${1:-}" in
  start) start_bench_server >/dev/null && bench_server_url ;;
  stop) stop_bench_server ;;
  url) bench_server_url ;;
  *)
    echo "usage: bash bench/benchserver.sh start|stop|url" >&2
    exit 2
    ;;
  esac
fi
