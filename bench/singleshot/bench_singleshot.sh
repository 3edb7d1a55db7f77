#!/usr/bin/env bash
# Whole-process single-shot capture, process start to PNG written, against scrot on the same
# private 1920x1080 Xvfb screen showing a realistic frame: run after run in alternation (paired),
# medians and 90th percentiles, for each frame without and with host windows (which the helper
# leaves out), without and with a compositing manager (picom). Every capture is checked to decode
# to the pixels of a reference: scrot's without host windows, the frame itself with them (the
# window showing it redraws what the server exposes, as an application does).
# Then the stage breakdown (bench_stages) on the same screens.
#   bench/singleshot/bench_singleshot.sh [runs]     (after scripts/build.sh and install-deps.sh --bench)
#   ZENTU_BASELINE=/path/to/older/zentu-capture    also time an older build, paired with this one
#   ZENTU_FRAMES_DIR=/path/to/frames               frames other than bench/singleshot/frames
#   ZENTU_HOSTS="0 1 3" ZENTU_COMPOSITORS="none picom" ZENTU_FRAMES="text colour"
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-40}
bin=build/app/zentu-capture
show=build/bench/singleshot/show_frame
paired=build/bench/singleshot/paired_runs
same=build/bench/singleshot/same_pixels
stages=build/bench/singleshot/bench_stages
mapper=build/bench/singleshot/map_window
testwin=build/tests/xclient/zentu-testwin
frames=${ZENTU_FRAMES_DIR:-bench/singleshot/frames}
baseline=${ZENTU_BASELINE:-}
for tool in "$bin" "$show" "$paired" "$same" "$stages" "$testwin" "$mapper"; do
  [ -x "$tool" ] || { echo "build first: $tool"; exit 1; }
done
command -v scrot >/dev/null || { echo "scrot is missing: scripts/install-deps.sh --bench"; exit 1; }

tmp=$(mktemp -d)
pids=()
cleanup() {
  exec 7>&- 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

start_screen() { # frame hosts compositor
  : >"$tmp/display"
  Xvfb -displayfd 5 -noreset -nolisten tcp -screen 0 1920x1080x24 5>"$tmp/display" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 1 200); do [ -s "$tmp/display" ] && break; sleep 0.05; done
  export DISPLAY=":$(head -n1 "$tmp/display")"
  if [ "$3" = picom ]; then
    picom --backend xrender >/dev/null 2>&1 &
    pids+=($!)
    sleep 1
  fi
  rm -f "$tmp/keep"
  mkfifo "$tmp/keep"
  exec 7<>"$tmp/keep"
  "$show" "$frames/${1}_1920x1080.png" <&7 >"$tmp/show.out" &
  pids+=($!)
  for _ in $(seq 1 200); do grep -q ready "$tmp/show.out" 2>/dev/null && break; sleep 0.05; done
  local places=("640x400+200+150" "500x300+1100+120" "700x350+600+650")
  for ((i = 0; i < $2; i++)); do
    "$testwin" --geometry "${places[$i]}" --color 3060a0 --class Zentu <&7 >"$tmp/host$i.out" &
    pids+=($!)
    for _ in $(seq 1 200); do [ -s "$tmp/host$i.out" ] && break; sleep 0.05; done
  done
  sleep 0.3
}
stop_screen() {
  exec 7>&-
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
}

figure() { # name field
  awk -v n="$1" -v f="$2" '$1 == n { for (i = 2; i < NF; i++) if ($i == f) print $(i + 1) }' "$tmp/times"
}

costs=()
echo "| frame | host windows | compositor | zentu median ms | p90 | p90/median | scrot median ms | scrot / zentu | baseline median ms | baseline / zentu | pixels | zentu KiB | scrot KiB |"
echo "|---|---:|---|---:|---:|---:|---:|---:|---:|---:|---|---:|---:|"
for kind in ${ZENTU_FRAMES:-text colour}; do
  for compositor in ${ZENTU_COMPOSITORS:-none picom}; do
    for hosts in ${ZENTU_HOSTS:-0 1 3}; do
      start_screen "$kind" "$hosts" "$compositor"
      commands=(zentu "$bin")
      [ -z "$baseline" ] || commands+=(--- baseline "$baseline")
      commands+=(--- scrot "$(command -v scrot)" -o "$tmp/scrot.png")
      "$paired" "$runs" "$tmp" "${commands[@]}" >"$tmp/times"
      # Without host windows the screen is what scrot sees; with them, what the helper must show
      # is the frame itself, as the window beneath draws it.
      reference="$tmp/scrot.png"
      [ "$hosts" -eq 0 ] || reference="$frames/${kind}_1920x1080.png"
      pixels="not compared"
      [ ! -s "$reference" ] || pixels=$("$same" "$tmp/zentu.out" "$reference" || true)
      median=$(figure zentu median)
      p90=$(figure zentu p90)
      scrot_ms=$(figure scrot median)
      base_ms=n/a
      base_ratio=n/a
      if [ -n "$baseline" ]; then
        base_ms=$(figure baseline median)
        base_ratio=$(awk -v a="$base_ms" -v b="$median" 'BEGIN {printf "%.2f", a / b}')
      fi
      echo "| $kind | $hosts | $compositor | $median | $p90 |" \
        "$(awk -v a="$p90" -v b="$median" 'BEGIN {printf "%.2f", a / b}') | $scrot_ms |" \
        "$(awk -v a="$scrot_ms" -v b="$median" 'BEGIN {printf "%.1f", a / b}') | $base_ms |" \
        "$base_ratio | $pixels | $(($(stat -c %s "$tmp/zentu.out") / 1024)) |" \
        "$(($(stat -c %s "$tmp/scrot.png") / 1024)) |"
      if [ "$hosts" -gt 0 ]; then
        # The host windows' cost on this very screen: shots with them shown and hidden in turn
        # (the showing and hiding between them is not counted).
        ids=$(sed -n 's/^ready //p' "$tmp"/host*.out | tr '\n' ' ')
        # shellcheck disable=SC2086
        "$paired" "$runs" "$tmp" shown "$bin" --- hide "$mapper" hide 30 $ids \
          --- hidden "$bin" --- show "$mapper" show 30 $ids >"$tmp/toggled"
        shown=$(awk '$1 == "shown" { print $3 }' "$tmp/toggled")
        hidden=$(awk '$1 == "hidden" { print $3 }' "$tmp/toggled")
        costs+=("| $kind | $hosts | $compositor | $shown | $hidden |"\
" $(awk -v a="$shown" -v b="$hidden" 'BEGIN {printf "%+.2f", a - b}') |")
      fi
      if [ "$hosts" -le 1 ]; then
        "$stages" "$runs" >"$tmp/stages.$kind.$compositor.$hosts" || true
      fi
      stop_screen
    done
  done
done

echo
echo "Host windows' cost, paired on one screen (shots with the host windows shown and hidden in turn, medians, ms):"
echo
echo "| frame | host windows | compositor | shown | hidden | cost |"
echo "|---|---:|---|---:|---:|---:|"
for row in "${costs[@]}"; do echo "$row"; done

echo
echo "Stages (bench_stages: the single-shot path replayed in one process, medians of $runs runs, ms; start-up and exit are zentu-capture --version, spawn to exit):"
for file in "$tmp"/stages.*; do
  [ -e "$file" ] || continue
  name=${file#"$tmp"/stages.}
  echo
  echo "$name:"
  cat "$file"
done
