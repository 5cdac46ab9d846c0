#!/usr/bin/env bash
# The member screens in Chromium on the club-scale database (see browser-bench.mjs), then
# face check-in's matching against its face prints (face-match-bench.mjs).
#
#     bench/browser/run.sh [build folder [options of browser-bench.mjs]]      (default: build)
#
# For example `bench/browser/run.sh build --only cashbox,heap --runs 3`.
# Uses the club-scale database of zarvo-bench (<build>/bench-data/club-scale.db), and
# generates it when it is not there yet. The file itself is never changed: the devserver
# runs on a copy.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${1:-build}
shift || true
case $build_dir in /*) ;; *) build_dir="$root/$build_dir" ;; esac

for program in zarvo-devserver zarvo-bench-club-session; do
  [ -x "$build_dir/$program" ] || { echo "browser bench: $build_dir/$program is not built" >&2; exit 1; }
done
for tool in node /usr/bin/chromium; do
  command -v "$tool" >/dev/null || { echo "browser bench: $tool is missing (run scripts/install-deps.sh)" >&2; exit 1; }
done
[ -d "$root/ui/node_modules/playwright-core" ] || { echo "browser bench: ui/node_modules is missing (make setup)" >&2; exit 1; }

club_db="$build_dir/bench-data/club-scale.db"
token=$("$build_dir/zarvo-bench-club-session" "$club_db")
busiest_day=$("$build_dir/zarvo-bench-club-session" "$club_db" --busiest-day)

work=$(mktemp -d "${TMPDIR:-/tmp}/zarvo-browser-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp --reflink=auto "$club_db" "$work/zarvo.db"

node "$root/bench/browser/browser-bench.mjs" --devserver "$build_dir/zarvo-devserver" --folder "$work" \
  --session "$token" --busiest-day "$busiest_day" "$@"

# The recognizer's face matching against the same file's face prints, in Node and Chromium.
node "$root/bench/browser/face-match-bench.mjs" --devserver "$build_dir/zarvo-devserver" --folder "$work" --session "$token"

# The cash and subscriptions reports' replies over the devserver, to their first and last byte.
node "$root/bench/browser/reply-bench.mjs" --devserver "$build_dir/zarvo-devserver" --folder "$work" --session "$token"
