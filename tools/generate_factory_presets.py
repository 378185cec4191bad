#!/usr/bin/env python3
"""Writes resources/SystemPresets.json, the factory presets compiled into the
module. The build does not run this; run it by hand after changing a preset
and commit both.

Usage: python3 tools/generate_factory_presets.py [output file]
"""

import json
import sys
from pathlib import Path

LANES = ["kick", "snare", "clap", "chat", "ohat", "tom", "perc", "cymbal"]
DEFAULT_NOTES = [36, 38, 39, 42, 46, 45, 37, 49]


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


def factory_presets():
    four_on_the_floor = [1, 0, 0, 0] * 4
    return [
        one_scene_preset("a1b2c3d4", "Default", four_on_the_floor),
        one_scene_preset("e5f6a7b8", "Empty", [0] * 16),
    ]


def main():
    root = Path(__file__).resolve().parent.parent
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else root / "resources" / "SystemPresets.json"
    text = json.dumps({"presets": factory_presets()}, indent=2, ensure_ascii=True)
    out.write_bytes((text.replace("\n", "\r\n") + "\r\n").encode("ascii"))


if __name__ == "__main__":
    main()
