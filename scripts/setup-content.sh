#!/usr/bin/env bash
# Installs the free game content from Debian (OpenArena data and Freedoom) and lays out media/ as
# the programs expect it. Only links and a generated list are made; content is never committed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
pkgs=(openarena-data openarena-088-data freedoom)
bash "$(dirname "$0")/apt-install.sh" "${pkgs[@]}"

# Lay out media/: every OpenArena archive linked in, pak0.pk3 first in the list, then the rest in
# name order (later archives patch earlier ones); Freedoom's first IWAD stands in for doom1.wad.
base=/usr/share/games/openarena/baseoa
media="$root/media"
mkdir -p "$media"
archives=("$base/pak0.pk3")
for f in "$base"/*.pk3; do [ "$f" = "$base/pak0.pk3" ] || archives+=("$f"); done
for f in "${archives[@]}"; do ln -sfn "$f" "$media/$(basename "$f")"; done
ln -sfn /usr/share/games/doom/freedoom1.wad "$media/doom1.wad"

# pk3list.txt in md5sum's own output form, regenerated only when the set of archives changed.
names=(); for f in "${archives[@]}"; do names+=("media/$(basename "$f")"); done
stamp="$media/.pk3list.stamp"
want=$(for f in "${archives[@]}"; do stat -Lc '%n %s %Y' "$f"; done)
if [ ! -f "$media/pk3list.txt" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$want" ]; then
  (cd "$root" && md5sum "${names[@]}") > "$media/pk3list.txt.tmp"
  mv "$media/pk3list.txt.tmp" "$media/pk3list.txt"
  printf '%s' "$want" > "$stamp"
fi
