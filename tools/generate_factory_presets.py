#!/usr/bin/env python3
"""Writes resources/SystemPresets.json, the factory presets compiled into the
module. The build does not run this; run it by hand after changing a preset
and commit both. Every run checks the whole file before writing it and stops
with a list of problems instead of writing a broken one.

Usage: python3 tools/generate_factory_presets.py [output file]

Patterns are written as one character per step; blanks and "|" only group
the steps for reading. In an ordinary lane:

    .  rest        X  accent 1.0     H  strong 0.85    x  normal 0.7
    o  soft 0.55   g  ghost 0.35     q  faint ghost 0.25

In a per-step-sample lane a hit names the slot it plays:

    A B C D  slots 1-4 accented (1.0)
    1 2 3 4  slots 1-4 normal (0.7)
    a b c d  slots 1-4 soft (0.4)

Slot numbers in the preset definitions count from 1 like the sample files
(slot 2 of the kick lane is Kick_2). The built-in kit: Kick_2 is the long
boomy one, Kick_3 the driven one, Kick_4 the clicky acoustic one; Snare_2 is
tight, Snare_3 fat, Snare_4 noisy; Hat_Closed_1 is the tight one; Clap_3 has
a room; Tom_1 to Tom_4 rise in pitch; Perc_1 cowbell, Perc_2 conga, Perc_3
rimshot, Perc_4 woodblock; Cymbal_1 and Cymbal_2 crashes, Cymbal_3 ride,
Cymbal_4 china.
"""

import json
import re
import sys
from pathlib import Path

LANES = ["kick", "snare", "clap", "chat", "ohat", "tom", "perc", "cymbal"]
DEFAULT_NOTES = [36, 38, 39, 42, 46, 45, 37, 49]

HIT_MARKS = {"X": 1.0, "H": 0.85, "x": 0.7, "o": 0.55, "g": 0.35, "q": 0.25}
SLOT_MARKS = {}
for _slot in range(1, 5):
    SLOT_MARKS["ABCD"[_slot - 1]] = (_slot, 1.0)
    SLOT_MARKS[str(_slot)] = (_slot, 0.7)
    SLOT_MARKS["abcd"[_slot - 1]] = (_slot, 0.4)

# Volume kept under a rest: Mutate and shifted cells play at the stored
# volume, so rests hold an ordinary level rather than silence.
REST_VOLUME = 0.7

# Slot settings: name, decimals written, minimum, maximum, fresh value.
SLOT_SETTINGS = [
    ("pitch", 2, -24.0, 24.0, 0.0),
    ("fine", 1, -100.0, 100.0, 0.0),
    ("volume", 2, -12.0, 12.0, 0.0),
    ("start", 1, 0.0, 500.0, 0.0),
    ("attack", 1, 0.0, 500.0, 0.0),
    ("length", 1, 0.0, 100.0, 100.0),
    ("decay", 1, 0.0, 100.0, 0.0),
]

# ------------------------------------------------------------------ parameters

# Every host parameter: identifier -> (kind, minimum, maximum, interval).
# Choices hold their index, so their range is 0 to the item count - 1.
UNIT = ("float", 0.0, 1.0, 0.01)
DECIBELS = ("float", -12.0, 12.0, 0.1)

GLOBAL_PARAMETERS = [
    ("drumrate", ("choice", 0, 3, 1)),
    ("drumswing", UNIT),
    ("drummastervol", ("float", 0.0, 2.0, 0.01)),
    ("drummastercomp", UNIT),
    ("drummastereqlow", DECIBELS),
    ("drummastereqmid", DECIBELS),
    ("drummastereqhigh", DECIBELS),
    ("drumdelaymode", ("choice", 0, 3, 1)),
    ("drumdelaytime", ("choice", 0, 11, 1)),
    ("drumdelayfree", ("float", 5.0, 2000.0, 1.0)),
    ("drumdelayfb", UNIT),
    ("drumdelaytone", UNIT),
    ("drumdelaylevel", UNIT),
    ("drumverbmode", ("choice", 0, 6, 1)),
    ("drumverbsize", UNIT),
    ("drumverbdecay", UNIT),
    ("drumverbpre", ("float", 0.0, 200.0, 1.0)),
    ("drumverbwidth", UNIT),
    ("drumverbshimmer", UNIT),
    ("drumverbduck", UNIT),
    ("drumverbgate", ("float", 20.0, 500.0, 1.0)),
    ("drumverblevel", UNIT),
    ("drumsatchar", ("choice", 0, 4, 1)),
    ("drumsatcrush", UNIT),
    ("drumsattone", UNIT),
    ("drumsatmix", UNIT),
    ("drummasterdelaysend", UNIT),
    ("drummasterverbsend", UNIT),
    ("drummasterdrive", UNIT),
    ("drummastercompatk", ("float", 0.5, 100.0, 0.1)),
    ("drummastercomprel", ("float", 20.0, 1000.0, 1.0)),
    ("drummastercompratio", ("float", 1.5, 20.0, 0.1)),
    ("drummastercompmix", UNIT),
    ("drumsatamt", UNIT),
    ("drumarrangeron", ("bool", 0, 1, 1)),
    ("drumscene", ("int", 1, 16, 1)),
    ("drummidiin", ("bool", 0, 1, 1)),
    ("drummidiout", ("bool", 0, 1, 1)),
    ("drumsoundout", ("bool", 0, 1, 1)),
]

LANE_PARAMETERS = [
    ("vol", UNIT),
    ("pan", ("float", -1.0, 1.0, 0.01)),
    ("mute", ("bool", 0, 1, 1)),
    ("solo", ("bool", 0, 1, 1)),
    ("eqlow", DECIBELS),
    ("eqmid", DECIBELS),
    ("eqhigh", DECIBELS),
    ("delaysend", UNIT),
    ("verbsend", UNIT),
    ("drive", UNIT),
    ("midich", ("int", 0, 16, 1)),
    ("midinote", ("int", 0, 127, 1)),
]


def all_parameters():
    table = dict(GLOBAL_PARAMETERS)
    for lane in LANES:
        for suffix, definition in LANE_PARAMETERS:
            table["drum" + lane + suffix] = definition
    for lane in LANES:
        table["drum" + lane + "audioout"] = ("int", 0, 8, 1)
    return table


PARAMETERS = all_parameters()

# Switches and routing belong to the session, never to a preset.
UNSTORED_PARAMETERS = {"drumscene", "drummidiin", "drummidiout", "drumsoundout"}

# The order in which the state writer lists parameters; presets follow it.
STATE_PARAMETER_ORDER = (
    ["drumrate", "drumswing", "drumarrangeron"]
    + [pid for pid, _ in GLOBAL_PARAMETERS
       if pid not in UNSTORED_PARAMETERS and pid not in ("drumrate", "drumswing", "drumarrangeron")]
    + ["drum" + lane + suffix for lane in LANES for suffix, _ in LANE_PARAMETERS]
)

# ------------------------------------------------------------- factory table

# id, name, step values per lane string, rate index, swing, arranger on,
# polyrhythm (None, "sync" or "drift"), per-step-sample lanes, further keys.
V = "velocities"
S = "sampleSettings"
P = "perScene"
FACTORY_TABLE = [
    ("a1b2c3d4", "Default", (16,), 1, 0.0, False, None, (), ()),
    ("e5f6a7b8", "Empty", (16,), 1, 0.0, False, None, (), ()),
    ("8875a11f", "Techno 1", (16,), 1, 0.0, True, None, (), (V,)),
    ("57999842", "Techno 2", (16,), 1, 0.05, True, None, (), (V,)),
    ("db50a860", "Rock 1", (16,), 1, 0.0, True, None, (), (V,)),
    ("6bd71747", "Rock 2", (16,), 1, 0.0, True, None, (), (V, S)),
    ("01b5fc95", "Rock 3", (16,), 1, 0.0, True, None, (), (V,)),
    ("c8935403", "Hip Hop 1", (16,), 1, 0.3, True, None, (), (V,)),
    ("e926f751", "Hip Hop 2", (16,), 1, 0.0, True, None, (), (V,)),
    ("2c82b9d7", "House 1", (16,), 1, 0.1, True, None, (), (V,)),
    ("12c0298b", "House 2", (16,), 1, 0.22, True, None, (), (V,)),
    ("289fe657", "Latin 1", (16,), 1, 0.0, True, None, (), (V,)),
    ("b221265e", "Latin 2", (16,), 1, 0.0, True, None, (), (V,)),
    ("995f1d09", "Funk", (16,), 1, 0.15, True, None, (), (V,)),
    ("466bcc93", "Reggae", (16,), 1, 0.2, True, None, (), (V,)),
    ("b9d24eb6", "Jazz", (16,), 2, 0.6, True, None, (), (V,)),
    ("ca30e3ca", "Drum & Bass", (16,), 1, 0.1, True, None, (), (V,)),
    ("116f2ebd", "Afrobeat", (16,), 1, 0.1, True, "sync", (), (V, P)),
    ("a42378c2", "Breakbeat", (16,), 1, 0.12, True, None, (), (V,)),
    ("bc2c8341", "Disco", (16,), 1, 0.05, True, None, (), (V,)),
    ("7e41d9a3", "Trap", (16, 24), 1, 0.05, True, "sync", (), (V, P)),
    ("5cf02b88", "Lo-fi", (16,), 1, 0.55, True, None, (), (V,)),
    ("d81a4f27", "80s", (16,), 1, 0.0, True, None, ("tom",), (V,)),
    ("3fa9c1b5", "Synth Wave", (16,), 1, 0.0, True, None, (), (V,)),
    ("9e57d20c", "Pop", (16,), 1, 0.08, True, None, (), (V,)),
    ("8c3f5a72", "Glitch", (16,), 1, 0.1, True, None, ("chat", "perc", "cymbal"), (V, S)),
    ("4d9b7e16", "Electro", (16,), 1, 0.0, True, None, (), (V,)),
    ("9c15e7b4", "Breakcore", (16,), 1, 0.0, True, None, (), (V,)),
    ("b7e41c09", "Industrial", (32,), 1, 0.0, True, "sync", ("perc",), (V, S, P)),
    ("2fa60d83", "EBM", (16,), 1, 0.0, True, None, (), (V, S)),
    ("6b8d3e91", "Polyrhythm 1", (16,), 1, 0.0, True, "drift", (), (V, P)),
    ("5e8a72d4", "Polyrhythm 2", (16, 20), 1, 0.05, True, "drift", ("perc",), (V, S, P)),
    ("21c96b3a", "Polyrhythm 3", (32,), 1, 0.2, True, "drift", (), (V, P)),
]

# ------------------------------------------------------------------ building


def step_string(steps):
    return ",".join(str(v) for v in steps)


def mixer_params(rate=1, swing=0.0):
    """The global and per-lane strip values every factory preset carries."""
    params = {
        "drumrate": rate,
        "drumswing": swing,
        "drummastervol": 0.71,
        "drummastercomp": 0.0,
        "drummastereqlow": 0.0,
        "drummastereqmid": 0.0,
        "drummastereqhigh": 0.0,
    }
    for lane, note in zip(LANES, DEFAULT_NOTES):
        params["drum" + lane + "vol"] = 0.7
        params["drum" + lane + "pan"] = 0.0
        params["drum" + lane + "mute"] = False
        params["drum" + lane + "solo"] = False
        params["drum" + lane + "eqlow"] = 0.0
        params["drum" + lane + "eqmid"] = 0.0
        params["drum" + lane + "eqhigh"] = 0.0
        params["drum" + lane + "midich"] = 10
        params["drum" + lane + "midinote"] = note
    return params


def one_scene_preset(preset_id, name, kick):
    scene = [step_string(kick)] + [step_string([0] * 16)] * 7
    return {
        "id": preset_id,
        "name": name,
        "description": "",
        "version": 1,
        "params": mixer_params(),
        "patterns": [scene],
        "sampleIndices": [0] * 8,
        "starModes": [False] * 8,
        "polymeterOn": False,
        "chain": [{"scene": 0, "bars": 1}],
    }


class Poly:
    """Polyrhythm of a groove: per scene, the lanes whose step count or loop
    length differ from 16, and whether lanes restart together ("sync")."""

    def __init__(self, sync, steps, lengths=None, values="fit"):
        self.sync = sync
        self.steps = steps
        self.lengths = lengths or [{} for _ in steps]
        # "fit": a lane string holds 16 values, or the step count when more;
        # 32: every lane string holds all 32 steps.
        self.values = values


def parse_lane(text, per_step_sample, where):
    cells, volumes = [], []
    for mark in text.replace(" ", "").replace("|", ""):
        if mark == ".":
            cells.append(0)
            volumes.append(REST_VOLUME)
        elif per_step_sample and mark in SLOT_MARKS:
            slot, volume = SLOT_MARKS[mark]
            cells.append(slot)
            volumes.append(volume)
        elif not per_step_sample and mark in HIT_MARKS:
            cells.append(1)
            volumes.append(HIT_MARKS[mark])
        else:
            raise ValueError("%s: unknown step mark %r" % (where, mark))
    return cells, volumes


def settings_string(values):
    return ",".join("%.*f" % (decimals, values[name]) for name, decimals, _, _, _ in SLOT_SETTINGS)


def groove(preset_id, name, scenes, rate=1, swing=0.0, slots=None, star=(), volumes=None,
           pans=None, eqs=None, master=None, effects=None, slot_settings=None, poly=None, bars=1):
    """One four-scene factory preset.

    scenes: four dicts lane -> pattern text (missing lanes rest).
    slots: lane -> slot 1-4 played when the lane is not per step sample.
    volumes, pans: lane -> strip value; eqs: lane -> (low, mid, high) dB.
    master: global strip values; effects: effect parameters by identifier.
    slot_settings: (lane, slot 1-4) -> changed slot settings by name.
    """
    if len(scenes) != 4:
        raise ValueError("%s: a groove has four scenes" % name)
    for scene in scenes:
        for lane in scene:
            if lane not in LANES:
                raise ValueError("%s: unknown lane %r" % (name, lane))

    params = mixer_params(rate, swing)
    params["drumarrangeron"] = True
    params.update(master or {})
    for lane, value in (volumes or {}).items():
        params["drum" + lane + "vol"] = value
    for lane, value in (pans or {}).items():
        params["drum" + lane + "pan"] = value
    for lane, (low, mid, high) in (eqs or {}).items():
        params["drum" + lane + "eqlow"] = low
        params["drum" + lane + "eqmid"] = mid
        params["drum" + lane + "eqhigh"] = high
    params.update(effects or {})
    unknown = [pid for pid in params if pid not in STATE_PARAMETER_ORDER]
    if unknown:
        raise ValueError("%s: parameters that a preset cannot hold: %s" % (name, unknown))
    params = {pid: params[pid] for pid in STATE_PARAMETER_ORDER if pid in params}

    patterns, velocities = [], []
    for index, scene in enumerate(scenes):
        scene_cells, scene_volumes = [], []
        for lane_index, lane in enumerate(LANES):
            where = "%s scene %d %s" % (name, index + 1, lane)
            steps = 16
            if poly is not None:
                steps = poly.steps[index].get(lane, 16)
            expected = 32 if poly is not None and poly.values == 32 else max(16, steps)
            cells, volumes_ = parse_lane(scene.get(lane, "." * expected), lane in star, where)
            if len(cells) != expected:
                raise ValueError("%s: %d steps written, %d expected" % (where, len(cells), expected))
            scene_cells.append(step_string(cells))
            scene_volumes.append(",".join("%.3f" % v for v in volumes_))
        patterns.append(scene_cells)
        velocities.append(scene_volumes)

    preset = {
        "id": preset_id,
        "name": name,
        "description": "",
        "version": 1,
        "params": params,
        "patterns": patterns,
        "velocities": velocities,
        "sampleIndices": [(slots or {}).get(lane, 1) - 1 for lane in LANES],
        "starModes": [lane in star for lane in LANES],
    }

    if poly is not None:
        def per_scene(table):
            rows = [[16] * 8 for _ in range(16)]
            for index, lanes in enumerate(table):
                for lane, value in lanes.items():
                    rows[index][LANES.index(lane)] = value
            return rows

        preset["laneStepsPerScene"] = per_scene(poly.steps)
        preset["laneLengthsPerScene"] = per_scene(poly.lengths)

    preset["polymeterOn"] = poly is not None
    if poly is not None:
        preset["polyPhaseSync"] = poly.sync

    if slot_settings is not None:
        fresh = {name_: value for name_, _, _, _, value in SLOT_SETTINGS}
        for (lane, slot), changes in slot_settings.items():
            if lane not in LANES or not 1 <= slot <= 4 or not set(changes) <= set(fresh):
                raise ValueError("%s: bad slot setting %r %r" % (name, (lane, slot), changes))
        table = []
        for lane in LANES:
            row = []
            for slot in range(1, 5):
                values = dict(fresh)
                values.update(slot_settings.get((lane, slot), {}))
                row.append(settings_string(values))
            table.append(row)
        preset["sampleSettings"] = table

    preset["chain"] = [{"scene": index, "bars": bars} for index in range(4)]
    return preset

# ------------------------------------------------------------------- grooves
#
# Scene 1 is the main groove, scene 2 a variation, scene 3 a busier section
# or a breakdown and scene 4 the fill that leads back to scene 1 (so a crash
# on step 1 of scene 1 lands after the fill).


def techno_1():
    return groove(
        "8875a11f", "Techno 1",
        [
            dict(kick="X... X... X... X...",
                 clap=".... x... .... x...",
                 chat=".g.g .g.g .g.g .g.g",
                 ohat="..x. ..x. ..x. ..x.",
                 cymbal="o... .... .... ...."),
            dict(kick="X... X... X... X..g",
                 clap=".... x... .... x...",
                 chat=".g.g .g.g .g.g .ggg",
                 ohat="..x. ..x. ..x. ..x.",
                 perc="...o ..g. .o.. ..o."),
            dict(kick="X... X... X... X...",
                 clap=".... x... .... x..g",
                 chat="og.g og.g og.g og.g",
                 ohat="..x. ..x. ..x. ..H.",
                 perc="...o ..g. .o.. o.o.",
                 tom="...g .... ..g. ...."),
            dict(kick="X... X... X... X...",
                 snare=".... .... o.o. oxxX",
                 clap=".... x... .... ....",
                 chat=".g.g .g.g .g.g .g.g",
                 ohat="..x. ..x. ..x. ....",
                 perc="...o ..g. .o.. ...."),
        ],
        slots=dict(snare=2, ohat=3, tom=2, perc=3),
        volumes=dict(kick=0.8, clap=0.65, chat=0.55, ohat=0.6, perc=0.5, cymbal=0.5, tom=0.55),
        pans=dict(chat=0.2, ohat=-0.1, perc=-0.3, cymbal=0.25, tom=0.15),
        eqs=dict(kick=(2.0, 0.0, 0.0), ohat=(0.0, 0.0, 1.5)),
        master=dict(drummastercomp=0.3),
        effects=dict(drumverbmode=1, drumverbsize=0.4, drumverbdecay=0.35,
                     drumclapverbsend=0.15, drumpercdelaysend=0.2, drumdelayfb=0.3),
    )


def techno_2():
    return groove(
        "57999842", "Techno 2",
        [
            dict(kick="X... X... X... X...",
                 clap=".... o... .... o...",
                 chat="ogxg ogxg ogxg ogxg",
                 perc="..g. .o.. ..g. .o.g",
                 cymbal="..g. ..g. ..g. ..g."),
            dict(kick="X... X... X... X...",
                 clap=".... x... .... x...",
                 chat="ogxg ogxg ogxg ogxg",
                 ohat=".... ..x. .... ..x.",
                 tom="...g ..g. ...g .g..",
                 perc="..g. .o.. ..g. .o.g",
                 cymbal="..g. ..g. ..g. ..g."),
            dict(clap=".... x... .... x...",
                 chat="og.g og.g og.g og.g",
                 ohat="..x. ..x. ..x. ..x.",
                 tom="g..g ..g. g..g ..g.",
                 perc="..o. .o.. ..o. .o.o",
                 cymbal="o... .... .... ...."),
            dict(kick="X... X... X... X...",
                 snare="gggg oooo xxxx XXXX",
                 clap=".... x... .... x...",
                 chat="ogxg ogxg ogxg ogxg",
                 cymbal="..g. ..g. ..g. ...."),
        ],
        swing=0.05,
        slots=dict(kick=3, snare=2, clap=2, chat=2, perc=3, cymbal=3),
        volumes=dict(kick=0.78, clap=0.62, chat=0.5, ohat=0.55, tom=0.55, perc=0.5,
                     cymbal=0.45, snare=0.6),
        pans=dict(chat=0.25, ohat=0.1, tom=-0.25, perc=0.3, cymbal=-0.2),
        eqs=dict(kick=(1.5, -2.0, 0.0), chat=(0.0, 0.0, -1.5)),
        master=dict(drummastercomp=0.35),
        effects=dict(drumdelaymode=2, drumdelaytime=1, drumdelayfb=0.35,
                     drumpercdelaysend=0.25, drumverbsize=0.6, drumverbdecay=0.6,
                     drumclapverbsend=0.2, drumsnareverbsend=0.15),
    )


def rock_1():
    return groove(
        "db50a860", "Rock 1",
        [
            dict(kick="X... .... X.x. ....",
                 snare=".... X... .... X...",
                 chat="x.o. x.o. x.o. x.o.",
                 cymbal="X... .... .... ...."),
            dict(kick="X... ..x. X.x. ....",
                 snare=".... X... .... X..g",
                 chat="x.o. x.o. x.o. x.o."),
            dict(kick="X... ..x. X.x. ..x.",
                 snare=".... X... .... X...",
                 ohat="x.o. x.o. x.o. x.o.",
                 cymbal="X... .... .... ...."),
            dict(kick="X... .... X... ....",
                 snare=".... X... XxxX ....",
                 tom=".... .... .... XxXx",
                 chat="x.o. x.o. .... ...."),
        ],
        slots=dict(kick=4, chat=3, ohat=2, tom=3, cymbal=2),
        volumes=dict(kick=0.75, snare=0.72, chat=0.55, ohat=0.55, tom=0.65, cymbal=0.5),
        pans=dict(chat=0.25, ohat=0.25, tom=-0.2, cymbal=-0.3),
        eqs=dict(kick=(2.0, -1.0, 1.0)),
        effects=dict(drumverbmode=1, drumverbsize=0.35, drumverbdecay=0.4,
                     drumsnareverbsend=0.15, drumtomverbsend=0.1),
    )


def rock_2():
    return groove(
        "6bd71747", "Rock 2",
        [
            dict(kick="X... ..X. ..x. ....",
                 snare=".... .... X... ....",
                 chat="x.o. x.o. x.o. x.o.",
                 cymbal="X... .... .... ...."),
            dict(kick="X... ..X. ..x. .x..",
                 snare=".... ...g X... ..g.",
                 chat="x.o. x.o. x.o. x.o.",
                 ohat=".... .... .... ..o."),
            dict(kick="X.x. ..x. X.x. ..x.",
                 snare=".... X... .... X...",
                 ohat="x.o. x.o. x.o. x.o.",
                 cymbal="X... .... .... ...."),
            dict(kick="X... .... .... ....",
                 snare=".... X... X.x. x...",
                 tom=".... .... .x.x .xXX",
                 chat="x.o. x.o. .... ...."),
        ],
        slots=dict(kick=1, snare=3, chat=4, ohat=2, tom=1, cymbal=2),
        volumes=dict(kick=0.78, snare=0.75, chat=0.5, ohat=0.55, tom=0.7, cymbal=0.5),
        pans=dict(chat=0.2, ohat=0.2, tom=-0.25, cymbal=-0.3),
        eqs=dict(kick=(2.5, -1.5, 1.0), snare=(1.0, 0.0, 1.0)),
        master=dict(drummastercomp=0.25),
        effects=dict(drumverbmode=1, drumverbsize=0.45, drumverbdecay=0.45,
                     drumsnareverbsend=0.2, drumtomverbsend=0.15),
        slot_settings={
            ("kick", 1): dict(pitch=-2.0, volume=1.5, decay=20.0),
            ("snare", 3): dict(pitch=-1.0, volume=1.0, length=90.0, decay=30.0),
            ("tom", 1): dict(pitch=-2.0, decay=25.0),
            ("cymbal", 2): dict(length=60.0, decay=70.0),
        },
    )


def rock_3():
    # Punk: straight eighths on a washy open hat, then the skank beat.
    return groove(
        "01b5fc95", "Rock 3",
        [
            dict(kick="X.x. ..x. X.x. ..x.",
                 snare=".... X... .... X...",
                 ohat="x.o. x.o. x.o. x.o.",
                 cymbal="X... .... .... ...."),
            dict(kick="X... x... X... x...",
                 snare="..X. ..X. ..X. ..X.",
                 ohat="x... x... x... x..."),
            dict(kick="X... .... ..x. ....",
                 snare=".... .... X... ....",
                 tom="x.o. x.o. x.o. x.o.",
                 cymbal="X... .... .... ...."),
            dict(kick="X... .... X... X...",
                 snare=".... X... XxXx ....",
                 tom=".... .... .... XxXX",
                 ohat="x.o. x.o. .... ...."),
        ],
        slots=dict(kick=4, snare=2, ohat=4, tom=1),
        volumes=dict(kick=0.75, snare=0.75, ohat=0.5, tom=0.65, cymbal=0.5),
        pans=dict(ohat=0.2, tom=-0.2, cymbal=-0.25),
        eqs=dict(snare=(0.0, 1.5, 1.0)),
        master=dict(drummastercomp=0.35),
        effects=dict(drumsnaredrive=0.2, drumverbmode=1, drumverbsize=0.3,
                     drumverbdecay=0.3, drumsnareverbsend=0.1),
    )


def hip_hop_1():
    # Boom-bap: a swung sixteenth grid, lazy ghost notes.
    return groove(
        "c8935403", "Hip Hop 1",
        [
            dict(kick="X... ...x ..X. ....",
                 snare=".... X... .... X...",
                 chat="x.o. x.o. x.o. x.o."),
            dict(kick="X... ..x. ..X. .x..",
                 snare=".... X... .... X..g",
                 chat="x.o. x.o. x.o. x.og",
                 perc=".... .... ..g. ...."),
            dict(kick="X... ...x ..X. .x..",
                 snare=".... X..g .g.. X..g",
                 chat="xgog xgog xgog xgog",
                 ohat=".... .... .... ..o.",
                 perc="..g. .... ..g. .g.."),
            dict(kick="X... ...x ..X. ....",
                 snare=".... X... .... XgXX",
                 clap=".... .... .... X...",
                 chat="x.o. x.o. x.o. ...."),
        ],
        swing=0.3,
        slots=dict(snare=3, clap=2, chat=2, ohat=3, tom=2, perc=3, cymbal=3),
        volumes=dict(kick=0.8, snare=0.72, chat=0.5, ohat=0.5, perc=0.45, clap=0.55),
        pans=dict(chat=0.2, ohat=0.2, perc=-0.25),
        eqs=dict(kick=(2.5, 0.0, 0.0), snare=(0.0, 0.0, -1.0), chat=(0.0, 0.0, -2.0)),
        master=dict(drummastercomp=0.4),
        effects=dict(drumverbmode=1, drumverbsize=0.3, drumverbdecay=0.35,
                     drumsnareverbsend=0.1),
    )


def hip_hop_2():
    # West coast: straight sixteenth hats, snare and clap together.
    return groove(
        "e926f751", "Hip Hop 2",
        [
            dict(kick="X... ..x. ..X. ....",
                 snare=".... X... .... X...",
                 clap=".... o... .... o...",
                 chat="xgxg xgxg xgxg xgxg"),
            dict(kick="X... ..x. ..X. x...",
                 snare=".... X... .... X...",
                 clap=".... o... .... o...",
                 chat="xgxg xgxg xgxg xg..",
                 ohat=".... .... .... ..o.",
                 perc="...g .... ...g ...."),
            dict(kick="X... ..x. X.X. ..x.",
                 snare=".... X... .... X.g.",
                 clap=".... o... .... o...",
                 chat="xgxg xgxg xgxg xgxg",
                 ohat="..o. .... ..o. ....",
                 perc=".g.. ..g. .g.. ..g."),
            dict(kick="X... ..x. ..X. ....",
                 snare=".... X... .... XxxX",
                 clap=".... o... .... ....",
                 chat="xgxg xgxg .... ....",
                 tom=".... .... x.x. ...."),
        ],
        slots=dict(kick=2, snare=4, ohat=4, tom=4, perc=3, cymbal=4),
        volumes=dict(kick=0.82, snare=0.68, clap=0.6, chat=0.48, ohat=0.5, perc=0.45, tom=0.6),
        pans=dict(chat=0.15, ohat=0.2, perc=-0.3, tom=-0.15),
        eqs=dict(kick=(3.0, -1.0, 0.0), chat=(0.0, 0.0, -1.0)),
        master=dict(drummastercomp=0.35),
        effects=dict(drumverbmode=2, drumverbsize=0.4, drumverbdecay=0.4,
                     drumclapverbsend=0.15),
    )


def house_1():
    return groove(
        "2c82b9d7", "House 1",
        [
            dict(kick="X... X... X... X...",
                 clap=".... x... .... x...",
                 chat="og.g og.g og.g og.g",
                 ohat="..x. ..x. ..x. ..x."),
            dict(kick="X... X... X... X...",
                 clap=".... x... .... x...",
                 chat="og.g og.g og.g og.g",
                 ohat="..x. ..x. ..x. ..x.",
                 perc="...g ..g. ...g .g..",
                 cymbal="o.g. o.g. o.g. o.g."),
            dict(clap=".... x... .... x...",
                 chat="og.g og.g og.g og.g",
                 ohat="..x. ..x. ..x. ..x.",
                 perc="...g ..g. ...g .g..",
                 tom="..g. .... ..g. ..g."),
            dict(kick="X... X... X... X...",
                 clap=".... x... x.x. xxXX",
                 chat="og.g og.g og.g og.g",
                 ohat="..x. ..x. ..x. ..x."),
        ],
        swing=0.1,
        slots=dict(snare=2, perc=3, tom=4, cymbal=3),
        volumes=dict(kick=0.8, clap=0.65, chat=0.5, ohat=0.58, perc=0.45, cymbal=0.42, tom=0.5),
        pans=dict(chat=0.2, ohat=-0.1, perc=-0.3, cymbal=0.25, tom=0.2),
        eqs=dict(kick=(1.5, 0.0, 0.0), ohat=(0.0, 0.0, 1.0)),
        master=dict(drummastercomp=0.3),
        effects=dict(drumverbmode=1, drumverbsize=0.45, drumverbdecay=0.4,
                     drumclapverbsend=0.18),
    )


def house_2():
    # Deep, swung house with congas and a ride.
    return groove(
        "12c0298b", "House 2",
        [
            dict(kick="X... X... X... X...",
                 clap=".... x... .... x...",
                 chat=".g.g .g.g .g.g .g.g",
                 ohat="..x. ..x. ..x. ..x.",
                 perc="...g ..o. .g.. o.g."),
            dict(kick="X... X... X... X...",
                 snare=".... ...g .... ..g.",
                 clap=".... x... .... x...",
                 chat=".g.g .g.g .g.g .g.g",
                 ohat="..x. ..x. ..x. ..x.",
                 perc="...g ..o. .g.. o.g.",
                 cymbal="o.g. o.g. o.g. o.g."),
            dict(kick="X... X... X... X...",
                 snare=".... ...g .... ..g.",
                 clap=".... x... .... x..g",
                 chat="og.g og.g og.g og.g",
                 ohat="..x. ..x. ..x. ..x.",
                 tom="..g. .... ..g. .g..",
                 perc="g.og ..o. .go. o.gg",
                 cymbal="o.g. o.g. o.g. o.g."),
            dict(kick="X... X... X... ....",
                 snare=".... .... g.g. oxxX",
                 clap=".... x... .... x...",
                 chat=".g.g .g.g .g.g ....",
                 ohat="..x. ..x. ..x. ....",
                 perc="...g ..o. .g.. ...."),
        ],
        swing=0.22,
        slots=dict(snare=3, clap=2, chat=2, ohat=1, tom=4, perc=2, cymbal=3),
        volumes=dict(kick=0.8, clap=0.62, chat=0.48, ohat=0.55, perc=0.55, cymbal=0.42,
                     snare=0.55, tom=0.5),
        pans=dict(chat=0.2, ohat=-0.1, perc=-0.35, cymbal=0.3, tom=0.25),
        eqs=dict(kick=(2.0, -1.0, 0.0), chat=(0.0, 0.0, -1.5)),
        master=dict(drummastercomp=0.3),
        effects=dict(drumverbmode=0, drumverbsize=0.55, drumverbdecay=0.5,
                     drumclapverbsend=0.2, drumpercverbsend=0.12, drumdelaytime=4,
                     drumdelayfb=0.3, drumpercdelaysend=0.12),
    )


def latin_1():
    # Salsa: son clave 3-2 on the woodblock, tumbao on the high tom as conga,
    # the bass anticipations on the kick; the ride bell is the campana.
    return groove(
        "289fe657", "Latin 1",
        [
            dict(kick="...o ..x. ...o ..x.",
                 chat="x.g. x.g. x.g. x.g.",
                 tom="ggXg ggxx ggXg ggxx",
                 perc="X..X ..X. ..X. X..."),
            dict(kick="...o ..x. ...o ..x.",
                 snare="..g. .... ..g. ....",
                 chat="x.gg x.gg x.gg x.gg",
                 tom="ggXg ggxx ggXg ggxx",
                 perc="X..X ..X. ..X. X..."),
            dict(kick="...o ..x. ...o ..x.",
                 snare="..g. ...g ..g. .g..",
                 chat="x.gg x.gg x.gg x.gg",
                 tom="ggXg ggxx ggXg ggxx",
                 perc="X..X ..X. ..X. X...",
                 cymbal="X.x. X.x. X.x. X.x."),
            dict(kick="...o ..x. .... ...X",
                 snare=".... .... x.x. XxXx",
                 tom="ggXg ggxx .x.x ....",
                 perc="X..X ..X. ..X. X...",
                 cymbal=".... .... .... ...X"),
        ],
        slots=dict(kick=3, snare=1, chat=2, tom=4, perc=4, cymbal=3),
        volumes=dict(kick=0.6, snare=0.55, chat=0.45, tom=0.68, perc=0.62, cymbal=0.45),
        pans=dict(chat=0.2, tom=-0.3, perc=0.3, cymbal=0.15, snare=-0.1),
        eqs=dict(tom=(-3.0, 2.0, 1.0), kick=(1.0, 0.0, 0.0)),
        effects=dict(drumverbmode=1, drumverbsize=0.4, drumverbdecay=0.4,
                     drumtomverbsend=0.12, drumpercverbsend=0.1),
    )


def latin_2():
    # Bossa nova with a cross-stick clave, then samba: surdo on the low tom,
    # tamborim on the rim and a ganza on the closed hat.
    return groove(
        "b221265e", "Latin 2",
        [
            dict(kick="x..o x..o x..o x..o",
                 chat="x.o. x.o. x.o. x.o.",
                 perc="X..X ..X. ..X. .X.."),
            dict(kick="x..o x..o x..o x..o",
                 perc="..X. .X.. X..X ..X.",
                 cymbal="x.g. x.g. x.g. x.g."),
            dict(kick="x..o x..o x..o x..o",
                 chat="xggx xggx xggx xggx",
                 tom="o... X... o... X...",
                 perc="X.XX .X.X X.XX .X.X"),
            dict(kick="x..o x..o x... ....",
                 snare=".... .... ggoo xxXX",
                 chat="xggx xggx xggx ....",
                 tom="o... X... .... X..X",
                 perc="X..X ..X. .... ...."),
        ],
        slots=dict(kick=3, chat=1, tom=1, perc=3, cymbal=3),
        volumes=dict(kick=0.62, snare=0.55, chat=0.42, tom=0.68, perc=0.55, cymbal=0.4),
        pans=dict(chat=0.25, perc=-0.25, cymbal=0.2, tom=0.1),
        eqs=dict(kick=(1.0, 0.0, -2.0), chat=(0.0, 0.0, -2.0)),
        effects=dict(drumverbmode=1, drumverbsize=0.4, drumverbdecay=0.45,
                     drumpercverbsend=0.15, drumsnareverbsend=0.1),
    )


def funk():
    # Ghost-note funk in the spirit of the classic breaks.
    return groove(
        "995f1d09", "Funk",
        [
            dict(kick="X.x. ..x. ..x. .x..",
                 snare=".... X..g .g.g X..g",
                 chat="xgxg xgxg xgx. xgxg",
                 ohat=".... .... ...o ....",
                 cymbal="o... .... .... ...."),
            dict(kick="X... ..X. ..x. .x.x",
                 snare=".g.. X..g .g.. X.g.",
                 chat="x.x. x.x. x.x. x.x.",
                 ohat=".... ..o. .... ...."),
            dict(kick="X.x. ..xx ..x. .x..",
                 snare=".g.g X..g .g.g X..g",
                 chat="xgxg xgxg xgx. xgxg",
                 ohat=".... .... ...o ....",
                 perc="X... x... X... x..."),
            dict(kick="X.x. ..x. .... ....",
                 snare=".... X..g XggX ggX.",
                 tom=".... .... .... ...X",
                 chat="xgxg xgxg .... ...."),
        ],
        swing=0.15,
        slots=dict(chat=3, ohat=4, tom=2, perc=1, cymbal=1),
        volumes=dict(kick=0.75, snare=0.75, chat=0.5, ohat=0.5, tom=0.6, perc=0.4, cymbal=0.45),
        pans=dict(chat=0.25, ohat=0.25, tom=-0.2, perc=-0.3, cymbal=-0.2),
        eqs=dict(snare=(0.0, 1.5, 1.0), kick=(1.5, 0.0, 0.0)),
        master=dict(drummastercomp=0.3),
        effects=dict(drumverbmode=1, drumverbsize=0.3, drumverbdecay=0.35,
                     drumsnareverbsend=0.1),
    )


def reggae():
    # One drop: kick and cross-stick on beat three, nothing on the one; then
    # steppers with the kick on every beat.
    return groove(
        "466bcc93", "Reggae",
        [
            dict(kick=".... .... X... ....",
                 perc=".... .... X... ....",
                 chat="x.og x.og x.og x.og"),
            dict(kick=".... .... X... ....",
                 perc="..g. .... X... ..g.",
                 chat="x.og x.og x.og x.og",
                 ohat=".... .... .... ..o."),
            dict(kick="X... X... X... X...",
                 snare=".... .... X... ....",
                 perc=".... .... X... ....",
                 chat="xgog xgog xgog xgog",
                 ohat="..o. ..o. ..o. ..o."),
            dict(kick=".... .... X... ....",
                 snare=".... .... X... x.x.",
                 tom=".... .... .... .x.X",
                 chat="x.og x.og .... ...."),
        ],
        swing=0.2,
        slots=dict(kick=3, snare=3, chat=2, ohat=3, tom=2, perc=3, cymbal=3),
        volumes=dict(kick=0.78, snare=0.62, chat=0.45, ohat=0.45, tom=0.6, perc=0.65),
        pans=dict(chat=0.25, ohat=0.25, perc=-0.15, tom=-0.2),
        eqs=dict(kick=(3.0, -2.0, -1.0), chat=(0.0, 0.0, -2.0)),
        effects=dict(drumdelaymode=3, drumdelaytime=4, drumdelayfb=0.45, drumdelaytone=0.4,
                     drumpercdelaysend=0.3, drumsnaredelaysend=0.35, drumtomdelaysend=0.2,
                     drumverbmode=1, drumverbsize=0.4, drumverbdecay=0.4,
                     drumsnareverbsend=0.15),
    )


def jazz():
    # Eighth-note steps, so each scene is two bars; the swing turns the
    # eighths into the triplet lilt of the ride.
    return groove(
        "b9d24eb6", "Jazz",
        [
            dict(kick="q.q. q.q. q.q. q.q.",
                 snare="...g .... .g.. ..g.",
                 chat="..x. ..x. ..x. ..x.",
                 cymbal="o.Xg o.Xg o.Xg o.Xg"),
            dict(kick="q.q. q.q. q.q. q..x",
                 snare=".g.. ...g ...g .g..",
                 chat="..x. ..x. ..x. ..x.",
                 cymbal="o.Xg o.Xg o.Xg o.Xg"),
            dict(kick="q.q. q.qx q.q. q..x",
                 snare="..g. .g.. g.g. .go.",
                 chat="..x. ..x. ..x. ..x.",
                 cymbal="o.Xg oxXg o.Xg o.Xg"),
            dict(kick="q.q. q.q. .... ...x",
                 snare="...g .g.. Xg.g ..X.",
                 tom=".... .... ..x. xx..",
                 chat="..x. ..x. ..x. ..x.",
                 cymbal="o.Xg o.Xg .... ...."),
        ],
        rate=2, swing=0.6, bars=2,
        slots=dict(kick=3, tom=2, perc=3, cymbal=3),
        volumes=dict(kick=0.6, snare=0.6, chat=0.45, tom=0.6, cymbal=0.6),
        pans=dict(chat=0.2, cymbal=-0.25, tom=0.15),
        eqs=dict(kick=(0.0, -1.0, -2.0), cymbal=(0.0, 1.0, 0.0)),
        effects=dict(drumverbmode=1, drumverbsize=0.35, drumverbdecay=0.35,
                     drumsnareverbsend=0.12, drumcymbalverbsend=0.1, drumtomverbsend=0.1),
    )


def drum_and_bass():
    # Two-step, then an Amen-style run with the ride.
    return groove(
        "ca30e3ca", "Drum & Bass",
        [
            dict(kick="X... .... ..X. ....",
                 snare=".... X... .... X...",
                 chat="x.og x.o. x.og x.o."),
            dict(kick="X... .... ..X. .x..",
                 snare=".... X..g .g.. X..g",
                 chat="x.og x.og x.og x.og",
                 ohat=".... .... .... ..o."),
            dict(kick="X.X. .... ..XX ....",
                 snare=".... X..g .g.. X..g",
                 ohat=".... .... .... ..o.",
                 cymbal="o.o. o.o. o.o. o.o."),
            dict(kick="X... .... .... ....",
                 snare=".... X..g XgX. X.X.",
                 tom=".... .... ...x .x.x",
                 chat="x.og x.o. .... ...."),
        ],
        swing=0.1,
        slots=dict(snare=2, ohat=3, tom=3, perc=3, cymbal=3),
        volumes=dict(kick=0.8, snare=0.75, chat=0.5, ohat=0.5, tom=0.6, cymbal=0.45),
        pans=dict(chat=0.2, ohat=0.2, tom=-0.2, cymbal=-0.25),
        eqs=dict(kick=(2.0, -1.5, 1.0), snare=(0.0, 0.0, 2.0)),
        master=dict(drummastercomp=0.4),
        effects=dict(drumverbmode=2, drumverbsize=0.35, drumverbdecay=0.35,
                     drumsnareverbsend=0.12),
    )


def afrobeat():
    # A busy Lagos groove under the 12/8 standard bell: the bell lane plays
    # twelve steps over the bar, three against the four of the kit.
    bell = "X.x. xx.x .x.x ...."
    return groove(
        "116f2ebd", "Afrobeat",
        [
            dict(kick="X... ..x. ..x. x...",
                 snare=".... x..g .g.. x..g",
                 chat="xg.g xgxg xg.g xgxg",
                 ohat="..o. .... ..o. ....",
                 tom="..g. ..x. ..g. .xx.",
                 perc=bell),
            dict(kick="X... ..x. ..x. x..x",
                 snare=".g.. x..g .g.g x..g",
                 chat="xg.g xgxg xg.g xgxg",
                 ohat="..o. .... ..o. ...o",
                 tom="g.gx ..x. g.gx .xx.",
                 perc=bell),
            dict(kick="X... ..x. ..x. x..x",
                 snare=".g.. x..g .g.g x..g",
                 clap=".... o... .... o...",
                 chat="xgxg xgxg xgxg xgxg",
                 tom="Xggx ggXg gxgg ....",
                 perc=bell,
                 cymbal="x.g. x.g. x.g. x.g."),
            dict(kick="X... ..x. .... X...",
                 snare="...x ..go xxXX ....",
                 chat="xg.g xgxg .... ....",
                 tom="XggX gg.. .... ....",
                 perc=bell),
        ],
        swing=0.1,
        slots=dict(clap=2, chat=2, tom=4, perc=1, cymbal=3),
        volumes=dict(kick=0.72, snare=0.62, clap=0.5, chat=0.5, ohat=0.5, tom=0.6, perc=0.5,
                     cymbal=0.4),
        pans=dict(chat=0.25, ohat=0.25, tom=-0.3, perc=0.35, cymbal=-0.2, clap=0.1),
        eqs=dict(kick=(1.5, 0.0, 0.0), perc=(-2.0, 1.0, 0.0)),
        master=dict(drummastercomp=0.25),
        effects=dict(drumverbmode=1, drumverbsize=0.4, drumverbdecay=0.4,
                     drumsnareverbsend=0.1, drumtomverbsend=0.1),
        poly=Poly(True,
                  steps=[dict(perc=12), dict(perc=12), dict(perc=12, tom=12),
                         dict(perc=12, snare=12, tom=12)]),
    )


def breakbeat():
    return groove(
        "a42378c2", "Breakbeat",
        [
            dict(kick="X.x. .... ..X. .x..",
                 snare=".... X..g .g.. X...",
                 chat="x.x. x.x. x.x. x...",
                 ohat=".... .... .... ..x."),
            dict(kick="X.X. .... ..XX ....",
                 snare=".... X..g .g.. X..g",
                 chat="x.x. x.x. x.x. x.x."),
            dict(kick="X.x. ..x. ..X. .x..",
                 snare=".... X..g .g.g X..g",
                 chat="x.xg x.xg x.xg x...",
                 ohat=".... .... .... ..o.",
                 perc="..g. ..x. .g.. x.g."),
            dict(kick="X... X.X. X... ....",
                 snare="..X. .gX. .XgX XxXX",
                 chat="x.x. .... .... ...."),
        ],
        swing=0.12,
        slots=dict(kick=4, chat=3, tom=3, perc=2),
        volumes=dict(kick=0.78, snare=0.75, chat=0.5, ohat=0.5, perc=0.5),
        pans=dict(chat=0.2, ohat=0.2, perc=-0.3),
        eqs=dict(kick=(2.0, 0.0, 1.0), snare=(0.0, 1.0, 1.5)),
        master=dict(drummastercomp=0.45),
        effects=dict(drumverbmode=1, drumverbsize=0.3, drumverbdecay=0.3,
                     drumsnareverbsend=0.1, drumsatchar=0, drumsnaredrive=0.15),
    )


def disco():
    return groove(
        "bc2c8341", "Disco",
        [
            dict(kick="X... X... X... X...",
                 snare=".... X... .... X...",
                 chat="xg.g xg.g xg.g xg.g",
                 ohat="..X. ..X. ..X. ..X.",
                 cymbal="x... .... .... ...."),
            dict(kick="X... X... X... X...",
                 snare=".... X... .... X...",
                 clap=".... x... .... x...",
                 chat="xg.g xg.g xg.g xg.g",
                 ohat="..X. ..X. ..X. ..X.",
                 perc="...g ..o. ...g ..o."),
            dict(kick="X... X... X... X...",
                 clap=".... x... .... x...",
                 chat="xgxg xgxg xgxg xgxg",
                 tom="..x. ..x. ..x. ..xx",
                 perc="...g ..o. ...g ..o."),
            dict(kick="X... X... X... X...",
                 snare=".... X... .... ....",
                 chat="xg.g xg.g .... ....",
                 ohat="..X. ..X. .... ....",
                 tom=".... .... oooo xxXX"),
        ],
        swing=0.05,
        slots=dict(clap=2, chat=2, tom=3, perc=2),
        volumes=dict(kick=0.78, snare=0.68, clap=0.55, chat=0.48, ohat=0.55, tom=0.6, perc=0.5,
                     cymbal=0.5),
        pans=dict(chat=-0.2, ohat=0.2, tom=-0.15, perc=0.3, cymbal=-0.25),
        eqs=dict(kick=(1.5, 0.0, 0.0), ohat=(0.0, 0.0, 1.5)),
        master=dict(drummastercomp=0.3),
        effects=dict(drumverbmode=2, drumverbsize=0.45, drumverbdecay=0.4,
                     drumsnareverbsend=0.15, drumtomverbsend=0.2),
    )


def trap():
    # Half-time kit; the closed hat switches to a 24-step grid (sixteenth
    # triplets) for the rolls.
    return groove(
        "7e41d9a3", "Trap",
        [
            dict(kick="X... ...x ..X. ....",
                 snare=".... .... o... ....",
                 clap=".... .... X... ....",
                 chat="x.x. x.x. x.xx x...",
                 ohat=".... .... .... ..o."),
            dict(kick="X... .... ..X. .x..",
                 snare=".... .... o... ....",
                 clap=".... .... X... ....",
                 chat="x..o.. x..o.. x..gog x..o.."),
            dict(kick="X... ...x ..X. x...",
                 snare=".... .... o... ....",
                 clap=".... .... X... ....",
                 chat="x..o.. xgogxg x..o.. x.gogX",
                 ohat=".... .... .... ..o.",
                 perc="..g. .... ..g. .g.."),
            dict(kick="X... ...x .... ....",
                 snare="...... ...... o..... ggooxX",
                 clap=".... .... X... ....",
                 chat="x..x.. xgxgxg x..x.. qgogxX"),
        ],
        swing=0.05,
        slots=dict(kick=2, snare=2, ohat=3, perc=3),
        volumes=dict(kick=0.85, snare=0.55, clap=0.7, chat=0.5, ohat=0.5, perc=0.45),
        pans=dict(chat=0.15, ohat=-0.15, perc=0.3),
        eqs=dict(kick=(3.0, -1.0, 0.0), chat=(0.0, 0.0, 1.0)),
        master=dict(drummastercomp=0.3),
        effects=dict(drumverbmode=0, drumverbsize=0.55, drumverbdecay=0.5,
                     drumclapverbsend=0.2),
        poly=Poly(True,
                  steps=[dict(), dict(chat=24), dict(chat=24), dict(chat=24, snare=24)]),
    )


def lo_fi():
    # Heavy swing, soft hits, dark EQ and a crushed drive on the master.
    return groove(
        "5cf02b88", "Lo-fi",
        [
            dict(kick="x... ...o ..x. ....",
                 snare=".... x..g .... x...",
                 chat="o.gg o.g. o.gg o.g."),
            dict(kick="x... ...o ..x. .o..",
                 snare=".... x... .... x..g",
                 chat="o.gg o.g. o.gg o.g.",
                 perc="..g. .... ..g. .g.."),
            dict(kick="x... ...o ..x. .o..",
                 snare=".... x..g .g.. x..g",
                 chat="ogog ogog ogog og..",
                 ohat=".... .... .... ..g.",
                 perc="..g. .... ..g. .g.."),
            dict(kick="x... ...o .... ....",
                 snare=".... x... ..gg x.gx",
                 chat="o.gg o.g. o... ...."),
        ],
        swing=0.55,
        slots=dict(kick=2, snare=3, chat=2, ohat=3, perc=3, cymbal=3),
        volumes=dict(kick=0.75, snare=0.7, chat=0.5, ohat=0.45, perc=0.45),
        pans=dict(chat=0.2, ohat=0.2, perc=-0.25),
        eqs=dict(snare=(0.0, 0.0, -2.0), chat=(0.0, 0.0, -4.0), kick=(1.0, 0.0, -2.0)),
        master=dict(drummastercomp=0.4, drummastereqlow=1.5, drummastereqhigh=-3.0),
        effects=dict(drumsatchar=0, drumsatcrush=0.35, drumsattone=0.45, drumsatmix=0.6,
                     drummasterdrive=0.3, drumverbmode=1, drumverbsize=0.35,
                     drumverbdecay=0.4, drumsnareverbsend=0.15),
    )


def eighties():
    # Gated snare, Linn-style sixteenths and a tom lane that picks its drum
    # per step: slot 4 is the highest tom, slot 1 the floor tom.
    return groove(
        "d81a4f27", "80s",
        [
            dict(kick="X... ..x. X... ....",
                 snare=".... X... .... X...",
                 clap=".... o... .... o...",
                 chat="xgog xgog xgog xgog",
                 cymbal="X... .... .... ...."),
            dict(kick="X... ..x. X.x. ....",
                 snare=".... X... .... X...",
                 clap=".... o... .... o...",
                 chat="xgog xgog xgog xg..",
                 ohat=".... .... .... ..o."),
            dict(kick="X... ..x. X... ..x.",
                 snare=".... X... .... X...",
                 chat="x.o. x.o. x.o. x.o.",
                 tom="..4. ..3. ..4. .21."),
            dict(kick="X... .... X... ....",
                 snare=".... X... .... ....",
                 chat="xgog xgog .... ....",
                 tom=".... .... D4C3 B2A1"),
        ],
        star=("tom",),
        slots=dict(kick=4, chat=3, ohat=2, perc=4, cymbal=2),
        volumes=dict(kick=0.78, snare=0.75, clap=0.5, chat=0.48, ohat=0.5, tom=0.7, cymbal=0.5),
        pans=dict(chat=0.25, ohat=0.25, tom=-0.15, cymbal=-0.3),
        eqs=dict(snare=(0.0, 1.0, 2.0), kick=(2.0, -1.0, 1.0)),
        master=dict(drummastercomp=0.3),
        effects=dict(drumverbmode=6, drumverbgate=180.0, drumverbsize=0.7, drumverbdecay=0.6,
                     drumsnareverbsend=0.45, drumtomverbsend=0.3, drumclapverbsend=0.25),
    )


def synth_wave():
    return groove(
        "3fa9c1b5", "Synth Wave",
        [
            dict(kick="X... ..x. X... ....",
                 snare=".... X... .... X...",
                 clap=".... x... .... x...",
                 chat="x.o. x.o. x.o. x.o."),
            dict(kick="X... ..x. X.x. ....",
                 snare=".... X... .... X...",
                 clap=".... x... .... x...",
                 chat="xgog xgog xgog xg..",
                 ohat=".... .... .... ..o."),
            dict(kick="X... X... X... X...",
                 snare=".... X... .... X...",
                 clap=".... x... .... x...",
                 chat="xg.g xg.g xg.g xg.g",
                 ohat="..o. ..o. ..o. ..o.",
                 cymbal="X... .... .... ...."),
            dict(kick="X... X... X... ....",
                 snare=".... X... XxXx ....",
                 clap=".... x... .... ....",
                 chat="xg.g xg.g .... ....",
                 tom=".... .... .... XxXX"),
        ],
        slots=dict(kick=4, snare=4, clap=3, tom=2),
        volumes=dict(kick=0.78, snare=0.72, clap=0.55, chat=0.45, ohat=0.5, tom=0.65,
                     cymbal=0.5),
        pans=dict(chat=0.3, ohat=0.3, tom=-0.2, cymbal=-0.3),
        eqs=dict(kick=(2.0, -2.0, 1.0), snare=(0.0, 0.0, 1.5)),
        master=dict(drummastercomp=0.3),
        effects=dict(drumverbmode=2, drumverbsize=0.7, drumverbdecay=0.65,
                     drumsnareverbsend=0.35, drumclapverbsend=0.3, drumtomverbsend=0.25,
                     drumdelaytime=4, drumdelayfb=0.3, drumsnaredelaysend=0.1),
    )


def pop():
    return groove(
        "9e57d20c", "Pop",
        [
            dict(kick="X... ..x. X... ....",
                 clap=".... X... .... X...",
                 chat="x.o. x.o. x.o. x.o.",
                 perc="..g. .... ..g. ...."),
            dict(kick="X... ..x. X.x. ....",
                 snare=".... X... .... X...",
                 clap=".... x... .... x...",
                 chat="xgog xgog xgog xgog"),
            dict(kick="X... X... X... X...",
                 snare=".... X... .... X...",
                 clap=".... x... .... x...",
                 chat="xg.g xg.g xg.g xg.g",
                 ohat="..o. ..o. ..o. ..o.",
                 cymbal="X... .... .... ...."),
            dict(kick="X... ..x. X... ....",
                 snare=".... X... ooxx xXXX",
                 clap=".... x... .... ....",
                 chat="xgog xgog .... ...."),
        ],
        swing=0.08,
        slots=dict(snare=4, chat=2, ohat=4, tom=3, perc=3, cymbal=2),
        volumes=dict(kick=0.78, snare=0.65, clap=0.68, chat=0.48, ohat=0.5, perc=0.45,
                     cymbal=0.48),
        pans=dict(chat=0.2, ohat=0.2, perc=-0.3, cymbal=-0.25),
        eqs=dict(kick=(2.0, -1.0, 0.0), clap=(0.0, 0.0, 1.0)),
        master=dict(drummastercomp=0.35),
        effects=dict(drumverbmode=2, drumverbsize=0.5, drumverbdecay=0.45,
                     drumclapverbsend=0.18, drumsnareverbsend=0.15),
    )


def glitch():
    # Three lanes pick a slot per step; the slot settings turn the hats and
    # percussion into pitched blips and the cymbal slots into swells and
    # clicks.
    return groove(
        "8c3f5a72", "Glitch",
        [
            dict(kick="X... ..x. X... ..x.",
                 snare=".... X... .... X...",
                 chat="A.2. 1.3a A.2. 1c4.",
                 perc="..1. ...4 .2.. 4.1.",
                 cymbal=".... .... .... A..."),
            dict(kick="X... ..x. X.x. ..x.",
                 snare=".... X... .... XxXg",
                 chat="a1a1 2.2. 3333 c.4.",
                 perc="..1. ...4 .2.. 4.1.",
                 cymbal=".... .... .... ..B."),
            dict(kick="XXX. ..x. X.xx ....",
                 snare=".... X..x .... XxXx",
                 clap=".... .... .... x...",
                 chat="A2a2 1.3a B2b2 1c4d",
                 perc="1a2b 3.4. 4d3c 2.1.",
                 cymbal="D... .... D... ...."),
            dict(kick="X... .... X.X. XXXX",
                 snare=".... X... xxxx XXXX",
                 chat="1.1. 2.2. 3333 4444",
                 perc="1234 1234 ABCD ABCD",
                 cymbal=".... .... .... A..."),
        ],
        swing=0.1,
        star=("chat", "perc", "cymbal"),
        slots=dict(snare=2, ohat=3, tom=4),
        volumes=dict(kick=0.78, snare=0.68, clap=0.55, chat=0.55, perc=0.55, cymbal=0.5),
        pans=dict(chat=0.3, perc=-0.3, cymbal=0.15),
        eqs=dict(kick=(2.0, 0.0, 0.0)),
        master=dict(drummastercomp=0.35),
        effects=dict(drumdelaymode=2, drumdelaytime=0, drumdelayfb=0.5,
                     drumpercdelaysend=0.35, drumchatdelaysend=0.1,
                     drumsatcrush=0.4, drumpercdrive=0.3, drumsnaredrive=0.2,
                     drumverbmode=3, drumverbsize=0.5, drumcymbalverbsend=0.2),
        slot_settings={
            ("snare", 2): dict(pitch=3.0, length=50.0, decay=40.0),
            ("chat", 1): dict(pitch=7.0, length=30.0, decay=50.0),
            ("chat", 2): dict(pitch=-5.0, length=20.0, decay=40.0),
            ("chat", 3): dict(pitch=12.0, length=15.0, decay=80.0),
            ("chat", 4): dict(start=20.0, length=40.0, decay=30.0),
            ("perc", 1): dict(pitch=12.0, length=10.0, decay=50.0),
            ("perc", 2): dict(pitch=-12.0, length=25.0, decay=40.0),
            ("perc", 3): dict(pitch=5.0, start=30.0, length=50.0, decay=30.0),
            ("perc", 4): dict(pitch=19.0, length=8.0, decay=60.0),
            ("cymbal", 1): dict(attack=250.0, length=35.0, decay=10.0),
            ("cymbal", 2): dict(pitch=12.0, length=20.0, decay=50.0),
            ("cymbal", 3): dict(pitch=-7.0, attack=100.0, length=40.0, decay=40.0),
            ("cymbal", 4): dict(length=5.0, decay=50.0),
        },
    )


def electro():
    # 808 electro-funk: syncopated boom kick, claps, cowbell, tom melody.
    return groove(
        "4d9b7e16", "Electro",
        [
            dict(kick="X... ..X. ..X. ....",
                 clap=".... X... .... X...",
                 chat="xgxg xgxg xgxg xgxg",
                 perc="...o ..o. ...o .o.."),
            dict(kick="X... ..X. ..X. .x..",
                 clap=".... X... .... X...",
                 chat="xgxg xg.g xgxg xg.g",
                 ohat=".... ..x. .... ..x.",
                 perc="...o ..o. ...o .o.."),
            dict(kick="X... ..X. ..X. .x..",
                 clap=".... X... .... X...",
                 chat="xgxg xg.g xgxg xg.g",
                 ohat=".... ..x. .... ..x.",
                 tom="..x. .x.. ..x. x...",
                 perc="...o ..o. ...o .o.."),
            dict(kick="X... ..X. .... ....",
                 clap=".... X... .... xxXX",
                 chat="xgxg xg.g .... ....",
                 tom=".... .... XxXx ...."),
        ],
        slots=dict(kick=2, snare=2, ohat=3, tom=3, perc=1, cymbal=4),
        volumes=dict(kick=0.85, clap=0.68, chat=0.5, ohat=0.5, tom=0.62, perc=0.42),
        pans=dict(chat=0.2, ohat=0.2, tom=-0.25, perc=0.35),
        eqs=dict(kick=(3.0, -1.5, 0.0)),
        master=dict(drummastercomp=0.3),
        effects=dict(drumverbmode=2, drumverbsize=0.45, drumverbdecay=0.4,
                     drumclapverbsend=0.2, drumdelaytime=4, drumdelayfb=0.3,
                     drumpercdelaysend=0.15),
    )


def breakcore():
    # Chopped breaks at full tilt, then gabber kicks under snare rolls.
    return groove(
        "9c15e7b4", "Breakcore",
        [
            dict(kick="X.X. .... ..XX ....",
                 snare=".... X..g .g.. X..g",
                 chat="x.x. x.x. x.x. x.x.",
                 cymbal="X... .... .... ...."),
            dict(kick="X.X. ..X. X... .X..",
                 snare="...X X.gX .gX. X.XX",
                 chat="x.x. x.x. x.x. x.x.",
                 cymbal=".... .... X... ...."),
            dict(kick="X... X... X... X.XX",
                 snare="gxgX xgxX gxgX XXXX",
                 chat="xxxx xxxx xxxx xxxx",
                 cymbal="X... .... X... ...."),
            dict(kick="X.X. X.X. XXXX XXXX",
                 snare="oooo xxxx XXXX XXXX",
                 tom=".... .... X.X. X.X.",
                 cymbal=".... .... .... X..."),
        ],
        slots=dict(snare=2, clap=2, ohat=3, tom=4, perc=3, cymbal=4),
        volumes=dict(kick=0.78, snare=0.72, chat=0.45, tom=0.6, cymbal=0.45),
        pans=dict(chat=0.25, tom=-0.2, cymbal=-0.25),
        eqs=dict(kick=(2.0, 0.0, 2.0), snare=(0.0, 2.0, 2.0)),
        master=dict(drummastercomp=0.5),
        effects=dict(drumsatchar=1, drumsatcrush=0.2, drumsnaredrive=0.4, drumkickdrive=0.3,
                     drummasterdrive=0.15, drumverbmode=1, drumverbsize=0.25,
                     drumverbdecay=0.3, drumsnareverbsend=0.1),
    )


def industrial():
    # Thirty-second steps over the bar; the metal percussion picks one of four
    # retuned slots per step, and switches to a 24-step grid in scene 3.
    return groove(
        "b7e41c09", "Industrial",
        [
            dict(kick="X....... X....... X....... X.......",
                 snare="........ X....... ........ X.......",
                 chat="x.g.o.g. x.g.o.g. x.g.o.g. x.g.o.g.",
                 perc="A.....2. ..3..... A.....2. ....4.3."),
            dict(kick="X.....x. X....... X.....x. X.......",
                 snare="........ X....... ........ X.....g.",
                 clap="........ x....... ........ x.......",
                 chat="x.g.o.g. x.g.xxxx x.g.o.g. x.g.xxxx",
                 perc="A.....2. ..3...b. A.....2. ..4.4.3."),
            dict(kick="X....... X.....x. X....... X.....x.",
                 snare="........ X....... ........ X...g.g.",
                 clap="........ x....... ........ x.......",
                 chat="x.x.x.x. x.x.x.x. x.x.x.x. x.x.x.x.",
                 tom="..x..... ......x. ..x..... ....x...",
                 perc="A..2.. 3..2.. A..4.. 3.2.1. ........",
                 cymbal="X....... ........ ........ ........"),
            dict(kick="X....... X....... X....... X.......",
                 snare="........ X....... o.o.o.o. xxxxXXXX",
                 chat="x.g.o.g. x.g.o.g. ........ ........",
                 perc="A.....2. ..3..... 4.4.3.3. 2.2.1.1.",
                 cymbal="........ ........ ........ ......X."),
        ],
        star=("perc",),
        slots=dict(kick=3, snare=4, clap=2, chat=4, ohat=2, cymbal=4),
        volumes=dict(kick=0.8, snare=0.72, clap=0.55, chat=0.45, tom=0.62, perc=0.58,
                     cymbal=0.45),
        pans=dict(chat=0.25, tom=-0.2, perc=-0.3, cymbal=0.3),
        eqs=dict(kick=(2.0, -2.0, 2.0), perc=(-2.0, 2.0, 0.0)),
        master=dict(drummastercomp=0.45),
        effects=dict(drumsatchar=4, drumsattone=0.7, drumkickdrive=0.45, drumsnaredrive=0.5,
                     drumpercdrive=0.35, drummasterdrive=0.12, drumverbmode=1,
                     drumverbsize=0.3, drumverbdecay=0.45, drumsnareverbsend=0.2,
                     drumpercverbsend=0.1),
        slot_settings={
            ("kick", 3): dict(pitch=-2.0, volume=1.5, decay=30.0),
            ("snare", 4): dict(pitch=-3.0, volume=2.0, length=80.0, decay=30.0),
            ("perc", 1): dict(pitch=-5.0, length=60.0, decay=40.0),
            ("perc", 2): dict(pitch=7.0, fine=-30.0, length=50.0, decay=30.0),
            ("perc", 3): dict(pitch=-12.0, length=80.0, decay=40.0),
            ("perc", 4): dict(pitch=3.0, start=10.0, length=50.0, decay=30.0),
        },
        poly=Poly(True,
                  steps=[{lane: 32 for lane in LANES},
                         {lane: 32 for lane in LANES},
                         dict({lane: 32 for lane in LANES}, perc=24),
                         {lane: 32 for lane in LANES}],
                  values=32),
    )


def ebm():
    return groove(
        "2fa60d83", "EBM",
        [
            dict(kick="X... X... X... X...",
                 snare=".... X... .... X...",
                 chat="..x. ..x. ..x. ..x."),
            dict(kick="X.x. X... X.x. X...",
                 snare=".... X... .... X...",
                 clap=".... x... .... x...",
                 chat="..x. ..x. ..x. ..x.",
                 perc="...o ...o ...o ...o"),
            dict(kick="X.x. X.x. X.x. X.x.",
                 snare=".... X... .... X.x.",
                 clap=".... x... .... x...",
                 chat="g.x. g... g.x. g...",
                 ohat=".... ..o. .... ..o.",
                 perc="...o ...o ...o ...o"),
            dict(kick="X... X... X... X...",
                 snare=".... X... x.x. xxXX",
                 clap=".... x... .... ....",
                 chat="..x. ..x. .... ...."),
        ],
        slots=dict(snare=3, clap=2, ohat=3, perc=3, cymbal=4),
        volumes=dict(kick=0.8, snare=0.72, clap=0.6, chat=0.5, ohat=0.45, perc=0.45),
        pans=dict(chat=0.2, ohat=0.2, perc=-0.3, clap=0.1),
        eqs=dict(kick=(2.0, -1.0, 1.5), snare=(0.0, 1.5, 1.0)),
        master=dict(drummastercomp=0.35),
        effects=dict(drumsatchar=1, drumsattone=0.8, drumsnaredrive=0.3, drumclapdrive=0.25,
                     drumkickdrive=0.2, drumverbmode=2, drumverbsize=0.45,
                     drumverbdecay=0.4, drumclapverbsend=0.25, drumsnareverbsend=0.2,
                     drumdelaytime=3, drumdelayfb=0.25, drumpercdelaysend=0.2),
        slot_settings={
            ("kick", 1): dict(pitch=1.0, length=70.0, decay=40.0),
            ("snare", 3): dict(pitch=-3.0, volume=1.5, length=75.0, decay=35.0),
            ("clap", 2): dict(pitch=-2.0, length=80.0, decay=20.0),
        },
    )


def padded(text, values):
    """A lane that plays fewer steps than its string holds: the rest of the
    string is rests."""
    cells = text.replace(" ", "").replace("|", "")
    if len(cells) > values:
        raise ValueError("%r is longer than %d steps" % (text, values))
    return cells + "." * (values - len(cells))


def polyrhythm_1():
    # Tuplets against a straight kit: 3 against 4, 5 against 4, then seven
    # steps over eight and a seven-step cycle that drifts across the bar.
    return groove(
        "6b8d3e91", "Polyrhythm 1",
        [
            dict(kick="X... X... X... X...",
                 clap=".... o... .... o...",
                 chat="x.o. x.o. x.o. x.o.",
                 perc=padded("X.o. X.o. X.o.", 16),
                 tom=padded("xxx", 16)),
            dict(kick="X... X... X... X...",
                 clap=".... o... .... o...",
                 chat=padded("xgogg xgogg", 16),
                 perc=padded("Xoooo", 16)),
            dict(kick="X... ..x. X... ....",
                 snare=".... X... .... X...",
                 perc=padded("Xgxgxgx", 16),
                 tom=padded("x..o.o.", 16),
                 cymbal="o.g. o.g. o.g. o.g."),
            dict(kick="X... .... X... ....",
                 snare=padded("...... goxxXX", 16),
                 chat="x.o. x.o. .... ....",
                 tom=padded("XxXxXx", 16)),
        ],
        slots=dict(snare=2, perc=4, tom=3, cymbal=3),
        volumes=dict(kick=0.75, snare=0.68, clap=0.55, chat=0.48, tom=0.62, perc=0.6,
                     cymbal=0.42),
        pans=dict(chat=0.2, tom=-0.3, perc=0.35, cymbal=-0.2),
        eqs=dict(kick=(1.5, 0.0, 0.0)),
        effects=dict(drumverbmode=1, drumverbsize=0.4, drumverbdecay=0.4,
                     drumpercverbsend=0.12, drumtomverbsend=0.12),
        poly=Poly(False,
                  steps=[dict(perc=12, tom=3), dict(chat=10, perc=5),
                         dict(perc=7, tom=7), dict(snare=12, tom=6)],
                  lengths=[dict(), dict(chat=8), dict(perc=8, tom=7), dict()]),
    )


def polyrhythm_2():
    # Five against four: a tuned percussion line of twenty steps per bar that
    # picks one of four retuned slots per step, over a straight backbeat.
    line = "A.2.3 .1.4. B.2.3 ..4.1"
    return groove(
        "5e8a72d4", "Polyrhythm 2",
        [
            dict(kick="X... ..x. X... ....",
                 snare=".... X... .... X...",
                 chat="x.o. x.o. x.o. x.o.",
                 perc=line),
            dict(kick="X... ..x. X... ..x.",
                 snare=".... X... .... X..g",
                 chat="x.o. x.o. x.o. x.o.",
                 ohat=padded("xo", 16),
                 tom=padded("Xoooo", 16),
                 perc=line),
            dict(kick="X... ..x. X.x. ....",
                 snare=".... X... .... X...",
                 chat="xgogg xgogg xgogg xgoxo",
                 perc="A.2.3 b1.4. B.2.3 c.4d1",
                 cymbal="o... o... o... o..."),
            dict(kick="X... .... X... ....",
                 snare="..... ..... ggoox xxXXX",
                 chat="x.o. x.o. .... ....",
                 perc="A.2.3 .1.4. DCBAD CBADC"),
        ],
        swing=0.05,
        star=("perc",),
        slots=dict(chat=2, ohat=3, tom=4, cymbal=3),
        volumes=dict(kick=0.75, snare=0.68, chat=0.48, ohat=0.45, tom=0.58, perc=0.62,
                     cymbal=0.42),
        pans=dict(chat=0.2, ohat=-0.2, tom=-0.3, perc=0.3, cymbal=-0.15),
        eqs=dict(kick=(1.5, 0.0, 0.0)),
        effects=dict(drumdelaytime=2, drumdelayfb=0.3, drumpercdelaysend=0.15,
                     drumverbmode=1, drumverbsize=0.4, drumverbdecay=0.4,
                     drumpercverbsend=0.1),
        slot_settings={
            ("perc", 1): dict(pitch=-5.0, length=60.0, decay=50.0),
            ("perc", 2): dict(pitch=7.0, length=70.0, decay=40.0),
            ("perc", 3): dict(pitch=3.0, volume=-2.0, decay=30.0),
            ("perc", 4): dict(pitch=-7.0, length=60.0, decay=40.0),
        },
        poly=Poly(False,
                  steps=[dict(perc=20), dict(perc=20, tom=5, ohat=2),
                         dict(perc=20, chat=20), dict(perc=20, snare=20)],
                  lengths=[dict(), dict(ohat=6), dict(), dict()]),
    )


def polyrhythm_3():
    # Every lane string holds 32 steps: septuplet hats, nine over eight, then
    # cycles of 11, 13 and 5 steps that drift against the bar; the fill rolls
    # in thirty-second notes over sextuplet toms.
    return groove(
        "21c96b3a", "Polyrhythm 3",
        [
            dict(kick=padded("X... .... X.x. ....", 32),
                 snare=padded(".... X... .... X...", 32),
                 chat=padded("xgogog. xgogog. xgogog. xgogog.", 32),
                 perc=padded("Xoxoxox", 32)),
            dict(kick=padded("X... ..x. X... ....", 32),
                 snare=padded(".... X... .... X..g", 32),
                 chat="x.g.o.g. x.g.o.gg x.g.o.g. x.ggo.gg",
                 perc=padded("Xgxgxgxgx", 32),
                 tom=padded("x..o..o..", 32)),
            dict(kick=padded("X... ..x. X... ..x.", 32),
                 snare=padded(".... X... .... X...", 32),
                 chat=padded("x.og.g x.og.g x.og.g x.og.g", 32),
                 perc=padded("X..x..x.x..", 32),
                 tom=padded("x....o...o...", 32),
                 cymbal=padded("Xoooo", 32)),
            dict(kick=padded("X... .... X... ....", 32),
                 snare="........ ........ g.g.o.o. xxxxXXXX",
                 chat=padded("x.o. x.o. .... ....", 32),
                 tom=padded("X..x.. X..x..", 32)),
        ],
        swing=0.2,
        slots=dict(snare=2, perc=2, tom=2, cymbal=3),
        volumes=dict(kick=0.75, snare=0.68, chat=0.45, tom=0.6, perc=0.58, cymbal=0.42),
        pans=dict(chat=0.25, tom=-0.25, perc=0.3, cymbal=-0.2),
        eqs=dict(kick=(1.5, 0.0, 0.0), chat=(0.0, 0.0, -1.0)),
        effects=dict(drumverbmode=0, drumverbsize=0.45, drumverbdecay=0.45,
                     drumpercverbsend=0.12, drumcymbalverbsend=0.1),
        poly=Poly(False,
                  steps=[dict(chat=28, perc=7), dict(chat=32, perc=9, tom=9),
                         dict(chat=24, perc=11, tom=13, cymbal=5), dict(snare=32, tom=24)],
                  lengths=[dict(), dict(perc=8, tom=9),
                           dict(perc=11, tom=13, cymbal=10), dict()],
                  values=32),
    )


def factory_presets():
    four_on_the_floor = [1, 0, 0, 0] * 4
    return [
        one_scene_preset("a1b2c3d4", "Default", four_on_the_floor),
        one_scene_preset("e5f6a7b8", "Empty", [0] * 16),
        techno_1(), techno_2(), rock_1(), rock_2(), rock_3(), hip_hop_1(), hip_hop_2(),
        house_1(), house_2(), latin_1(), latin_2(), funk(), reggae(), jazz(),
        drum_and_bass(), afrobeat(), breakbeat(), disco(), trap(), lo_fi(), eighties(),
        synth_wave(), pop(), glitch(), electro(), breakcore(), industrial(), ebm(),
        polyrhythm_1(), polyrhythm_2(), polyrhythm_3(),
    ]


# ------------------------------------------------------------------ checking

REQUIRED_KEYS = ["id", "name", "description", "version", "params", "patterns",
                 "sampleIndices", "starModes", "polymeterOn", "chain"]
FURTHER_KEYS = {V: ["velocities"], S: ["sampleSettings"],
                P: ["laneStepsPerScene", "laneLengthsPerScene"]}
VOLUME_TOKEN = re.compile(r"^[01]\.\d{3}$")


def is_int(value):
    return isinstance(value, int) and not isinstance(value, bool)


def is_number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def on_grid(value, low, interval):
    steps = (value - low) / interval
    return abs(steps - round(steps)) < 1e-6


def check_param(pid, value, problem):
    if pid in UNSTORED_PARAMETERS or "audioout" in pid:
        problem("params: %s must not be stored in a preset" % pid)
        return
    if pid not in PARAMETERS:
        problem("params: %s is no parameter" % pid)
        return
    kind, low, high, interval = PARAMETERS[pid]
    if kind == "bool":
        if not isinstance(value, bool):
            problem("params: %s = %r is not a boolean" % (pid, value))
    elif kind in ("int", "choice"):
        if not is_int(value) or not low <= value <= high:
            problem("params: %s = %r is not an integer in %d..%d" % (pid, value, low, high))
    elif not is_number(value) or not low <= value <= high or not on_grid(value, low, interval):
        problem("params: %s = %r is not in %g..%g in steps of %g" % (pid, value, low, high, interval))


def check_grid(preset, key, problem):
    """laneStepsPerScene / laneLengthsPerScene: 16 scenes of 8 integers."""
    rows = preset.get(key)
    if not isinstance(rows, list) or len(rows) != 16 or not all(
            isinstance(row, list) and len(row) == 8 and all(is_int(v) for v in row) for row in rows):
        problem("%s is not 16 arrays of 8 integers" % key)
        return None
    return rows


def check_preset(index, preset, problem):
    (pid, name, string_sizes, rate, swing, arranger, poly, star, further) = FACTORY_TABLE[index]
    one_scene = index < 2

    if not isinstance(preset, dict):
        problem("is not an object")
        return
    if preset.get("id") != pid or preset.get("name") != name:
        problem("id and name %r %r, table says %r %r" % (preset.get("id"), preset.get("name"), pid, name))

    expected_keys = list(REQUIRED_KEYS)
    for group in further:
        expected_keys += FURTHER_KEYS[group]
    if poly is not None:
        expected_keys.append("polyPhaseSync")
    missing = [key for key in expected_keys if key not in preset]
    extra = [key for key in preset if key not in expected_keys]
    if missing or extra:
        problem("keys missing %s, keys not expected %s" % (missing, extra))
        return

    if preset["description"] != "" or preset["version"] != 1 or not is_int(preset["version"]):
        problem("description must be empty and version the integer 1")

    # Parameters.
    params = preset["params"]
    if not isinstance(params, dict):
        problem("params is not an object")
        return
    for param, value in params.items():
        check_param(param, value, problem)
    base = ["drumrate", "drumswing", "drummastervol", "drummastercomp", "drummastereqlow",
            "drummastereqmid", "drummastereqhigh"]
    base += ["drum" + lane + suffix for lane in LANES
             for suffix in ("vol", "pan", "mute", "solo", "eqlow", "eqmid", "eqhigh", "midich",
                            "midinote")]
    absent = [param for param in base if param not in params]
    if absent:
        problem("params lack %s" % absent)
    if len(base) != 79:
        problem("the mixer entries are %d, not 79" % len(base))
    if params.get("drumrate") != rate or params.get("drumswing") != swing:
        problem("rate %r and swing %r, table says %r and %r"
                % (params.get("drumrate"), params.get("drumswing"), rate, swing))
    if arranger and params.get("drumarrangeron") is not True:
        problem("drumarrangeron must be true")
    if not arranger and "drumarrangeron" in params:
        problem("drumarrangeron must be absent")

    # Flags and slots.
    if preset["polymeterOn"] is not (poly is not None):
        problem("polymeterOn must be %s" % (poly is not None))
    if poly is not None and preset["polyPhaseSync"] is not (poly == "sync"):
        problem("polyPhaseSync must be %s" % (poly == "sync"))
    star_modes = preset["starModes"]
    if star_modes != [lane in star for lane in LANES] or not all(isinstance(v, bool) for v in star_modes):
        problem("starModes %r do not match the per-step-sample lanes %s" % (star_modes, star))
    indices = preset["sampleIndices"]
    if not isinstance(indices, list) or len(indices) != 8 or not all(
            is_int(v) and 0 <= v <= 3 for v in indices):
        problem("sampleIndices are not 8 integers 0..3")

    # Lane geometry: step counts and loop lengths as the reader will take them.
    steps = lengths = None
    if poly is not None:
        steps = check_grid(preset, "laneStepsPerScene", problem)
        lengths = check_grid(preset, "laneLengthsPerScene", problem)
        if steps is None or lengths is None:
            return
        for scene in range(16):
            for lane in range(8):
                count, length = steps[scene][lane], lengths[scene][lane]
                if not 2 <= count <= 32 or not 3 <= length <= 16 or count > 2 * length:
                    problem("scene %d %s: %d steps over %d is outside what the reader keeps"
                            % (scene + 1, LANES[lane], count, length))
        for scene in range(4):
            if max(lengths[scene]) != 16:
                problem("scene %d: no lane spans the bar, so its chain entry is not one bar"
                        % (scene + 1))

    # Patterns and step volumes.
    scenes = preset["patterns"]
    scene_count = 1 if one_scene else 4
    if not isinstance(scenes, list) or len(scenes) != scene_count or not all(
            isinstance(scene, list) and len(scene) == 8 and all(isinstance(s, str) for s in scene)
            for scene in scenes):
        problem("patterns are not %d scenes of 8 strings" % scene_count)
        return
    volumes = preset.get("velocities")
    if volumes is not None and (not isinstance(volumes, list) or len(volumes) != scene_count or not all(
            isinstance(scene, list) and len(scene) == 8 and all(isinstance(s, str) for s in scene)
            for scene in volumes)):
        problem("velocities are not %d scenes of 8 strings" % scene_count)
        return

    for scene in range(scene_count):
        hits = 0
        for lane in range(8):
            where = "scene %d %s" % (scene + 1, LANES[lane])
            count = steps[scene][lane] if steps is not None else 16
            size = 32 if string_sizes == (32,) else (16 if count <= 16 else max(string_sizes))
            if count > max(string_sizes):
                problem("%s: %d steps, more than the table's %d" % (where, count, max(string_sizes)))
            tokens = scenes[scene][lane].split(",")
            if not all(re.fullmatch(r"\d", t) for t in tokens):
                problem("%s: cells %r are not single digits" % (where, scenes[scene][lane]))
                continue
            cells = [int(t) for t in tokens]
            if len(cells) != size:
                problem("%s: %d cells, %d expected" % (where, len(cells), size))
            top = 4 if LANES[lane] in star else 1
            if any(c > top for c in cells):
                problem("%s: cells above %d" % (where, top))
            if any(cells[count:]):
                problem("%s: hits beyond the lane's %d steps" % (where, count))
            hits += sum(1 for c in cells if c)
            if volumes is not None:
                marks = volumes[scene][lane].split(",")
                if len(marks) != len(cells):
                    problem("%s: %d step volumes for %d cells" % (where, len(marks), len(cells)))
                if not all(VOLUME_TOKEN.match(m) and float(m) <= 1.0 for m in marks):
                    problem("%s: step volumes %r are not 0.000..1.000" % (where, volumes[scene][lane]))
        if not one_scene and hits == 0:
            problem("scene %d is silent" % (scene + 1))
    if len(set(map(tuple, scenes))) != len(scenes):
        problem("two scenes are the same")

    # Slot settings.
    if "sampleSettings" in preset:
        table = preset["sampleSettings"]
        if not isinstance(table, list) or len(table) != 8 or not all(
                isinstance(row, list) and len(row) == 4 and all(isinstance(s, str) for s in row)
                for row in table):
            problem("sampleSettings are not 8 arrays of 4 strings")
        else:
            for lane, row in enumerate(table):
                for slot, text in enumerate(row):
                    tokens = text.split(",")
                    good = len(tokens) == len(SLOT_SETTINGS) and all(
                        re.fullmatch(r"-?\d+\.\d{%d}" % decimals, token)
                        and low <= float(token) <= high
                        for token, (_, decimals, low, high, _) in zip(tokens, SLOT_SETTINGS))
                    if not good:
                        problem("sampleSettings %s slot %d: %r" % (LANES[lane], slot + 1, text))

    # Arranger chain.
    chain = preset["chain"]
    if not isinstance(chain, list) or not 1 <= len(chain) <= 32 or not all(
            isinstance(entry, dict) and list(entry) == ["scene", "bars"]
            and is_int(entry["scene"]) and 0 <= entry["scene"] <= 15
            and is_int(entry["bars"]) and 1 <= entry["bars"] <= 8 for entry in chain):
        problem("chain entries are not {scene 0..15, bars 1..8}")
    else:
        bars = 2 if name == "Jazz" else 1
        expected = [{"scene": i, "bars": bars} for i in range(scene_count)]
        if chain != expected:
            problem("chain %r, expected %r" % (chain, expected))


def check_presets(presets):
    problems = []
    if len(presets) != len(FACTORY_TABLE):
        problems.append("%d presets, the table has %d" % (len(presets), len(FACTORY_TABLE)))
    for index, preset in enumerate(presets[:len(FACTORY_TABLE)]):
        label = "%d %s" % (index, FACTORY_TABLE[index][1])
        check_preset(index, preset, lambda text, label=label: problems.append(label + ": " + text))
    return problems


def main():
    root = Path(__file__).resolve().parent.parent
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else root / "resources" / "SystemPresets.json"
    presets = factory_presets()
    problems = check_presets(presets)
    if problems:
        sys.stderr.write("Factory presets not written:\n  " + "\n  ".join(problems) + "\n")
        sys.exit(1)
    text = json.dumps({"presets": presets}, indent=2, ensure_ascii=True)
    out.write_bytes((text.replace("\n", "\r\n") + "\r\n").encode("ascii"))


if __name__ == "__main__":
    main()
