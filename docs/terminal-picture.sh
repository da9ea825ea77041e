#!/bin/sh
# Makes docs/terminal.png: zenobra in an 80x25 xterm (truecolor, DejaVu Sans
# Mono) under Xvfb, at the title menu. Needs Debian's xterm, xvfb, xdotool
# and imagemagick. Closing the xterm ends zenobra as a hang-up does.
#   docs/terminal-picture.sh build/zenobra [docs/terminal.png]
set -eu
zenobra=$(realpath "$1")
out=$(realpath -m "${2:-$(dirname "$0")/terminal.png}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/shoot.sh" <<SHOOT
#!/bin/sh
cd "$work"
COLORTERM=truecolor LC_ALL=C.UTF-8 xterm -geometry 80x25+0+0 -fa 'DejaVu Sans Mono' -fs 12 \
  -bg black -fg grey -bc -b 0 -bw 0 +sb -u8 -xrm 'XTerm*cursorBlink: false' \
  -xrm 'XTerm*directColor: true' -e "$zenobra" &
term=\$!
sleep 3                                 # the title has slid in
id=\$(xdotool search --sync --onlyvisible --class xterm | head -1)
# A full redraw: xterm keeps stray dots where a glyph of the slide spilled
# over its cell.
xdotool windowsize --usehints "\$id" 81 25
sleep 0.5
xdotool windowsize --usehints "\$id" 80 25
sleep 0.5
import -window "\$id" "$out"
kill \$term
wait \$term || true
SHOOT
chmod +x "$work/shoot.sh"
xvfb-run -a -s '-screen 0 1280x800x24' "$work/shoot.sh"
echo "wrote $out"
