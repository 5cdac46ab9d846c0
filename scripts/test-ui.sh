#!/usr/bin/env bash
# Front-end tests: the unit tests (Vitest), then the browser tests (Playwright
# driving Debian's Chromium) against <build-dir>/zarvo-devserver.
#   scripts/test-ui.sh <build-dir>
set -uo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-build}"
case "$build_dir" in /*) ;; *) build_dir="$root/$build_dir" ;; esac

cd "$root/ui"
[ -d node_modules ] || npm ci --no-audit --no-fund || exit 1

echo "== front-end unit tests =="
npm test || exit 1

# The browser tests load what the devserver carries, so the front-end must
# have been built before the devserver was.
echo "== front-end browser tests =="
# Each file has its own devserver and browser, and much of a browser test is waiting for the
# page: three files at a time from four cores up. Below that one at a time: two files on two
# cores kept a page from drawing within a minute.
cores=$(nproc)
files_at_once=$(( cores >= 4 ? 3 : 1 ))
ZARVO_DEVSERVER="$build_dir/zarvo-devserver" node --test --test-concurrency="$files_at_once" e2e/*.test.mjs
status=$?
exit $status
