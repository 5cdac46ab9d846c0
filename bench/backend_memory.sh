#!/usr/bin/env bash
# The back end's own memory on the club-scale file, as zarvo-devserver (the same back end the
# desktop program runs) holds it: resident (RSS) and proportional (PSS) memory from
# /proc/<pid>/smaps_rollup, 3 s after a signed-in dashboard's calls, at the peak while the year's
# cash report and the year's subscriptions report are read, and a minute after them.
#
#   bench/backend_memory.sh BUILD_DIR [FILE]
#
# FILE (default BUILD_DIR/bench-data/club-scale.db) is used in place through a link in a
# temporary folder; the server signs in as the club's owner (see zarvo-bench-club-session).
set -euo pipefail

build=$(cd "$1" && pwd)
file=$(realpath "${2:-$build/bench-data/club-scale.db}")
work=$(mktemp -d)
server=""
cleanup() {
  if [ -n "$server" ] && kill -0 "$server" 2>/dev/null; then kill -TERM "$server"; wait "$server" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

token=$("$build/zarvo-bench-club-session" "$file" | tail -n 1)
ln -s "$file" "$work/zarvo.db"
(cd "$work" && exec "$build/zarvo-devserver" --port 0 >"$work/out" 2>"$work/err") &
server=$!
for _ in $(seq 1 600); do
  grep -q '^listening on' "$work/out" 2>/dev/null && break
  sleep 0.1
done
port=$(sed -n 's|^listening on http://127.0.0.1:\([0-9]*\).*|\1|p' "$work/out")
[ -n "$port" ] || { echo "the server did not start: $(cat "$work/err")" >&2; exit 1; }

call() {
  curl -s -o /dev/null -w '%{size_download}' -X POST -H 'Content-Type: application/json' \
    --data "$2" "http://127.0.0.1:$port/invoke/$1"
}
mib() { awk -v kib="$1" 'BEGIN { printf "%.0f", kib / 1024 }'; }
rollup() { awk '/^Rss:/ { r = $2 } /^Pss:/ { p = $2 } END { print r, p }' "/proc/$server/smaps_rollup"; }
# The PSS of the database file's mappings (the pooled readers' maps) apart from the rest.
mapped_file() {
  awk -v file="$file" '/^[0-9a-f]+-[0-9a-f]+ / { here = ($6 == file) } here && /^Pss:/ { p += $2 } END { print p + 0 }' \
    "/proc/$server/smaps"
}
report() {
  local rss pss mapped
  read -r rss pss < <(rollup)
  mapped=$(mapped_file)
  echo "$1: RSS $(mib "$rss") MiB, PSS $(mib "$pss") MiB (of which the file's maps $(mib "$mapped") MiB)"
}

t="\"token\":\"$token\""
# What the frame and the dashboard page ask for when a signed-in desk opens.
for command in check_session get_my_permissions get_kiosk_lock get_settings get_users get_products; do
  call "$command" "{$t}" >/dev/null
done
call get_language '{}' >/dev/null
call get_dashboard "{$t,\"tzOffset\":120}" >/dev/null
sleep 3
report "3 s after the dashboard"

# The year's screens, one after the other as a desk opens them, sampled every 50 ms.
year_start=$(( ($(date -u -d "$(date -u -d '+2 hours' +%Y)-01-01" +%s) - 7200) * 1000 ))
tomorrow=$(( ($(date -u -d "$(date -u -d '+2 hours' +%Y-%m-%d) + 1 day" +%s) - 7200) * 1000 ))
period="\"from\":$year_start,\"to\":$tomorrow,\"tzOffset\":120"
peak_file="$work/peak"
echo "0 0" >"$peak_file"
(
  peak_rss=0 peak_pss=0
  while [ ! -e "$work/done" ]; do
    read -r r p < <(rollup) || break
    [ "$r" -gt "$peak_rss" ] && peak_rss=$r
    [ "$p" -gt "$peak_pss" ] && peak_pss=$p
    echo "$peak_rss $peak_pss" >"$peak_file"
    sleep 0.05
  done
) &
sampler=$!
cash=$(call get_cash_report "{$t,$period}")
subscriptions=$(call get_subscriptions_report "{$t,$period}")
touch "$work/done"
wait "$sampler"
read -r rss pss <"$peak_file"
echo "peak during the year's cash report ($((cash / 1000000)) MB) and subscriptions report ($((subscriptions / 1000000)) MB): RSS $(mib "$rss") MiB, PSS $(mib "$pss") MiB"
report "just after them"
sleep 60
report "a minute later"
