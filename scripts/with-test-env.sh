#!/usr/bin/env bash
# Runs a command inside a private test environment and tears it down after:
#   - an Xorg server (dummy driver) with two 1920x1080 monitors side by side:
#     DUMMY0 at (0,0) and DUMMY1 at (1920,0); DISPLAY points at it;
#   - a private PulseAudio daemon (own XDG_RUNTIME_DIR) with
#       "virtmic"  the default microphone; raw s16le 16 kHz mono written to the
#                  FIFO $LUMIVALE_TEST_MIC_FIFO is heard on it (silence otherwise),
#                  or play into the sink $LUMIVALE_TEST_MIC_SINK;
#       "meeting"  the default output, a null sink whose "meeting.monitor"
#                  carries what is played into it (paplay --device=meeting f.wav);
#   - a D-Bus session bus with an unlocked gnome-keyring (Secret Service);
#   - a throw-away PostgreSQL server: $LUMIVALE_TEST_PG_URL.
# Usage: scripts/with-test-env.sh [--window-manager[=openbox|i3]] [--display-only] <command> [args...]
#        scripts/with-test-env.sh --wayland <command> [args...]
#   --window-manager  runs openbox (focus follows the mouse, new windows get the
#                     focus) with the xcompmgr compositor on the X server, for
#                     the tests of focus and stacking. The shared environment of
#                     the whole suite has no window manager: a test that needs
#                     one gets an environment of its own.
#   --window-manager=i3  runs i3 instead (focus follows the mouse, the HUD
#                     floating and sticky, no bar) with the picom compositor:
#                     a manager that hands out the keyboard despite a window's
#                     input hint.
#   --display-only    the X server (and window manager) alone: no audio, keyring
#                     or database.
#   --wayland         a GNOME Wayland session instead of the X server, and
#                     nothing else: mutter, headless, with two virtual 1920x1080
#                     monitors side by side (connectors Meta-0 at (0,0) and Meta-1
#                     at (1920,0)) on this run's own D-Bus session, with XWayland
#                     (started by mutter) and PipeWire, which mutter's screen-cast
#                     streams need (input injection through
#                     org.gnome.Mutter.RemoteDesktop places the pointer on them).
#                     WAYLAND_DISPLAY, DISPLAY (XWayland's) and XAUTHORITY point at it.
set -euo pipefail

if [ "${1:-}" != "--inside-dbus" ]; then
  exec dbus-run-session -- "$0" --inside-dbus "$@"
fi
shift
window_manager="" display_only=false wayland=false
while [ $# -gt 0 ]; do
  case "$1" in
    --window-manager|--window-manager=openbox) window_manager=openbox; shift ;;
    --window-manager=i3) window_manager=i3; shift ;;
    --wayland) wayland=true; shift ;;
    --display-only) display_only=true; shift ;;
    *) break ;;
  esac
done

ENV_DIR=$(mktemp -d /tmp/lumivale-testenv.XXXXXX)
chmod 755 "$ENV_DIR"
pids=()
cleanup() {
  set +e
  [ -n "${PG_DATA:-}" ] && runuser -u postgres -- "$PG_BIN/pg_ctl" -D "$PG_DATA" -m immediate stop >/dev/null 2>&1
  # Only the daemon this run started: a nested run (--display-only) sees the
  # outer run's XDG_RUNTIME_DIR and must leave its sound server alone.
  [ -n "${own_pulse:-}" ] && pulseaudio --kill >/dev/null 2>&1
  [ -n "${feeder_group:-}" ] && kill -- "-$feeder_group" 2>/dev/null
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$ENV_DIR"
}
trap cleanup EXIT

# Nothing a test writes lands in the real home: data, settings, caches, keyrings.
export XDG_DATA_HOME="$ENV_DIR/home/data" XDG_CONFIG_HOME="$ENV_DIR/home/config" XDG_CACHE_HOME="$ENV_DIR/home/cache"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"

log() { echo "[test-env] $*" >&2; }
free_port() {
  local port
  for port in $(shuf -i 20000-40000 -n 50); do
    ss -ltn "( sport = :$port )" | grep -q ":$port" || { echo "$port"; return; }
  done
  return 1
}

# --- GNOME Wayland session ------------------------------------------------
if $wayland; then
  export XDG_RUNTIME_DIR="$ENV_DIR/run"
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
  unset DISPLAY XAUTHORITY WAYLAND_DISPLAY QT_QPA_PLATFORM
  pipewire >"$ENV_DIR/pipewire.log" 2>&1 &
  pids+=($!)
  wayland_name="lumivale-wayland-$$"
  mutter --wayland --headless --virtual-monitor 1920x1080 --virtual-monitor 1920x1080 \
    --wayland-display="$wayland_name" >"$ENV_DIR/mutter.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 150); do
    grep -q 'Using public X11 display' "$ENV_DIR/mutter.log" && [ -S "$XDG_RUNTIME_DIR/$wayland_name" ] && break
    sleep 0.1
  done
  x_display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$ENV_DIR/mutter.log" | head -1)
  if [ -z "$x_display" ]; then
    log "mutter did not start:"; cat "$ENV_DIR/mutter.log" >&2; exit 1
  fi
  export WAYLAND_DISPLAY="$wayland_name" DISPLAY="$x_display"
  XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* | head -1)
  export XAUTHORITY
  for _ in $(seq 100); do pw-cli info 0 >/dev/null 2>&1 && break; sleep 0.1; done
  log "mutter $(mutter --version | head -1 | cut -d' ' -f2): WAYLAND_DISPLAY=$WAYLAND_DISPLAY, XWayland on $DISPLAY"
  set +e
  "$@"
  status=$?
  set -e
  # What the compositor said helps when a test fails.
  [ $status -ne 0 ] && { log "mutter's log:"; tail -n 40 "$ENV_DIR/mutter.log" >&2; }
  exit $status
fi

# --- X server with two monitors -------------------------------------------
cat > "$ENV_DIR/xorg.conf" <<'CONF'
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3840 1080
  EndSubSection
EndSection
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
CONF
# Xorg takes the first free display number itself and writes it back, so two
# environments starting at once never pick the same one.
Xorg -displayfd 3 -noreset -nolisten tcp -config "$ENV_DIR/xorg.conf" -logfile "$ENV_DIR/xorg.log" \
  3>"$ENV_DIR/display-number" >"$ENV_DIR/xorg.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$ENV_DIR/display-number" ] && break; sleep 0.1; done
display=$(head -1 "$ENV_DIR/display-number")
if [ -z "$display" ]; then
  log "the X server did not start:"; cat "$ENV_DIR/xorg.out" >&2; exit 1
fi
export DISPLAY=":$display"
for _ in $(seq 100); do xrandr >/dev/null 2>&1 && break; sleep 0.1; done
xrandr --output DUMMY0 --mode 1920x1080 --pos 0x0 --primary
xrandr --addmode DUMMY1 1920x1080
xrandr --output DUMMY1 --mode 1920x1080 --right-of DUMMY0
xdotool mousemove 960 540
log "X server $DISPLAY: $(xrandr --listmonitors | head -1)"

# --- window manager --------------------------------------------------------
wait_for_window_manager() {
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return
    sleep 0.1
  done
  log "the window manager did not start"
  return 1
}
if [ "$window_manager" = openbox ]; then
  sed -e 's|<followMouse>no</followMouse>|<followMouse>yes</followMouse>|' \
      -e 's|<focusDelay>200</focusDelay>|<focusDelay>0</focusDelay>|' \
      /etc/xdg/openbox/rc.xml > "$ENV_DIR/openbox-rc.xml"
  openbox --sm-disable --config-file "$ENV_DIR/openbox-rc.xml" >"$ENV_DIR/openbox.log" 2>&1 &
  pids+=($!)
  wait_for_window_manager
  xcompmgr >"$ENV_DIR/xcompmgr.log" 2>&1 &
  pids+=($!)
  log "window manager: openbox (focus follows the mouse) with xcompmgr"
elif [ "$window_manager" = i3 ]; then
  # The HUD's lines are the ones the README gives users; tests name their
  # HUD window "Lumivale Stealth HUD" as the program does.
  cat > "$ENV_DIR/i3.conf" <<'CONF'
# i3 config file (v4)
font pango:DejaVu Sans Mono 8
focus_follows_mouse yes
mouse_warping none
for_window [title="^Lumivale Stealth HUD$"] floating enable, sticky enable
no_focus [title="^Lumivale Stealth HUD$"]
CONF
  i3 -c "$ENV_DIR/i3.conf" >"$ENV_DIR/i3.log" 2>&1 &
  pids+=($!)
  wait_for_window_manager
  picom --config /dev/null --backend xrender >"$ENV_DIR/picom.log" 2>&1 &
  pids+=($!)
  log "window manager: i3 (focus follows the mouse) with picom"
fi
if $display_only; then
  "$@"
  exit
fi

# --- PulseAudio ------------------------------------------------------------
export XDG_RUNTIME_DIR="$ENV_DIR/run"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
own_pulse=true
pulseaudio --daemonize=yes -n --exit-idle-time=-1 --disallow-exit --disable-shm=yes \
  --log-target=file:"$ENV_DIR/pulse.log" \
  --load="module-native-protocol-unix" \
  --load="module-null-sink sink_name=meeting sink_properties=device.description=Meeting" \
  --load="module-null-sink sink_name=micsink sink_properties=device.description=MicFeed" \
  --load="module-remap-source master=micsink.monitor source_name=virtmic source_properties=device.description=VirtualMic"
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink meeting
pactl set-default-source virtmic
export LUMIVALE_TEST_MIC_SINK=micsink
export LUMIVALE_TEST_MIC_FIFO="$ENV_DIR/mic.fifo"
mkfifo "$LUMIVALE_TEST_MIC_FIFO"
# A writer closing the FIFO ends pacat; the loop reopens it for the next one.
setsid bash -c 'while true; do
    pacat --playback -d micsink --format=s16le --rate=16000 --channels=1 --latency-msec=20 <"$LUMIVALE_TEST_MIC_FIFO" || sleep 0.1
  done' >/dev/null 2>&1 </dev/null &
feeder_group=$!
log "PulseAudio: default source $(pactl get-default-source), default sink $(pactl get-default-sink)"

# --- keyring on the session bus ---------------------------------------------
eval "$(echo -n lumivale-test | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)"
export GNOME_KEYRING_CONTROL
log "keyring unlocked on $DBUS_SESSION_BUS_ADDRESS"

# --- PostgreSQL ------------------------------------------------------------
PG_BIN=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
PG_DATA="$ENV_DIR/pg"
PG_PORT=$(free_port)
mkdir -p "$PG_DATA" && chown postgres "$PG_DATA"
runuser -u postgres -- "$PG_BIN/initdb" -D "$PG_DATA" --auth=trust -U postgres >"$ENV_DIR/initdb.log" 2>&1
runuser -u postgres -- "$PG_BIN/pg_ctl" -D "$PG_DATA" -l "$PG_DATA/server.log" -w \
  -o "-p $PG_PORT -k $PG_DATA -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" start >/dev/null
psql -h 127.0.0.1 -p "$PG_PORT" -U postgres -qc "CREATE ROLE lumivale LOGIN CREATEDB" >/dev/null
psql -h 127.0.0.1 -p "$PG_PORT" -U postgres -qc "CREATE DATABASE lumivale OWNER lumivale" >/dev/null
export LUMIVALE_TEST_PG_URL="postgresql://lumivale@127.0.0.1:$PG_PORT/lumivale"
log "PostgreSQL at $LUMIVALE_TEST_PG_URL"

"$@"
