#!/usr/bin/env bash
# The desktop program's start-up time and memory (see desktop-bench.mjs), the club's year in its
# window (year-screens-bench.mjs), what leaves the window at club scale
# (scripts/desktop/leaving-the-window.mjs) and how soon the locked kiosk is back when its page's
# process is killed (scripts/desktop/kiosk-hold.mjs under openbox), on a virtual display of its
# own the size of a common monitor.
#
#     bench/desktop/run.sh [build folder] [--runs N]      (default: build, 5 runs)
#
# Uses the club-scale database of zarvo-bench (<build>/bench-data/club-scale.db), and
# generates it when it is not there yet.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=build
if [ $# -gt 0 ] && [[ $1 != --* ]]; then build_dir=$1; shift; fi
case $build_dir in /*) ;; *) build_dir="$root/$build_dir" ;; esac

for program in zarvo zarvo-bench-club-session; do
  [ -x "$build_dir/$program" ] || { echo "desktop bench: $build_dir/$program is not built" >&2; exit 1; }
done
for tool in xvfb-run WebKitWebDriver node getconf pdftotext pdftoppm pdfinfo; do
  command -v "$tool" >/dev/null || { echo "desktop bench: $tool is missing (run scripts/install-deps.sh)" >&2; exit 1; }
done

club_db="$build_dir/bench-data/club-scale.db"
token=$("$build_dir/zarvo-bench-club-session" "$club_db")
# The start-up and memory of each start, then the club's year in the real window, then what
# leaves it at club scale (every printout read back from its PDF, the members export's longest
# page task, in a home of its own), with a session bus as on a desktop (without one GLib tries
# to start one while WebKit makes its view).
session_bus=()
command -v dbus-run-session >/dev/null && session_bus=(dbus-run-session --)
paper_home=$(mktemp -d)
trap 'rm -rf "$paper_home"' EXIT
xvfb-run -a -s "-screen 0 1920x1080x24" "${session_bus[@]}" bash -c '
  node "$0/desktop-bench.mjs" "$@" && node "$0/year-screens-bench.mjs" "$@"' \
  "$root/bench/desktop" --build "$build_dir" --club-db "$club_db" --session "$token" "$@"
# The workouts page and its member chooser at club scale (choosers-bench.mjs).
xvfb-run -a -s "-screen 0 1920x1080x24" "${session_bus[@]}" \
  node "$root/bench/desktop/choosers-bench.mjs" --build "$build_dir" --club-db "$club_db" --session "$token" "$@"
HOME=$paper_home xvfb-run -a -s "-screen 0 1920x1080x24" "${session_bus[@]}" \
  node "$root/scripts/desktop/leaving-the-window.mjs" "$build_dir/zarvo" --club-db "$club_db" --session "$token" \
  --only receipt,cashbox,reports,leave,notice,monthly,staff,payouts,files
# The locked kiosk under openbox with its stock bindings, its page's process killed twice: the
# desktop test's own run, of which the times the kiosk took to come back are kept.
kiosk_home=$(mktemp -d)
trap 'rm -rf "$paper_home" "$kiosk_home"' EXIT
HOME=$kiosk_home xvfb-run -a -s "-screen 0 1920x1080x24" "${session_bus[@]}" bash -c '
  HOME="$1" openbox --sm-disable >/dev/null 2>&1 &
  until wmctrl -m >/dev/null 2>&1; do sleep 0.1; done
  node "$0/scripts/desktop/kiosk-hold.mjs" "$2/zarvo"' "$root" "$kiosk_home" "$build_dir" |
  grep -E "^(ok|failed): the page's process killed \((first|second) time\)" |
  sed -E 's/^(ok|failed): the page.s process killed \((first|second) time\) under the locked kiosk: the kiosk is back \(in ([0-9]+) ms\).*/kiosk back after the \2 kill: \3 ms (\1)/'
