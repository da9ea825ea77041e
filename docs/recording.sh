#!/bin/sh
# Makes docs/motion.gif, the recording at the top of the README: the title
# sliding in, the graphics artist's form sliding in and a name typed into
# it, up to "<ENTER> To Continue". (The white flash that follows fades every
# pixel through two seconds and would treble the file.) The pictures are the
# headless runner's own (--snap), so the recording is exact and the same on
# every run. Needs Debian's imagemagick.
#   docs/recording.sh build/zenobra [docs/motion.gif]
#
# A GIF's delays are whole centiseconds, and browsers stretch those under 2
# to about 10, so the recording is sampled every 2 cs: each sample is the
# newest frame by then (frames come at 70.087 Hz), the same pictures in a
# row are merged into one, and every delay is a multiple of 2 cs, its sum
# the session's time to the centisecond.
set -eu
zenobra=$(realpath "$1")
out=$(realpath -m "${2:-$(dirname "$0")/motion.gif}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Typed as a person types, a key every 8 frames (about 9 a second): Down
# twice and Enter, a name, Enter for it and the 15 other fields. The
# recording ends when the program waits at "<ENTER> To Continue" (an Esc
# there, ignored, lets frames run on until then).
typed=$(echo Z e n o B o y | sed 's/ /<wait:8>/g')
fields="<enter>$(printf '%.0s<wait:4><enter>' $(seq 14))"
keys="<wait:110><down><wait:25><down><wait:40><enter><wait:100>$typed<wait:30><enter><wait:30>$fields<wait:70><esc>"
last=$(cd "$work" && "$zenobra" --headless --keys "$keys" 2>&1 | sed -n 's/.*ran out at frame \([0-9]*\)$/\1/p')
[ -n "$last" ]

hold=300   # cs the last picture stands before the loop starts over
step=2     # cs between samples
args=""
cs=0
while :; do
  frame=$(( cs * 70087 / 100000 ))
  [ "$frame" -lt "$last" ] || break
  args="$args --snap $frame:$work/$cs.png"
  cs=$((cs + step))
done
end=$cs
(cd "$work" && "$zenobra" --headless --keys "$keys" $args) || [ $? = 124 ]

# Merge the same pictures in a row; each kept one stands until the next
# different one.
set --
previous="" start=0 cs=0
while [ "$cs" -lt "$end" ]; do
  sum=$(md5sum <"$work/$cs.png")
  if [ "$sum" != "$previous" ]; then
    [ -z "$previous" ] || set -- "$@" -delay $((cs - start)) "$work/$start.png"
    previous=$sum start=$cs
  fi
  cs=$((cs + step))
done
set -- "$@" -delay $((end - start + hold)) "$work/$start.png"
convert -loop 0 "$@" -layers OptimizePlus "$out"
echo "wrote $out: $(( $# / 3 )) pictures, $(stat -c %s "$out") bytes"
