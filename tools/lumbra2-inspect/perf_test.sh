#!/usr/bin/env bash
# lumbra2-inspect perf: the profiler's report texts for frames at given instants.
tool="$1"
. "$(dirname "$0")/testlib.sh"

first='[PROFILE first-frame] rebuild=5us layout=3us dl=2us render=90us TOTAL=100us  draws=1 verts=4 cmds=1
[PROFILE first-frame]   measure_visits=0 Button_layout=0 text_measure=0 measure_grid_calls=0 probe=0 estimated=0
[PROFILE first-frame]   apply_styles_calls=0 iter=0 rule_test=0  dl_visits=0 culled=0 invisible=0'
# Whatever LUMBRA_PROFILE says.
check_stdin first-frame 0 "$first" '0 5 3 2 90 1 4 1' -- env -u LUMBRA_PROFILE "$tool" perf frames
check_stdin first-frame-profiling 0 "$first" '0 5 3 2 90 1 4 1' -- env LUMBRA_PROFILE=1 "$tool" perf frames

# The third frame closes a window of 1.2 s: one summary of three frames
# (totals 100, 10, 8: avg 39, p50 10, p95 and p99 100).
summary='[PROFILE first-frame] rebuild=5us layout=3us dl=2us render=90us TOTAL=100us  draws=1 verts=4 cmds=1
[PROFILE first-frame]   measure_visits=3 Button_layout=0 text_measure=0 measure_grid_calls=0 probe=0 estimated=0
[PROFILE first-frame]   apply_styles_calls=0 iter=0 rule_test=0  dl_visits=0 culled=0 invisible=0
[PROFILE 1s] frames=3 frame_us(avg/p50/p95/p99)=39/10/100/100
  rebuild: 8us tot (2us/frame, visits=0)
  animate: 0us tot (0us/frame, visits=0, ticking=0, returning_true=0)
  layout:  6us tot (2us/frame, measure_visits=3, cache_hit=0, Button_layouts=0, text_measures=0[0us], grid_calls=0, grid_children=0, grid_estimated=0, grid_probe=0)
  styles:  40us tot (13us/frame, calls=0, iter=0, rule_test=0)
  dl:      5us tot (1us/frame, visits=0, culled=0, invisible=0, commands=4)
  render:  99us tot (33us/frame, draws=4, verts=7)
  events:  mousemove_dispatches=0 (0us tot, 0us/event, dfs_visits=0, avg_visits/event=0)
  total_dispatch_visits=0'
check_stdin summary 0 "$summary" $'count MeasureVisits 3\ncount StylesUs 40\n0 5 3 2 90 1 4 1\n500 1 1 1 7\n1200 2 2 2 2 3 3 3\n' \
  -- "$tool" perf frames
check_stdin short-window 0 "" $'0 1 1 1 1\n999 1 1 1 1\n' -- bash -c "\"$tool\" perf frames | tail -n +4"

check_stdin bad-line 1 "" '0 1 2' -- "$tool" perf frames
check_stdin bad-counter 1 "" 'count Nope 1' -- "$tool" perf frames
check usage 2 "" -- "$tool" perf

finish
