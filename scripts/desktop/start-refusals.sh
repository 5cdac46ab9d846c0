#!/usr/bin/env bash
# Starts that cannot go on with the club's file, as a real club's computer meets them: each is
# told in a dialog (how soon after the start is reported), with its text in both languages on the
# standard error after the setup failure's line, and the program ends with that failure's status
# once the dialog is closed; a file it could not use is left as it was. Then a start under root
# in the club's folder, after which the club's own account starts ten times of ten, and a lock
# held by a running program still turns ten of ten away.
#
#     scripts/desktop/start-refusals.sh <zarvo> <zarvo-devserver>
#
# Run as root by scripts/test-desktop.sh on its virtual display with a window manager: the club's
# account is the unprivileged 65534, whom file modes bind as they do not bind root.
set -euo pipefail

binary=$1
devserver=$2
club_account=65534
status=0

if [ "$(id -u)" -ne 0 ]; then
  echo "note: the starts under the club's account need root to become it; they are skipped"
  exit 0
fi

# The system libraries' own leftovers at exit (D-Bus, fontconfig) would make a sanitized program's
# status 1 whatever it did: its status is read without the leak report.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

place=$(mktemp -d)
trap 'rm -rf "$place"' EXIT
chmod 755 "$place"
# The club's account has a home of its own and may use the display.
club_home="$place/club-home"
mkdir -p "$club_home"
if [ -n "${XAUTHORITY:-}" ]; then cp "$XAUTHORITY" "$club_home/.Xauthority"; fi
chown -R "$club_account:$club_account" "$club_home"

as_club_account=(setpriv --reuid="$club_account" --regid="$club_account" --clear-groups
                 env HOME="$club_home" XAUTHORITY="$club_home/.Xauthority")

failed() {
  echo "failed: $*" >&2
  status=1
}

# The visible dialog of the program `pid`, if it shows one.
dialog_of() {
  local window
  for window in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    if xprop -id "$window" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG; then
      echo "$window"
      return 0
    fi
  done
  return 1
}

# The real program (no test hooks: its dialogs show) started in `folder` as `account` (root or
# club): its dialog is looked for, then closed, and the program must end with the setup
# failure's status and every expected text (the arguments after the third) on its standard error.
start_refused() {
  local what=$1 folder=$2 account=$3
  shift 3
  local errors="$place/refused.err" started pid dialog= shown_after=
  started=$(date +%s%N)
  local run_as=()
  if [ "$account" = club ]; then run_as=("${as_club_account[@]}"); fi
  (cd "$folder" && exec "${run_as[@]}" "$binary") >/dev/null 2>"$errors" &
  pid=$!
  # A busy machine is given its time; how soon the dialog came is what is reported.
  for _ in $(seq 1 600); do
    if dialog=$(dialog_of "$pid"); then
      shown_after=$((($(date +%s%N) - started) / 1000000))
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -n "$dialog" ]; then wmctrl -i -c "$dialog"; fi
  local ended=0
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" || ended=$?
  local missing=
  grep -qF 'Failed to setup app: error encountered during setup hook: ' "$errors" || missing="the setup failure's line"
  for text in "$@"; do grep -qF -- "$text" "$errors" || missing="$text"; done
  if [ -z "$dialog" ] || [ "$ended" -ne 101 ] || [ -n "$missing" ]; then
    failed "$what (dialog: ${dialog:-none}, status $ended, missing: ${missing:-nothing})"
    cat "$errors" >&2
    return 0
  fi
  echo "ok: $what, told in a dialog $shown_after ms after the start"
}

# The club's folder, the account's own, with `zarvo.db` made by the SQL given (none: an empty
# file, a new club's).
club_folder() {
  local folder="$place/$1"
  mkdir -p "$folder"
  if [ $# -gt 1 ]; then sqlite3 "$folder/zarvo.db" "$2"; else : >"$folder/zarvo.db"; fi
  chown -R "$club_account:$club_account" "$folder"
  echo "$folder"
}

# A club's file owned by another account (root), which the club's account may only read.
folder=$(club_folder rooted "CREATE TABLE members(id TEXT)")
chown root:root "$folder/zarvo.db"
chmod 644 "$folder/zarvo.db"
cp "$folder/zarvo.db" "$place/rooted.before"
start_refused "a club's file that this account may only read" "$folder" club \
  "Zarvo cannot write this club's file $folder/zarvo.db (Permission denied)." \
  "مش قادر يكتب في ملف النادي "$'\u2066'"$folder/zarvo.db"
if cmp -s "$folder/zarvo.db" "$place/rooted.before" && [ ! -e "$folder/zarvo.db-wal" ]; then
  echo "ok: the file that may only be read is left as it was"
else
  failed "the file that may only be read was changed"
fi

# A folder that the club's account may only read, holding the file and its lock.
folder=$(club_folder read-only "CREATE TABLE members(id TEXT)")
touch "$folder/zarvo.db.lock"
chown root:root "$folder" "$folder/zarvo.db.lock"
chmod 755 "$folder"
start_refused "a club's folder that this account may only read" "$folder" club \
  "Zarvo cannot write in the folder of this club's file $folder (Permission denied)" \
  "مش قادر يكتب في فولدر ملف النادي"

# A text file named zarvo.db, and a folder of that name: neither is a club's file.
mkdir -p "$place/text"
printf 'name,phone\nMona,0100\n' >"$place/text/zarvo.db"
start_refused "a text file named zarvo.db" "$place/text" root \
  "Zarvo cannot open $place/text/zarvo.db (file is not a database): it is not a club's file." "ده مش ملف نادي"
mkdir -p "$place/broken/zarvo.db"
start_refused "a database that cannot be opened ends the program with the setup failure" "$place/broken" root \
  "Zarvo cannot open $place/broken/zarvo.db (Is a directory): it is not a club's file."

# A file whose migration fails: the setup step's own failure, told from the window's thread.
folder=$(club_folder migration "CREATE VIEW members AS SELECT 1 AS id")
start_refused "a club's file whose migration fails" "$folder" root \
  "Zarvo cannot open this club's file $folder/zarvo.db (views may not be indexed)." "مش قادر يفتح ملف النادي"

# The program started once as root in the club's folder, up to its window, then closed as a
# logout closes it.
folder=$(club_folder club)
(cd "$folder" && exec "$binary") >/dev/null 2>"$place/root-start.err" &
root_pid=$!
if timeout 60 xdotool search --sync --onlyvisible --pid "$root_pid" >/dev/null 2>&1; then
  kill -TERM "$root_pid"
fi
root_status=0
wait "$root_pid" || root_status=$?
lock_owner=$(stat -c '%U %a' "$folder/zarvo.db.lock" 2>/dev/null || echo none)
if [ "$root_status" -eq 0 ] && [ "$lock_owner" = "root 644" ]; then
  echo "ok: a start as root in the club's folder leaves a lock file every account may read (root 644)"
else
  failed "the start as root (status $root_status, lock file: $lock_owner)"
  cat "$place/root-start.err" >&2
fi

# The club's development server, started and stopped: `started` (it served) or `refused`.
club_server_start() {
  local output="$place/club-server.out"
  (cd "$folder" && exec "${as_club_account[@]}" "$devserver" --port 0) >"$output" 2>"$place/club-server.err" &
  local pid=$!
  for _ in $(seq 1 600); do
    grep -q '^listening on ' "$output" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  local served=no
  grep -q '^listening on ' "$output" && served=yes
  kill -TERM "$pid" 2>/dev/null || true
  local ended=0
  wait "$pid" || ended=$?
  if [ "$served" = yes ] && [ "$ended" -eq 0 ]; then
    echo started
  elif [ "$ended" -eq 1 ] && grep -qF "$folder/zarvo.db is already open in another window" "$place/club-server.err"; then
    echo refused
  else
    echo "other (status $ended: $(head -c 300 "$place/club-server.err"))"
  fi
}

tries() {
  local outcomes=()
  for _ in $(seq 1 10); do outcomes+=("$(club_server_start)"); done
  printf '%s\n' "${outcomes[@]}" | sort | uniq -c | sed 's/^ *//' | paste -sd ',' -
}

after_root=$(tries)
if [ "$after_root" = "10 started" ]; then
  echo "ok: the club's account starts after a start as root in its folder, 10 of 10"
else
  failed "the club's account after a start as root: $after_root"
fi

# A lock held by a running program still turns every start away: this shell holds it, on a
# descriptor of its own.
exec {holder}<"$folder/zarvo.db.lock"
flock -n "$holder"
while_held=$(tries)
exec {holder}<&-
if [ "$while_held" = "10 refused" ]; then
  echo "ok: a lock held by a running program still turns the club's account away, 10 of 10"
else
  failed "the club's account while the lock is held: $while_held"
fi

exit "$status"
