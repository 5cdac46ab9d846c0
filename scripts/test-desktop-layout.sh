#!/usr/bin/env bash
# The layout sweep in the desktop window: the real `zarvo` under a virtual display, driven
# through WebKitWebDriver over every page and tab of the sidebar, in Arabic and English, at
# 1100 × 680 and 1366 × 820, on the club the browser sweep makes (made with the development
# server of the same build, then opened by the program). A page wider than its box fails,
# naming the page, the language, the size, the element and by how much. Then what leaves the
# window (scripts/desktop/leaving-the-window.mjs): printouts, links and files.
#
#     scripts/test-desktop-layout.sh [build folder] [--shots <folder>]     (default: build)
#
# With --shots, a picture of every page and tab is written to that folder.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-build}
case $build_dir in /*) ;; *) build_dir="$root/$build_dir" ;; esac
shift || true
binary="$build_dir/zarvo"
devserver="$build_dir/zarvo-devserver"

for program in "$binary" "$devserver"; do
  if [ ! -x "$program" ]; then
    echo "test-desktop-layout: $program is not built (is webkit2gtk-4.1 installed? run scripts/install-deps.sh)" >&2
    exit 1
  fi
done
for tool in WebKitWebDriver xvfb-run node pdftotext pdftoppm pdfinfo; do
  command -v "$tool" >/dev/null || { echo "test-desktop-layout: $tool is missing (run scripts/install-deps.sh)" >&2; exit 1; }
done
if [ ! -d "$root/ui/node_modules/playwright-core" ]; then
  echo "test-desktop-layout: the front-end's packages are missing (run make setup)" >&2
  exit 1
fi

# A virtual display of its own, larger than the largest window swept, and never longer than
# fifteen minutes (some four on a busy machine).
if [ -z "${ZARVO_DESKTOP_TEST_DISPLAY:-}" ]; then
  export ZARVO_DESKTOP_TEST_DISPLAY=1
  exec timeout --kill-after=10 900 xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "$0" "$build_dir" "$@"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR
mkdir -p "$HOME"
export ZARVO_DEVSERVER="$devserver"
cd "$work"
node "$root/scripts/desktop/layout-sweep.mjs" "$binary" "$@"
# What leaves the window: every printout read back from its PDF, a chat the computer has no
# program for, and an export that names its file and opens its folder.
rm -rf "$HOME"
mkdir -p "$HOME"
node "$root/scripts/desktop/leaving-the-window.mjs" "$binary"
