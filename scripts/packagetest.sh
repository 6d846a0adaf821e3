#!/usr/bin/env bash
# Builds the Debian package and tries it as a factory's computer would: what it holds, what it
# needs, the program unpacked into a scratch root and started on a fresh user's folder (the
# window under a virtual X server, a note printed to PDF without one), and lintian.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build} # the build folder, build/ as scripts/test.sh leaves it
fail() {
  echo "package test: $*" >&2
  exit 1
}

rm -f "$build"/trfp_*.deb
cmake --build "$build" --target package >/dev/null
debs=("$build"/trfp_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then fail "expected one package in $build, found: ${debs[*]}"; fi
deb=${debs[0]}

# One version: CMake's project version is the package's and the program's.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
[ "$(dpkg-deb -f "$deb" Package)" = trfp ] || fail "package name is not trfp"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), project $version"

# What it holds: the program, its menu entry, icon, metainfo, manual page and papers; nothing else
# (no test programs, no libraries of the build).
contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$')
expected=(
  ./usr/bin/trfp
  ./usr/share/applications/trfp.desktop
  ./usr/share/icons/hicolor/scalable/apps/trfp.svg
  ./usr/share/metainfo/cn.trfp.trfp.metainfo.xml
  ./usr/share/man/man1/trfp.1.gz
  ./usr/share/doc/trfp/copyright
  ./usr/share/doc/trfp/changelog.gz
)
for size in 16 32 48 64 128 256; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/trfp.png")
done
for f in "${expected[@]}"; do
  grep -qxF "$f" <<<"$contents" || fail "the package lacks $f"
done
extra=$(grep -vxF -f <(printf '%s\n' "${expected[@]}") <<<"$contents" || true)
[ -z "$extra" ] || fail "files the package should not hold: $extra"

# No maintainer scripts: installing and removing the package never touches a user's data.
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'preinst|postinst|prerm|postrm' || true)
[ -z "$scripts" ] || fail "the package has maintainer scripts: $scripts"

# What it needs: Debian 12's own packages, the libraries found by dpkg-shlibdeps and what the
# program loads at run time.
depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6gui6 libqt6widgets6 libqt6sql6 libqt6printsupport6 libqt6charts6 libsodium23 libzxing2 \
  libfreexl1 libxlsxwriter4 libminizip1 libsqlite3-0 libpq5 \
  libqt6sql6-sqlite libqt6sql6-psql \
  fonts-noto-cjk fonts-arphic-uming fonts-wqy-zenhei qt6-translations-l10n; do
  grep -qE "(^|, )$p( |,|$)" <<<"$depends" || fail "Depends lacks $p: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = postgresql-client ] || fail "Recommends is not postgresql-client"
apt-get -s -qq install "$PWD/$deb" >/dev/null || fail "the dependencies do not resolve on this system"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg -x "$deb" "$scratch/root"
trfp=$scratch/root/usr/bin/trfp
mkdir -p "$scratch/home"
# A fresh user: only HOME, no XDG folders of the test machine, no remembered server.
run() {
  env -i PATH=/usr/bin:/bin HOME="$scratch/home" LANG=C.UTF-8 "$@"
}

desktop-file-validate "$scratch/root/usr/share/applications/trfp.desktop" || fail "the menu entry is not valid"
appstreamcli validate --no-net --pedantic "$scratch/root/usr/share/metainfo/cn.trfp.trfp.metainfo.xml" >/dev/null ||
  fail "the AppStream metainfo is not valid"
grep -qx 'Name=纸箱包装送货单管理系统' "$scratch/root/usr/share/applications/trfp.desktop" || fail "menu entry name"
zcat "$scratch/root/usr/share/man/man1/trfp.1.gz" | grep -q -- 'trfp '"$version" || fail "the manual page has another version"

shown=$(run "$trfp" --version 2>/dev/null)
[ "$shown" = "trfp $version" ] || fail "trfp --version said \"$shown\", expected \"trfp $version\""

# Started from the menu: the database is made in the user's data folder; the login window then
# waits for the user, so the program is ended once the file is there. The waiting runs inside
# xvfb-run, which takes its X server away when it ends.
data=$scratch/home/.local/share/trfp
# shellcheck disable=SC2016 # expanded by the inner shell
start_and_wait='"$0" & pid=$!
  for _ in $(seq 1 60); do
    [ -s "$1" ] && break
    kill -0 $pid 2>/dev/null || exit 3
    sleep 0.5
  done
  sleep 1
  kill -0 $pid 2>/dev/null || exit 3
  kill $pid
  wait $pid || true'
if command -v xvfb-run >/dev/null; then
  run xvfb-run -a -s "-screen 0 1366x768x24" bash -c "$start_and_wait" "$trfp" "$data/trfp.db" \
    >"$scratch/start.log" 2>&1 || started=$?
else
  run QT_QPA_PLATFORM=offscreen bash -c "$start_and_wait" "$trfp" "$data/trfp.db" \
    >"$scratch/start.log" 2>&1 || started=$?
fi
[ "${started:-0}" -eq 0 ] || { cat "$scratch/start.log" >&2; fail "the installed program ended at its start"; }
[ -s "$data/trfp.db" ] || { cat "$scratch/start.log" >&2; fail "no database in $data"; }
[ ! -e "$scratch/root/usr/bin/trfp.db" ] || fail "the installed program wrote its database beside itself"

# A stored note printed to PDF without a window: templates, fonts and the PDF writer of the
# installed program.
sqlite3 "$data/trfp.db" "UPDATE 销货单位 SET 中文名称 = '宏达纸品厂';
  INSERT INTO shd (送货单号, 日期, 日期2, 客户名称) VALUES ('2026120001', '2026年12月13日', '2026-12-13', '华联超市');"
run "$trfp" --export-note 2026120001 --pdf "$scratch/note.pdf" >"$scratch/export.log" 2>&1 ||
  { cat "$scratch/export.log" >&2; fail "--export-note failed"; }
text=$(pdftotext "$scratch/note.pdf" -)
grep -q 宏达纸品厂 <<<"$text" || fail "the printed note lacks the company name: $text"
grep -q 华联超市 <<<"$text" || fail "the printed note lacks the customer: $text"

lintian --fail-on error --suppress-tags-from-file /dev/null "$deb" >"$scratch/lintian.log" 2>&1 ||
  { cat "$scratch/lintian.log" >&2; fail "lintian found errors"; }
grep -E '^[EW]:' "$scratch/lintian.log" || true
echo "package test: $deb passed"
