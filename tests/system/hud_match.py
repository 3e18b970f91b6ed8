"""The HUD of a match in the real client: on oa_dm1 and oa_ctf2, loaded through the console as a player
types it, the window is captured during the warm-up, in play, and at the winner text (after a rocket at a bot with a frag limit
of one, and after a capture with a capture limit of one). Each picture is checked against one drawn with that part of the HUD switched off: the
health and armour numbers and the warm-up count-down go with "showhud", the crosshair with "cg_crosshair -1", and
the winner text is where the in-play picture had none. The pictures are kept under build/artifacts/hud_match/."""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from xsession import xdrive  # noqa: E402
from game_view import client_session, colours, entity_origins, flag_places, now_tick, region_changed  # noqa: E402


# The boxes the HUD draws in: its text rows are laid out in fractions of the picture.
STATUS = (0.10, 0.88, 0.45, 1.00)    # health/armour at (0.15, 0.95)
BANNER = (0.30, 0.18, 0.75, 0.32)    # warm-up count-down, "Fight!" and the winner at y 0.25
CENTRE = (0.45, 0.42, 0.55, 0.58)    # the crosshair


def shot_with(client, command, undo, shot_name):
    """The picture with `command` in force; `undo` puts the HUD back as it was."""
    client.type_command(command)
    client.sync()
    _, _, picture = client.shot(shot_name)
    client.type_command(undo)
    client.sync()
    return picture


def check_map(client, name, ctf, source):
    client.load(name)
    client.type_command("g_warmup 120")  # a warm-up that outlasts the pictures
    client.sync()
    w, h, warm = client.shot(name + "_warmup")
    assert len(colours(warm)) > 100, "%s: the warm-up picture is flat" % name

    bare = shot_with(client, "showhud", "showhud", name + "_warmup_nohud")
    status = region_changed(warm, bare, w, h, *STATUS)
    banner = region_changed(warm, bare, w, h, *BANNER)
    assert status > 0.01, "%s: no health and armour numbers (%.2f%% changed)" % (name, status * 100)
    assert banner > 0.005, "%s: no warm-up count-down (%.2f%% changed)" % (name, banner * 100)

    plain = shot_with(client, "cg_crosshair -1", "cg_crosshair 0", name + "_nocrosshair")
    centre = region_changed(warm, plain, w, h, *CENTRE)
    assert centre > 0.005, "%s: no crosshair (%.2f%% of the centre changed)" % (name, centre * 100)

    since = client.program.mark()
    client.type_command("g_warmup 0")
    client.sync()
    _, _, play = client.shot(name + "_play")
    assert len(colours(play)) > 100, "%s: the in-play picture is flat" % name
    play_bare = shot_with(client, "showhud", "showhud", name + "_play_nohud")
    assert region_changed(play, play_bare, w, h, *STATUS) > 0.01, "%s: no numbers in play" % name

    result = {"warm-up status": status, "banner": banner, "crosshair": centre}
    if not ctf:
        # One frag ends it: a rocket at a bot, from beside one of their spawn points.
        client.type_command("g_fraglimit 1")
        client.type_command("bind insert attack")
        spawns = [int(m.group(1)) for m in (re.match(r"Spawning on entity (\d+)", line)
                                           for line in client.program.lines[since:]) if m]
        origins = entity_origins(source, name)
        won = False
        for spawn in spawns[1:]:  # the local player respawns first, then the bots
            for (dx, dz), look in ((110, 0), "lookright"), ((-110, 0), "lookleft"), ((0, 110), "lookforward"), \
                                  ((0, -110), "lookback"):
                bot = origins[spawn - 100]
                client.type_command("weapon_rocketlauncher")
                client.type_command("weapon 5")
                client.type_command("setpos %.0f %.0f %.0f" % (bot[0] + dx, bot[1], bot[2] + dz))
                client.type_command(look)
                client.sync()
                start = now_tick(client.build, client.env)
                assert xdrive(client.build, client.env, "keydown", "Varnok2", "Insert") == 0
                assert xdrive(client.build, client.env, "tick", "Varnok2", str(start + 250), "120") == 0
                assert xdrive(client.build, client.env, "keyup", "Varnok2", "Insert") == 0
                if any(line.endswith(" wins") for line in client.program.lines[since:]):
                    won = True
                    break
            if won:
                break
        assert won, "%s: no frag ended the match" % name
        _, _, winner_shot = client.shot(name + "_winner")
        winner = region_changed(winner_shot, play, w, h, *BANNER)
        assert winner > 0.005, "%s: no winner text (%.2f%% changed)" % (name, winner * 100)
        result["winner"] = winner
    if ctf:
        # One capture ends it: whichever team the local player joined, standing on the red flag,
        # the blue one and the red one again takes the other team's flag and brings it home.
        client.type_command("g_capturelimit 1")
        places = flag_places(source, name)
        for team in ("red", "blue", "red"):
            client.type_command("setpos %.0f %.0f %.0f" % places[team])
            client.sync()
        client.program.expect(r"(Red|Blue) team wins!", 30, since)
        _, _, won = client.shot(name + "_winner")
        winner = region_changed(won, play, w, h, *BANNER)
        assert winner > 0.005, "%s: no winner text (%.2f%% changed)" % (name, winner * 100)
        result["winner"] = winner
    return result


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True)
    p.add_argument("--source", required=True)
    a = p.parse_args()
    a.build = os.path.abspath(a.build)
    with client_session(a.build, a.source, "hud_match", "varnok-hud-") as client:
        for name, ctf in (("oa_dm1", False), ("oa_ctf2", True)):
            figures = check_map(client, name, ctf, a.source)
            print("hud_match: %s: %s" % (name, ", ".join("%s %.1f%%" % (k, v * 100) for k, v in figures.items())))
    print("hud_match: ok")


if __name__ == "__main__":
    main()
