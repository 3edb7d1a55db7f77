# Sourced by the shell benchmarks. Expects $tmp (a private directory) and sets $xvfb_pid.
# start_xvfb WxH: a private Xvfb of one 24-bit screen of that size on a display it picks itself;
# DISPLAY names it once it accepts connections.
start_xvfb() {
  : >"$tmp/display"
  Xvfb -displayfd 5 -noreset -nolisten tcp -screen 0 "$1x24" 5>"$tmp/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 1 200); do [ -s "$tmp/display" ] && break; sleep 0.05; done
  export DISPLAY=":$(head -n1 "$tmp/display")"
}
