#!/usr/bin/env bash
# Installs the free game content from Debian (OpenArena data and Freedoom) and lays out media/ as
# the programs expect it. Only links, a generated list and the converted models are made; content
# is never committed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
pkgs=(openarena-data openarena-088-data freedoom)
bash "$(dirname "$0")/apt-install.sh" "${pkgs[@]}"

# Lay out media/: every OpenArena archive linked in; Freedoom's first IWAD stands in for doom1.wad.
# The list is in lookup order, and every reader takes the first listed archive that holds a name.
# In the content a later-named archive overrides an earlier one (pak6-patch088.pk3, the newest
# patch, replaces maps, textures and scripts of pak6-patch085.pk3 and of the base archives down to
# pak0.pk3), so the list runs in reverse name order: the newest patch first, pak0.pk3 last.
base=/usr/share/games/openarena/baseoa
media="$root/media"
mkdir -p "$media"
mapfile -t archives < <(printf '%s\n' "$base"/*.pk3 | LC_ALL=C sort -r)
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

# The game's models: no content ships them in the engine's .vbo/.ibo form, so tools/md3_convert
# makes them from OpenArena's MD3 models (generated shapes where there is no counterpart). It is
# built into build/ first (the build tools come from scripts/setup-deps.sh). Skipped while the
# converter's sources, the archive list and the files it wrote are those of the last run.
models_stamp="$media/.models.stamp"
model_files() {  # the files the converter wrote; none (and no failure) before its first run
  (cd "$root" && { find media/models media/terrain -name 'terrain_big.*' -o -path 'media/models/*' -type f 2>/dev/null || true; } | LC_ALL=C sort)
}
models_want() {
  (cd "$root" && cat tools/md3_convert/* src/render/md3.* media/pk3list.txt | md5sum)
  model_files
}
if [ "$(cat "$models_stamp" 2>/dev/null)" != "$(models_want)" ]; then
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  ninja -C "$root/build" md3_convert > /dev/null
  (cd "$root" && ./build/md3_convert media/pk3list.txt) > "$root/build/md3_convert.log" \
    || { cat "$root/build/md3_convert.log"; exit 1; }
  tail -n 1 "$root/build/md3_convert.log"
  models_want > "$models_stamp"
fi

# The terrain and planet images (r_terrain, r_planet): no content has them, so tools/terrain_gen
# makes them in code. Cheap enough to write again on every set-up.
ninja -C "$root/build" terrain_gen > /dev/null 2>&1 || {
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  ninja -C "$root/build" terrain_gen > /dev/null
}
(cd "$root" && ./build/terrain_gen) > "$root/build/terrain_gen.log" || { cat "$root/build/terrain_gen.log"; exit 1; }
# Navigation points: the content's maps come without them, so tools/nav_gen finds points on each
# map's floors with its own collision and writes media/maps/NAME.bsp.nav for every map with spawn
# points. Skipped while the generator's sources, the map reader and the archive list are those
# of the last run and its files are all there.
nav_stamp="$media/.nav.stamp"
nav_want() {
  (cd "$root" && cat tools/nav_gen/* src/map/bsp_q3.cpp src/map/bsp_q3.h media/pk3list.txt | md5sum)
  (cd "$root" && { ls media/maps/*.bsp.nav 2>/dev/null || true; } | LC_ALL=C sort)
}
if [ "$(cat "$nav_stamp" 2>/dev/null)" != "$(nav_want)" ]; then
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  ninja -C "$root/build" nav_gen > /dev/null
  (cd "$root" && ./build/nav_gen media/pk3list.txt) > "$root/build/nav_gen.log" \
    || { cat "$root/build/nav_gen.log"; exit 1; }
  tail -n 1 "$root/build/nav_gen.log"
  nav_want > "$nav_stamp"
fi
