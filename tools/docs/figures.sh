#!/usr/bin/env bash
# Draws the guide's figures of the reference turbine from the tools' own output: the generator-torque law of
# examples/vorn5mw.in with its regions and the steady points a sweep reaches on it (docs/torque-curve.png), and the
# pitch gain schedules the tuner writes, its gain table and the two-parameter law of its fit, beside the gains it
# designs (docs/gain-schedule.png).
# Usage: tools/docs/figures.sh [BUILD_DIR] [OUT_DIR]   (defaults: build, docs)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${1:-build}
out_dir=${2:-docs}
case $build_dir in /*) ;; *) build_dir=$repo/$build_dir ;; esac
case $out_dir in /*) ;; *) out_dir=$repo/$out_dir ;; esac
command -v gnuplot > /dev/null || { echo "figures: gnuplot is not installed (apt-get install gnuplot-nox)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$repo"

# The torque law as the controller evaluates it below fine pitch, from the parameter file's values, and the steady
# points of a sweep.
"$build_dir/tools/sim/discon-sim" --sweep 3:25:0.5 --out "$work" --name sweep --no-plot > /dev/null
awk -F' *= *' '/^Parameter\./ { split($2, v, " "); sub(/^Parameter\.(CPC|VSC)\./, "", $1); p[$1] = v[1] }
  END {
    for (i = 0; i <= 1400; ++i) {
      w = i * 0.1; t = 0
      if (w > p["Omega_g_2_5To3"]) { t = p["P_a_rated"] / w; r = 3 }
      else if (w > p["Omega_g_2To2_5"]) { t = p["a_2_5"] * w + p["b_2_5"]; r = 2.5 }
      else if (w > p["Omega_g_1_5To2"]) { t = p["k"] * w * w; r = 2 }
      else if (w > p["Omega_g_1To1_5"]) { t = p["a_1_5"] * w + p["b_1_5"]; r = 1.5 }
      else { r = 1 }
      if (t > p["M_g_max"]) t = p["M_g_max"]
      if (t < p["M_g_min"]) t = p["M_g_min"]
      print w "," t / 1000 "," r
    }
    printf "%s %s %s %s\n", p["Omega_g_1To1_5"], p["Omega_g_1_5To2"], p["Omega_g_2To2_5"], p["Omega_g_2_5To3"] > "'"$work"'/bounds"
  }' examples/vorn5mw.in > "$work/law.dat"
read -r w15 w2 w25 w3 < "$work/bounds"
gnuplot <<EOF
set terminal pngcairo size 900,520 font "sans,11"
set output "$out_dir/torque-curve.png"
set datafile separator ","
set title "Generator torque of examples/vorn5mw.in and its regions (VORN 5MW, pitch below fine pitch)"
set xlabel "generator speed [rad/s]"
set ylabel "generator torque [kN m]"
set key right bottom
set grid
set xrange [60:130]
set yrange [0:50]
set object 1 rect from $w15,0 to $w2,50 fc rgb "#f0f0ff" fs solid noborder behind
set object 2 rect from $w25,0 to $w3,50 fc rgb "#fff0e0" fs solid noborder behind
set label "1" at 65,46 center
set label "1.5" at ($w15 + $w2) / 2,46 center
set label "2: k {/Symbol w}^2" at ($w2 + $w25) / 2,46 center
set label "2.5" at ($w25 + $w3) / 2,46 center
set label "3: P / {/Symbol w}" at 127,46 center
plot "$work/law.dat" using 1:2 with lines lw 2 lc rgb "black" title "torque law", \
     "$work/sweep.csv" every ::1 using 4:(\$6 / 1000) with points pt 7 ps 1.1 lc rgb "#c03020" \
       title "steady points of discon-sim --sweep 3:25:0.5"
EOF

# The gain schedule: the tuner's report of the reference description, and the schedule of the example file.
set +e
"$build_dir/tools/tune/discon-tune" examples/vorn5mw.yaml -o "$work/tuned.in" --report "$work" > /dev/null
status=$?
set -e
[ "$status" -le 1 ] || { echo "figures: discon-tune failed with status $status" >&2; exit 2; }
value() { awk -F' *= *' -v key="$1" '$1 == key { split($2, v, " "); print v[1] }' "$2"; }
kp=$(value Parameter.CPC.kp "$work/tuned.in")
theta_k=$(value Parameter.CPC.theta_K "$work/tuned.in")
# The table's kp over its breakpoints (in deg), held at the end values out to the figure's edges.
list() { awk -F' *= *' -v key="$1" '$1 == key { print $2 }' "$2"; }
paste -d, <(list Parameter.CPC.GS.theta "$work/tuned.in" | tr -s ' ' '\n') \
    <(list Parameter.CPC.GS.kp "$work/tuned.in" | tr -s ' ' '\n') |
  awk -F, 'NF == 2 && $1 != "" { d = $1 * 180 / 3.141592653589793; if (NR == 1) print 0 "," $2; print d "," $2; last = $2 }
    END { print 25 "," last }' > "$work/table.dat"
[ -s "$work/table.dat" ] || { echo "figures: the tuned file has no gain table" >&2; exit 2; }
kp_example=$(value Parameter.CPC.kp examples/vorn5mw.in)
theta_k_example=$(value Parameter.CPC.theta_K examples/vorn5mw.in)
gnuplot <<EOF
set terminal pngcairo size 900,520 font "sans,11"
set output "$out_dir/gain-schedule.png"
set datafile separator ","
set title "Pitch gain schedules of the reference turbine: the tuner's gain table and the kp / (1 + {/Symbol q} / {/Symbol q}_K) law"
set xlabel "pitch [deg]"
set ylabel "proportional gain [s]"
set key right top
set grid
set xrange [0:25]
set yrange [0:*]
d = pi / 180
plot "$work/table.dat" using 1:2 with lines lw 2.5 lc rgb "#2060c0" title "tuned: the gain table Parameter.CPC.GS (default)", \
     $kp / (1 + x * d / $theta_k) with lines lw 2 lc rgb "black" title "tuned with --schedule theta_K: kp $(printf %.4f "$kp") s, theta_K $(printf %.4f "$theta_k") rad" noenhanced, \
     $kp_example / (1 + x * d / $theta_k_example) with lines lw 2 dt 2 lc rgb "#606060" title "examples/vorn5mw.in", \
     "$work/tune.csv" using 5:18 with points pt 7 ps 1.1 lc rgb "#2060c0" title "designed gain on the smooth plant, margin c included", \
     "$work/tune.csv" using 5:19 with points pt 6 ps 1.1 lc rgb "#c03020" title "design on each point's own plant"
EOF
echo "figures: wrote $out_dir/torque-curve.png and $out_dir/gain-schedule.png"
