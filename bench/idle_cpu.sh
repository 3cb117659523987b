#!/usr/bin/env bash
# Idle CPU of a running HUD: starts the program, lets it settle, then reads
# its user+system CPU time from /proc over a quiet period and prints the
# share of one core. Needs a display: run it under scripts/with-test-env.sh.
# Usage: bench/idle_cpu.sh [seconds=60] [program=build/bin/lumivale-desktop] [args...]
set -euo pipefail

seconds=${1:-60}
program=${2:-build/bin/lumivale-desktop}
shift $(( $# > 2 ? 2 : $# ))
settle=5

[ -n "${DISPLAY:-}" ] || { echo "idle_cpu: no DISPLAY; run under scripts/with-test-env.sh" >&2; exit 2; }
[ -x "$program" ] || { echo "idle_cpu: $program is not built" >&2; exit 2; }

"$program" "$@" >/dev/null 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT

# Fields 14 and 15 of /proc/<pid>/stat are utime and stime in clock ticks;
# the name in field 2 may hold spaces, so count from after its ')'.
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$pid/stat") || { echo "idle_cpu: the program exited" >&2; exit 1; }
  stat=${stat##*) }
  set -- $stat
  echo $(( ${12} + ${13} ))
}

sleep "$settle"
# Keep the pointer away from the HUD and still, as while the user works elsewhere.
command -v xdotool >/dev/null && xdotool mousemove 10 10 || true
start_ticks=$(cpu_ticks)
start_ns=$(date +%s%N)
sleep "$seconds"
end_ticks=$(cpu_ticks)
end_ns=$(date +%s%N)

hz=$(getconf CLK_TCK)
awk -v t=$((end_ticks - start_ticks)) -v hz="$hz" -v ns=$((end_ns - start_ns)) -v prog="$program" 'BEGIN {
  cpu = t / hz; wall = ns / 1e9
  printf "%s: %.2f s CPU over %.1f s idle = %.3f %% of one core\n", prog, cpu, wall, 100 * cpu / wall
}'
