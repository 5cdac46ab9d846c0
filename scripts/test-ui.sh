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
ZARVO_DEVSERVER="$build_dir/zarvo-devserver" node --test --test-concurrency=1 e2e/*.test.mjs
status=$?
exit $status
