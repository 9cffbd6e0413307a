#!/usr/bin/env bash
# Draws the small placeholder icons the design view shows for objects that
# have no picture of their own (forms, hidden fields, bookmarks, media).
# Needs ImageMagick; the results are kept in data/Component.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/data/Component"
font=DejaVu-Sans-Bold

label_icon() {  # file, background, foreground, label
  convert -size 32x32 xc:none -fill "$2" -stroke "#404040" -strokewidth 1 \
    -draw "roundrectangle 1,1 30,30 5,5" -fill "$3" -stroke none -font "$font" \
    -pointsize "${5:-10}" -gravity center -annotate +0+0 "$4" "$out/$1"
}

label_icon form.gif "#e8eefc" "#1c3d8c" "FORM" 9
label_icon hidden.gif "#f0f0f0" "#707070" "HID" 10
label_icon audio.gif "#fff4d6" "#8a5a00" "♪" 20
label_icon mplayer.gif "#e4f4e4" "#1d6b1d" "▶" 18
label_icon real.gif "#fde8e8" "#9a1c1c" "RM" 12
label_icon qtime.gif "#e8f2fb" "#1c5a9a" "QT" 12
label_icon html.gif "#f4f4f4" "#303030" "</>" 11
label_icon flv.gif "#2b2b2b" "#ffffff" "FLV" 10
# A bookmark: a small flag on a pole.
convert -size 16x16 xc:none -stroke "#404040" -draw "line 3,1 3,15" -stroke none \
  -fill "#d03030" -draw "polygon 4,1 14,4 4,8" "$out/mark.gif"
# The drop-down button of a list field.
convert -size 16x20 xc:"#d4d0c8" -fill none -stroke "#808080" -draw "rectangle 0,0 15,19" \
  -fill black -stroke none -draw "polygon 4,8 11,8 7,12" -quality 95 "$out/arrow.jpg"
