#!/usr/bin/env bash
# The HUD showing a loaded session list of 50 sessions, against a local
# lumivale-server: its memory (PSS, from /proc/<pid>/smaps_rollup) and the
# frames it renders in a quiet minute (the list reloads every 10 s; a
# reload that brings nothing new must draw nothing). Needs the test
# environment: scripts/with-test-env.sh bench/session_list.sh [seconds=60]
#
# The HUD draws with the software scene graph (it chooses it itself; set here too): a Qt
# Quick window costs about 40 MB with it against 88 MB with OpenGL through
# Mesa's software renderer on machines without a GPU, and the HUD's flat
# panels need nothing that only OpenGL draws.
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/bin
[ -n "${DISPLAY:-}" ] || { echo "session_list: no DISPLAY; run under scripts/with-test-env.sh" >&2; exit 2; }
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$work"' EXIT

"$bin/lumivale-server" --port 0 --data-dir "$work/server" >"$work/server.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q "Listening on" "$work/server.log" && break; sleep 0.1; done
base=$(grep -o 'http://127.0.0.1:[0-9]*' "$work/server.log" | head -1)

# An account made through the sign-in page, as a browser makes it.
page=$(curl -s -c "$work/cookies" "$base/auth/desktop-auth")
field() { echo "$page" | grep -o "name=\"$1\" value=\"[^\"]*\"" | head -1 | sed 's/.*value="//;s/"$//'; }
answer=$(curl -s -b "$work/cookies" "$base/auth/desktop-auth" --data-urlencode "csrf=$(field csrf)" \
  --data-urlencode "state=$(field state)" --data-urlencode "return_to=$(field return_to)" \
  --data-urlencode mode=create_account --data-urlencode email=bench@example.org \
  --data-urlencode "password=correct horse battery")
link=$(echo "$answer" | grep -o 'href="lumivale://[^"]*"' | head -1 | sed 's/href="//;s/"$//;s/&amp;/\&/g')
token=${link#*token=}; token=${token%%&*}
for i in $(seq 50); do
  curl -s -o /dev/null -H "Authorization: Bearer $token" -H 'Content-Type: application/json' "$base/api/sessions" \
    -d "{\"session_type\":\"interview\",\"company_name\":\"Company $i\",\"role\":\"Backend Developer\",\"job_description\":\"Run the storage layer of product $i\"}"
done

export QT_QUICK_BACKEND=software QT_LOGGING_RULES="qt.scenegraph.time.renderloop.debug=true"
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
"$bin/lumivale-desktop" --api-base-url "$base" --web-base-url "$base" --ws-url "${base/http/ws}/ws" >"$work/hud.log" 2>&1 &
hud=$!
pids+=($hud)
sleep 4
"$bin/lumivale-desktop" "$link" >/dev/null 2>&1
sleep 2
# The link did not come from this HUD's pairing: answer its question with "Sign in".
window=$(xdotool search --name "Lumivale Stealth HUD" | head -1)
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 342)) $((Y + 339)) click 1
sleep 6
xdotool mousemove 10 10
sleep 2
pss=$(awk '/^Pss:/ { print $2 }' "/proc/$hud/smaps_rollup")
before=$(grep -c "Frame rendered" "$work/hud.log" || true)
sleep "$seconds"
after=$(grep -c "Frame rendered" "$work/hud.log" || true)
loads=$(grep -c "GET /api/sessions" "$work/server.log" || true)
printf 'PSS of lumivale-desktop with 50 sessions listed: %d kB (%.1f MB)\n' "$pss" "$(echo "$pss / 1024" | bc -l)"
printf 'Frames rendered while the list loaded and settled: %d\n' "$before"
printf 'Frames rendered in %d s on the idle list: %d\n' "$seconds" "$((after - before))"
printf 'Session list loads seen by the server in all: %d\n' "$loads"
