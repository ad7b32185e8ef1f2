#!/usr/bin/env bash
# dravik-quorin-inspect logo: the built-in logos and the SVG rasteriser.
tool="$1"
here="$(dirname "$0")"
. "$here/../lumbra2-inspect/testlib.sh"

check wide 0 "148x72" -- "$tool" logo get dravik
check square 0 "72x72" -- "$tool" logo get pellia
check empty 0 "72x72" -- "$tool" logo get ""
check case-sensitive 0 "72x72" -- "$tool" logo get Dravik

# Red on the left, blue at half alpha on the right, an empty bottom row, a
# quarter-alpha corner over the red.
svg='<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="10" height="9" fill="#FF0000"/><rect x="10" width="10" height="9" fill="#0000FF" fill-opacity="0.5"/><rect width="2" height="2" fill="#804020" fill-opacity="0.25"/></svg>'
check_stdin pixels 0 "40x20
pixel 5 5 255,0,0,255
pixel 30 5 0,0,254,128
pixel 5 19 0,0,0,0
pixel 0 0 223,16,8,255" "$svg" -- "$tool" logo rasterize --height 20 --pixel 5,5 --pixel 30,5 --pixel 5,19 --pixel 0,0
check_stdin raised-width 0 "148x72" '<svg xmlns="http://www.w3.org/2000/svg" width="121" height="59"/>' \
  -- "$tool" logo rasterize --height 72
check_stdin outside 1 "40x20" "$svg" -- "$tool" logo rasterize --height 20 --pixel 40,0
check_stdin bad-point 1 "" "$svg" -- "$tool" logo rasterize --height 20 --pixel 4
check_stdin no-height 2 "" "$svg" -- "$tool" logo rasterize
# A document that does not parse stops the program (SIGABRT).
check_stdin not-svg 134 "" "<svg" -- "$tool" logo rasterize --height 20
finish
