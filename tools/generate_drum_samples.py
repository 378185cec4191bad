#!/usr/bin/env python3
"""Synthesises Brindle's 32 built-in drum samples as WAV files.

Usage: python3 tools/generate_drum_samples.py [output folder]
(default: the repository's resources/ folder).

The build does not run this; the generated files are committed and embedded.
Output is byte-identical on every run: standard library only, every random
source is seeded, nothing depends on time or locale.
"""

import math
import os
import random
import struct
import sys

SR = 44100
PEAK = 10.0 ** (-1.0 / 20.0)  # -1 dBFS
FADE_OUT = int(0.005 * SR)
FADE_IN = 4  # guarantees the first sample is exactly zero without dulling the attack

# Classic analogue metal: six square oscillators at inharmonic frequencies.
METAL_FREQS = (205.3, 304.4, 369.6, 522.7, 540.0, 800.0)


# ---------------------------------------------------------------- DSP helpers

def biquad(x, kind, f0, q):
    """RBJ cookbook biquad; 'bp' is the constant 0 dB peak gain band-pass."""
    w0 = 2.0 * math.pi * f0 / SR
    cw, alpha = math.cos(w0), math.sin(w0) / (2.0 * q)
    if kind == "lp":
        b0, b1, b2 = (1.0 - cw) / 2.0, 1.0 - cw, (1.0 - cw) / 2.0
    elif kind == "hp":
        b0, b1, b2 = (1.0 + cw) / 2.0, -(1.0 + cw), (1.0 + cw) / 2.0
    elif kind == "bp":
        b0, b1, b2 = alpha, 0.0, -alpha
    else:
        raise ValueError(kind)
    a0 = 1.0 + alpha
    b0, b1, b2 = b0 / a0, b1 / a0, b2 / a0
    a1, a2 = -2.0 * cw / a0, (1.0 - alpha) / a0
    out = []
    append = out.append
    x1 = x2 = y1 = y2 = 0.0
    for s in x:
        y = b0 * s + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, s, y1, y
        append(y)
    return out


def onepole_lp(x, fc):
    a = math.exp(-2.0 * math.pi * fc / SR)
    out, y = [], 0.0
    for s in x:
        y = (1.0 - a) * s + a * y
        out.append(y)
    return out


def env(n, tau, attack=0.0, delay=0.0):
    """Linear attack then exponential decay (time constant tau, seconds)."""
    out = [0.0] * n
    start = int(delay * SR)
    att = max(1, int(attack * SR))
    k = math.exp(-1.0 / (tau * SR))
    g = 1.0
    for i in range(start, n):
        j = i - start
        if j < att:
            out[i] = (j + 1) / att
        else:
            out[i] = g
            g *= k
    return out


def sweep(n, f_start, f_end, pitch_tau, phase=0.0):
    """Sine whose pitch glides exponentially from f_start towards f_end."""
    out = []
    k = math.exp(-1.0 / (pitch_tau * SR))
    df = f_start - f_end
    ph = phase
    two_pi_over_sr = 2.0 * math.pi / SR
    for _ in range(n):
        out.append(math.sin(ph))
        ph += two_pi_over_sr * (f_end + df)
        df *= k
    return out


def square(n, freq, phase=0.0, duty=0.5):
    inc = freq / SR
    return [1.0 if (i * inc + phase) % 1.0 < duty else -1.0 for i in range(n)]


def metal(n, rng, scale=1.0, freqs=METAL_FREQS):
    """Sum of inharmonic squares with random start phases."""
    out = [0.0] * n
    for f in freqs:
        sq = square(n, f * scale, rng.random())
        out = [a + b for a, b in zip(out, sq)]
    return out


def white(rng, n):
    r = rng.random
    return [r() * 2.0 - 1.0 for _ in range(n)]


def noises(rng, n, chans, width):
    """One noise per channel; width 0 is mono, 1 is fully decorrelated.
    The shared part keeps the centre image solid."""
    c = white(rng, n)
    if chans == 1:
        return [c]
    a, b = math.sqrt(1.0 - width), math.sqrt(width)
    return [[a * s + b * u for s, u in zip(c, white(rng, n))] for _ in range(chans)]


def mul(x, y):
    return [a * b for a, b in zip(x, y)]


def mix(*pairs):
    """mix((gain, signal), ...)"""
    n = len(pairs[0][1])
    out = [0.0] * n
    for g, sig in pairs:
        out = [o + g * s for o, s in zip(out, sig)]
    return out


def saturate(x, drive):
    norm = math.tanh(drive)
    return [math.tanh(drive * s) / norm for s in x]


def delayed(x, samples):
    return [0.0] * samples + x[:len(x) - samples]


# ---------------------------------------------------------------- instruments

def kick(n, chans, rng, f_start, f_end, pitch_tau, amp_tau, click, drive, sub=0.0):
    body = mul(sweep(n, f_start, f_end, pitch_tau), env(n, amp_tau, attack=0.0005))
    if sub:
        # A quieter octave-down partial makes the long kick bloom.
        body = mix((1.0, body), (sub, mul(sweep(n, f_start / 2, f_end / 2, pitch_tau * 1.5),
                                           env(n, amp_tau * 1.3, attack=0.003))))
    if drive:
        body = saturate(body, drive)
    click_env = env(n, 0.002, attack=0.0002)
    out = []
    for nz in noises(rng, n, chans, 0.15):
        c = mul(biquad(biquad(nz, "hp", 1500.0, 0.7), "lp", 6000.0, 0.7), click_env)
        out.append(mix((1.0, body), (click, c)))
    return out


def snare(n, chans, rng, f1, ratio, body_tau, noise_tau, tone, wires, bp, width=0.3):
    t1 = mul(sweep(n, f1 * 1.25, f1, 0.01), env(n, body_tau, attack=0.0005))
    t2 = mul(sweep(n, f1 * ratio * 1.2, f1 * ratio, 0.008), env(n, body_tau * 0.55, attack=0.0005))
    body = mix((1.0, t1), (0.5, t2))
    nenv = env(n, noise_tau, attack=0.001)
    out = []
    for nz in noises(rng, n, chans, width):
        w = biquad(biquad(nz, "bp", bp, 0.6), "hp", 1800.0, 0.7)
        out.append(mix((tone, body), (wires, mul(w, nenv))))
    return out


def hat(n, chans, rng, tau, metal_amt, noise_amt, hp=7000.0, scale=1.0, attack=0.0005, width=0.35):
    m = metal(n, rng, scale)
    m = biquad(biquad(m, "bp", 9500.0, 0.9), "hp", hp, 0.7)
    e = env(n, tau, attack=attack)
    out = []
    for nz in noises(rng, n, chans, width):
        nz = biquad(nz, "hp", hp, 0.7)
        sig = mix((metal_amt / 6.0, m), (noise_amt, nz))
        out.append(mul(biquad(sig, "hp", hp, 0.7), e))
    return out


def clap(n, chans, rng, centre, q, bursts, spacing, burst_tau, tail_tau, room=0.0, room_tau=0.0):
    burst_env = [0.0] * n
    for k in range(bursts):
        # Bursts land slightly irregularly like several hands.
        jitter = rng.uniform(-0.0015, 0.0015) if k else 0.0
        start = int((k * spacing + jitter) * SR)
        g = 1.0 - 0.12 * k
        e = env(n, burst_tau, attack=0.0003, delay=start / SR)
        burst_env = [a + g * b for a, b in zip(burst_env, e)]
    tail_env = env(n, tail_tau, attack=0.001, delay=(bursts - 1) * spacing)
    room_env = env(n, room_tau, attack=0.015, delay=(bursts - 1) * spacing + 0.008) if room else None
    out = []
    for nz in noises(rng, n, chans, 0.25):
        dry = mix((1.0, mul(nz, burst_env)), (0.8, mul(nz, tail_env)))
        dry = biquad(biquad(dry, "bp", centre, q), "hp", 600.0, 0.7)
        if room:
            # Diffuse late field: independent noise per side, darker than the hands.
            r = white(rng, n)
            r = onepole_lp(biquad(r, "bp", centre * 0.9, 0.5), 5000.0)
            dry = mix((1.0, dry), (room, mul(r, room_env)))
        out.append(dry)
    return out


def tom(n, chans, rng, f0, amp_tau, drop=0.85):
    t1 = mul(sweep(n, f0, f0 * drop, 0.08), env(n, amp_tau, attack=0.001))
    t2 = mul(sweep(n, f0 * 1.59, f0 * 1.59 * drop, 0.06), env(n, amp_tau * 0.3, attack=0.001))
    body = saturate(mix((1.0, t1), (0.35, t2)), 1.2)
    ne = env(n, 0.006, attack=0.0003)
    out = []
    for nz in noises(rng, n, chans, 0.6):
        stick = mul(biquad(nz, "bp", 2500.0, 0.8), ne)
        out.append(mix((1.0, body), (0.35, stick)))
    return out


def cowbell(n, chans, rng):
    tone = mix((1.0, square(n, 540.0, 0.0)), (1.0, square(n, 800.0, 0.25)))
    tone = biquad(biquad(tone, "bp", 850.0, 1.6), "lp", 4000.0, 0.7)
    e = mix((0.65, env(n, 0.012, attack=0.0004)), (0.35, env(n, 0.065, attack=0.0004)))
    sig = mul(tone, e)
    # A few samples of inter-channel delay widen it without blurring the hit.
    return [sig] if chans == 1 else [sig, delayed(sig, 5)]


def conga(n, chans, rng):
    t1 = mul(sweep(n, 340.0, 300.0, 0.03), env(n, 0.055, attack=0.0006))
    t2 = mul(sweep(n, 340.0 * 1.5, 300.0 * 1.5, 0.02), env(n, 0.018, attack=0.0006))
    body = mix((1.0, t1), (0.3, t2))
    ne = env(n, 0.004, attack=0.0003)
    out = []
    for nz in noises(rng, n, chans, 0.4):
        slap = mul(biquad(nz, "bp", 1800.0, 1.2), ne)
        out.append(mix((1.0, body), (0.5, slap)))
    return out


def rimshot(n, chans, rng):
    a = mul(sweep(n, 480.0, 455.0, 0.005), env(n, 0.009, attack=0.0002))
    b = mul(sweep(n, 1700.0, 1667.0, 0.005), env(n, 0.006, attack=0.0002))
    tone = saturate(mix((1.0, a), (0.8, b)), 2.5)
    tone = biquad(tone, "hp", 350.0, 0.7)
    ne = env(n, 0.003, attack=0.0001)
    out = []
    for nz in noises(rng, n, chans, 0.3):
        crack = mul(biquad(nz, "bp", 3500.0, 0.9), ne)
        out.append(mix((1.0, tone), (0.6, crack)))
    return out


def woodblock(n, chans, rng):
    a = mul(sweep(n, 1150.0, 1100.0, 0.004), env(n, 0.03, attack=0.0003))
    b = mul(sweep(n, 1100.0 * 2.7, 1100.0 * 2.7, 0.004), env(n, 0.008, attack=0.0003))
    body = mix((1.0, a), (0.35, b))
    ne = env(n, 0.0015, attack=0.0001)
    out = []
    for nz in noises(rng, n, chans, 0.3):
        knock = mul(biquad(nz, "bp", 2200.0, 1.5), ne)
        out.append(mix((1.0, body), (0.4, knock)))
    return out


def cymbal(n, chans, rng, tau, scale, metal_amt, noise_amt, low_bp, ping=None, attack=0.002,
           ring=False, width=0.5):
    m = metal(n, rng, scale)
    if ring:
        # Ring-modulating two metal banks gives a trashier, china-like spread.
        m = [a * b / 6.0 for a, b in zip(m, metal(n, rng, scale * 1.37))]
    low = biquad(biquad(m, "bp", low_bp, 1.2), "hp", 2500.0, 0.7)
    high = biquad(biquad(m, "hp", 7000.0, 0.7), "hp", 7000.0, 0.7)
    # The low band dies sooner than the shimmer, as on a real crash.
    e_low = env(n, tau * 0.45, attack=attack)
    e_high = env(n, tau, attack=attack * 2)
    metal_sig = mix((0.6 * metal_amt / 6.0, mul(low, e_low)), (metal_amt / 6.0, mul(high, e_high)))
    if ping:
        f, amt, ptau = ping
        bell = mix((1.0, sweep(n, f, f, 1.0)), (0.6, sweep(n, f * 1.48, f * 1.48, 1.0)),
                   (0.4, sweep(n, f * 2.13, f * 2.13, 1.0)))
        metal_sig = mix((1.0, metal_sig), (amt, mul(bell, env(n, ptau, attack=0.0005))))
    out = []
    for nz in noises(rng, n, chans, width):
        nz = biquad(biquad(nz, "hp", 4000.0, 0.7), "lp", 14000.0, 0.7)
        out.append(mix((1.0, metal_sig), (noise_amt, mul(nz, e_high))))
    return out


# Name, channels, bits, frames, seed, renderer.
SAMPLES = [
    ("Kick_1", 2, 16, 12348, 101, lambda n, c, r: kick(n, c, r, 180.0, 50.0, 0.028, 0.045, 0.5, 1.5)),
    ("Kick_2", 2, 16, 20890, 102, lambda n, c, r: kick(n, c, r, 130.0, 45.0, 0.05, 0.085, 0.25, 1.2, sub=0.3)),
    ("Kick_3", 1, 16, 13672, 103, lambda n, c, r: kick(n, c, r, 250.0, 55.0, 0.014, 0.042, 0.7, 3.5)),
    ("Kick_4", 2, 16, 15886, 104, lambda n, c, r: kick(n, c, r, 150.0, 60.0, 0.04, 0.06, 0.9, 0.0)),

    ("Snare_1", 2, 24, 16005, 201, lambda n, c, r: snare(n, c, r, 200.0, 1.65, 0.06, 0.055, 0.9, 0.8, 5000.0)),
    ("Snare_2", 1, 16, 6963, 202, lambda n, c, r: snare(n, c, r, 250.0, 1.55, 0.025, 0.025, 0.6, 1.0, 6500.0)),
    ("Snare_3", 2, 16, 16048, 203, lambda n, c, r: snare(n, c, r, 180.0, 1.7, 0.075, 0.05, 1.0, 0.45, 4000.0)),
    ("Snare_4", 1, 16, 15502, 204, lambda n, c, r: snare(n, c, r, 230.0, 1.6, 0.04, 0.07, 0.45, 1.0, 7000.0)),

    ("Hat_Closed_1", 1, 16, 2307, 301, lambda n, c, r: hat(n, c, r, 0.007, 1.0, 0.3)),
    ("Hat_Closed_2", 2, 24, 8958, 302, lambda n, c, r: hat(n, c, r, 0.022, 1.0, 0.4, scale=1.08)),
    ("Hat_Closed_3", 2, 24, 17706, 303, lambda n, c, r: hat(n, c, r, 0.035, 0.7, 0.8, hp=6500.0, scale=0.93)),
    ("Hat_Closed_4", 2, 16, 22051, 304, lambda n, c, r: hat(n, c, r, 0.03, 1.0, 0.25, hp=7500.0, scale=1.2, attack=0.003)),

    ("Hat_Open_1", 2, 16, 22126, 401, lambda n, c, r: hat(n, c, r, 0.085, 1.0, 0.35)),
    ("Hat_Open_2", 2, 16, 28399, 402, lambda n, c, r: hat(n, c, r, 0.11, 0.8, 0.6, hp=6500.0, scale=0.95)),
    ("Hat_Open_3", 1, 16, 14234, 403, lambda n, c, r: hat(n, c, r, 0.055, 1.0, 0.3, hp=7500.0, scale=1.1)),
    ("Hat_Open_4", 2, 16, 21293, 404, lambda n, c, r: hat(n, c, r, 0.08, 1.0, 0.5, scale=1.15, attack=0.002)),

    ("Clap_1", 2, 16, 7395, 501, lambda n, c, r: clap(n, c, r, 1400.0, 1.4, 3, 0.009, 0.004, 0.022)),
    ("Clap_2", 2, 16, 11313, 502, lambda n, c, r: clap(n, c, r, 1200.0, 1.2, 4, 0.011, 0.005, 0.035)),
    ("Clap_3", 2, 16, 30940, 503, lambda n, c, r: clap(n, c, r, 1500.0, 1.0, 4, 0.012, 0.005, 0.045, room=0.55, room_tau=0.11)),
    ("Clap_4", 2, 16, 17623, 504, lambda n, c, r: clap(n, c, r, 950.0, 1.3, 3, 0.014, 0.006, 0.05)),

    ("Perc_1", 2, 16, 14832, 601, cowbell),
    ("Perc_2", 2, 16, 13230, 602, conga),
    ("Perc_3", 2, 16, 5369, 603, rimshot),
    ("Perc_4", 2, 16, 17714, 604, woodblock),

    ("Cymbal_1", 2, 16, 66048, 701, lambda n, c, r: cymbal(n, c, r, 0.24, 1.0, 1.0, 0.6, 3400.0)),
    ("Cymbal_2", 2, 16, 127180, 702, lambda n, c, r: cymbal(n, c, r, 0.45, 0.92, 1.0, 0.7, 3000.0, attack=0.004)),
    ("Cymbal_3", 1, 16, 54512, 703, lambda n, c, r: cymbal(n, c, r, 0.2, 1.12, 0.8, 0.25, 4200.0, ping=(2480.0, 0.2, 0.2))),
    ("Cymbal_4", 1, 16, 38160, 704, lambda n, c, r: cymbal(n, c, r, 0.12, 1.3, 1.0, 0.5, 5000.0, ring=True)),

    ("Tom_1", 2, 16, 33007, 801, lambda n, c, r: tom(n, c, r, 95.0, 0.13)),
    ("Tom_2", 2, 16, 33087, 802, lambda n, c, r: tom(n, c, r, 125.0, 0.12)),
    ("Tom_3", 2, 16, 34977, 803, lambda n, c, r: tom(n, c, r, 165.0, 0.11)),
    ("Tom_4", 2, 16, 16926, 804, lambda n, c, r: tom(n, c, r, 220.0, 0.06)),
]

# Files that carry an INFO list, so loaders are exercised on chunks they must skip.
TAGGED = {"Kick_1", "Snare_1"}


# ---------------------------------------------------------------- finishing

def finish(chans):
    n = len(chans[0])
    for ch in chans:
        for i in range(FADE_IN):
            ch[i] *= i / FADE_IN
        for i in range(FADE_OUT):
            # Raised-cosine to exactly zero on the last frame.
            ch[n - FADE_OUT + i] *= 0.5 * (1.0 + math.cos(math.pi * (i + 1) / FADE_OUT))
    peak = max(abs(s) for ch in chans for s in ch)
    g = PEAK / peak
    return [[s * g for s in ch] for ch in chans]


def quantise(chans, bits):
    full = (1 << (bits - 1)) - 1
    lo = -full - 1
    frames = zip(*chans)
    return [max(lo, min(full, int(math.floor(s * full + 0.5)))) for f in frames for s in f]


# ---------------------------------------------------------------- WAV writing

KSDATAFORMAT_SUBTYPE_PCM = bytes.fromhex("0100000000001000800000aa00389b71")


def chunk(tag, payload):
    pad = b"\0" if len(payload) % 2 else b""
    return tag + struct.pack("<I", len(payload)) + payload + pad


def wav_bytes(ints, chans, bits, info=None):
    block = chans * bits // 8
    if bits == 16:
        fmt = struct.pack("<HHIIHH", 1, chans, SR, SR * block, block, 16)
        data = struct.pack("<%dh" % len(ints), *ints)
    else:
        mask = 3 if chans == 2 else 4
        fmt = struct.pack("<HHIIHHHHI", 0xFFFE, chans, SR, SR * block, block, bits, 22, bits, mask)
        fmt += KSDATAFORMAT_SUBTYPE_PCM
        data = b"".join(struct.pack("<i", v)[:3] for v in ints)
    body = b"WAVE" + chunk(b"fmt ", fmt)
    if info:
        body += chunk(b"LIST", b"INFO" + chunk(b"ISFT", info.encode("ascii") + b"\0"))
    body += chunk(b"data", data)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources")
    os.makedirs(out_dir, exist_ok=True)
    for name, chans, bits, frames, seed, render in SAMPLES:
        rng = random.Random(seed)
        sig = finish([ch[:frames] for ch in render(frames, chans, rng)])
        assert len(sig) == chans and all(len(ch) == frames for ch in sig), name
        info = "Brindle sample generator" if name in TAGGED else None
        blob = wav_bytes(quantise(sig, bits), chans, bits, info)
        with open(os.path.join(out_dir, name + ".wav"), "wb") as f:
            f.write(blob)
        print("%-14s %d ch %d-bit %6d frames" % (name, chans, bits, frames))


if __name__ == "__main__":
    main()
