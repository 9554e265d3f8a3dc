#!/usr/bin/env bash
# Start-up to the sign-in screen's first frame (the time each process prints at the frame it is
# measured to; their teardowns are not measured): the program, through its whole start-up
# sequence, the data fetcher's loading view and the languages request, to the first painted frame
# of the sign-in screen of a first start, against a bare GTK 3 window's first frame, both on the
# same virtual display. The two take turns run by run, so that a shared machine's load falls on
# both alike. Prints which frame each was measured to, medians, their ratio and peak memory, and
# when the root view's first frame (the loading view) came. The program runs with a home of its
# own (a first start) against the local platform server on 127.0.0.1 (the fetcher asks it for
# the languages before the sign-in opens). A start that ends in the error view, or that shows no
# sign-in within a minute, fails the benchmark.
# A third line is the floor the libraries set: the bare window that first loads the application
# library with every library it needs (gtkmm, libsoup, ICU, …) and runs none of its code; a
# fourth the same window showing the sign-in card's first texts (what the first text costs: the
# fonts found and loaded, the colour emoji, the shaping).
# Usage: bench/startup.sh [build-dir] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
runs=${2:-10}
bundle="$build/bundle"
for program in "$bundle/tavik_launcher" "$build/tools/platform_server/tavik_platform_server" "$build/bench/bare_gtk_window"; do
  [ -x "$program" ] || { echo "build first: $program missing" >&2; exit 1; }
done

# The frame each process is measured to, as it prints it ("first frame of <name> at <µs>").
bare_frame="bare window" app_frame="sign-in" early_frame="root view"

once() { # frame command... ; prints "milliseconds kilobytes cpu-milliseconds [early milliseconds]":
  # from the start to the first frame of `frame`, peak memory, the processor time the process
  # took (user and system, all its threads), and the time to the root view's first frame where
  # the process printed one
  local frame=$1 start end early kb user system cpu stats out times
  shift
  stats=$(mktemp) out=$(mktemp) times=$(mktemp)
  start=$(date +%s%N)
  # The shell's own timing gives the processor time in milliseconds (the time program's in tens).
  { TIMEFORMAT='%3U %3S'; time timeout 60 /usr/bin/time -o "$stats" -f '%M' "$@" >"$out" 2>/dev/null; } 2>"$times" || true
  if grep -q '^first frame of error view at' "$out"; then echo "the program showed the error view" >&2; exit 1; fi
  end=$(sed -n "s/^first frame of $frame at \([0-9]*\)\$/\1/p" "$out" | tail -n 1)
  early=$(sed -n "s/^first frame of $early_frame at \([0-9]*\)\$/\1/p" "$out" | tail -n 1)
  [ -n "$end" ] || { echo "no first frame of $frame: $*" >&2; exit 1; }
  kb=$(tail -n 1 "$stats")
  read -r user system < <(tail -n 1 "$times"); rm -f "$stats" "$out" "$times"
  cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%d", (u + s) * 1000 }')
  echo "$(( (end * 1000 - start) / 1000000 )) $kb $cpu${early:+ $(( (early * 1000 - start) / 1000000 ))}"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

run() {
  home=$(mktemp -d)
  source "$root/scripts/platform-server.sh"
  start_platform_server "$build" 0 "$home/server_state.json"
  # The run copy is made of hard links, so it lives in the build folder.
  trap 'stop_platform_server; rm -rf "$home" "$build/bench-bundle"' EXIT
  rm -rf "$build/bench-bundle"
  make_run_bundle "$build" "$build/bench-bundle" "$platform_url"
  program=(env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" TAVIK_FRAME_MARKS=1
           TAVIK_EXIT_AFTER_FRAME="$app_frame" "$build/bench-bundle/tavik_launcher")
  # Unmeasured first runs: the program's first start, and the display's one-time probe of its
  # visuals (GTK keeps the result on the display, as on a desktop).
  "$build/bench/bare_gtk_window" >/dev/null 2>&1 || true
  once "$app_frame" "${program[@]}" >/dev/null
  floor_cmd=("$build/bench/bare_gtk_window" --load "$bundle/lib/libtavik_app.so")
  text_cmd=("${floor_cmd[@]}" --text)
  once "$bare_frame" "${floor_cmd[@]}" >/dev/null
  bare="" app="" floor="" text=""
  for _ in $(seq "$runs"); do
    bare+="$(once "$bare_frame" "$build/bench/bare_gtk_window")"$'\n'
    app+="$(once "$app_frame" "${program[@]}")"$'\n'
    floor+="$(once "$bare_frame" "${floor_cmd[@]}")"$'\n'
    text+="$(once "$bare_frame" "${text_cmd[@]}")"$'\n'
  done
  bare=${bare%$'\n'} app=${app%$'\n'} floor=${floor%$'\n'} text=${text%$'\n'}
  bare_ms=$(echo "$bare" | cut -d' ' -f1 | median)
  app_ms=$(echo "$app" | cut -d' ' -f1 | median)
  bare_kb=$(echo "$bare" | cut -d' ' -f2 | median)
  app_kb=$(echo "$app" | cut -d' ' -f2 | median)
  floor_ms=$(echo "$floor" | cut -d' ' -f1 | median)
  text_ms=$(echo "$text" | cut -d' ' -f1 | median)
  early_ms=$(echo "$app" | cut -d' ' -f4 | median)
  bare_cpu=$(echo "$bare" | cut -d' ' -f3 | median)
  app_cpu=$(echo "$app" | cut -d' ' -f3 | median)
  floor_cpu=$(echo "$floor" | cut -d' ' -f3 | median)
  echo "bare GTK window, to its first frame: ${bare_ms} ms, ${bare_kb} KiB peak"
  echo "launcher, to the first frame of the sign-in screen: ${app_ms} ms, ${app_kb} KiB peak" \
    "(the root view's first frame, the loading view, at ${early_ms} ms)"
  echo "bare window with the application's libraries loaded, to its first frame: ${floor_ms} ms"
  awk -v a="$app_ms" -v b="$bare_ms" -v am="$app_kb" -v bm="$bare_kb" 'BEGIN {
    printf "ratio %.2f (target <= 1.5), extra memory %.1f MiB (target <= 60)\n", a / b, (am - bm) / 1024 }'
  echo "the same window showing the sign-in card's first texts, to its first frame: ${text_ms} ms"
  awk -v f="$floor_ms" -v b="$bare_ms" -v a="$app_ms" -v t="$text_ms" 'BEGIN {
    printf "the libraries alone: %.2f of the bare window; the program: %.2f of that (%.2f of the window with text)\n", f / b, a / f, a / t }'
  # Processor time is steadier than wall time on a shared machine, and tells work from waiting.
  awk -v f="$floor_cpu" -v b="$bare_cpu" -v a="$app_cpu" 'BEGIN {
    printf "processor time (all threads): bare window %d ms, the libraries alone %d ms, the program %d ms (%.2f of the libraries alone)\n", b, f, a, a / f }'
}

# A desktop session has a session bus; without one GIO's application registration would try
# to launch a bus and the comparison would measure that.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- bash "$0" "$build" "$runs"
elif [ -z "${DISPLAY:-}" ]; then
  # -noreset: a desktop's display outlives its clients; a display that resets whenever the last
  # client leaves would make every run repeat GTK's GL probe of the visuals (some 300 ms and
  # 55 MiB in each process, the bare window's as well).
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" bash "$0" "$build" "$runs"
else
  run
fi
