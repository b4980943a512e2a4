#!/usr/bin/env bash
# Makes the demo cross-promotion creatives of assets/server/creatives from nothing but drawn
# frames: an icon and interstitial images per title (ImageMagick), and short videos encoded from
# generated frames (ffmpeg). Everything it writes is our own work, free to use and change.
#   scripts/make-creatives.sh [OUT_DIR]        (default assets/server/creatives)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$here/assets/server/creatives}"
for tool in convert ffmpeg; do
  command -v "$tool" >/dev/null || { echo "make-creatives: $tool is not installed" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# id|name|background|accent
titles=(
  "101|Voltbay Tycoon|#1d3557|#f4d35e"
  "102|Crate Cascade|#6a3d1e|#f2a65a"
  "103|Night Shift Courier|#14213d|#9bf6ff"
)

icon() { # file bg accent initials
  convert -size 256x256 "xc:$2" -fill "$3" -draw "roundrectangle 24,24 232,232 40,40" \
    -fill "$2" -font DejaVu-Sans-Bold -pointsize 96 -gravity center -annotate +0+0 "$4" \
    -strip -define png:exclude-chunks=date,time "$1"
}

picture() { # file w h bg accent title line
  convert -size "${2}x${3}" "gradient:$4-#000000" -fill "$5" -draw "rectangle 0,$(( $3 * 3 / 4 )) $2,$3" \
    -fill white -font DejaVu-Sans-Bold -pointsize $(( $3 / 8 )) -gravity north -annotate +0+$(( $3 / 6 )) "$6" \
    -fill "$4" -font DejaVu-Sans -pointsize $(( $3 / 16 )) -gravity south -annotate +0+$(( $3 / 12 )) "$7" \
    -strip -define png:exclude-chunks=date,time "$1"
}

video() { # file w h seconds bg accent title
  local frames=$(( $4 * 12 )) dir="$work/frames"
  rm -rf "$dir" && mkdir -p "$dir"
  for ((i = 0; i < frames; i++)); do
    local x=$(( i * ($2 - 60) / frames ))
    convert -size "${2}x${3}" "xc:$5" -fill "$6" -draw "rectangle $x,$(( $3 / 2 - 30 )) $(( x + 60 )),$(( $3 / 2 + 30 ))" \
      -fill white -font DejaVu-Sans-Bold -pointsize $(( $3 / 9 )) -gravity north -annotate +0+10 "$7" \
      -fill white -font DejaVu-Sans -pointsize $(( $3 / 12 )) -gravity south -annotate +0+8 "$(( $4 - i / 12 ))" \
      "$dir/$(printf %04d "$i").png"
  done
  ffmpeg -loglevel error -y -framerate 12 -i "$dir/%04d.png" -f lavfi -i "sine=frequency=440:duration=$4" \
    -c:v libx264 -preset veryslow -crf 32 -pix_fmt yuv420p -c:a aac -b:a 32k -shortest -movflags +faststart \
    -map_metadata -1 "$1"
}

for t in "${titles[@]}"; do
  IFS='|' read -r id name bg accent <<<"$t"
  initials="$(awk '{ for (i = 1; i <= NF && i <= 2; i++) printf substr($i, 1, 1) }' <<<"$name")"
  mkdir -p "$out/$id"
  icon "$out/$id/icon.png" "$bg" "$accent" "$initials"
  picture "$out/$id/interstitial.png" 640 360 "$bg" "$accent" "$name" "Tap to play"
done

# One title carries every kind: a second image, a video ad and an interstitial video.
picture "$out/102/interstitial2.png" 640 360 "#3d2a1e" "#f2a65a" "Crate Cascade" "300 levels of crates"
video "$out/102/video.mp4" 320 180 4 "#6a3d1e" "#f2a65a" "Crate Cascade"
video "$out/102/interstitial-video.mp4" 320 180 6 "#3d2a1e" "#ffd166" "Crate Cascade"
echo "creatives written to $out"

# Videos just beyond the decoder's limits, for its tests: ten minutes and a second, and a
# picture 4112 pixels wide.
fixtures="$here/tests/engine/video/data"
if [ -z "${1:-}" ] && [ -d "$fixtures" ]; then
  ffmpeg -loglevel error -y -f lavfi -i color=c=blue:s=16x16:r=1:d=601 -c:v libx264 -preset veryslow -pix_fmt yuv420p \
    -map_metadata -1 "$fixtures/long.mp4"
  ffmpeg -loglevel error -y -f lavfi -i color=c=red:s=4112x16:r=1:d=1 -c:v libx264 -pix_fmt yuv420p \
    -map_metadata -1 "$fixtures/wide.mp4"
  echo "video limit fixtures written to $fixtures"
fi
