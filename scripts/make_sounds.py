#!/usr/bin/env python3
"""Makes the demo game's sounds: the title music (an Ogg Vorbis loop), the button sound (a WAV
effect) and a voice line (spoken by espeak-ng). Writes them into games/demo/.

    scripts/make_sounds.py [DEMO_DIR]

Needs libsndfile (Ogg output) and espeak-ng; the files are committed, so only an author who changes
them runs this."""
import ctypes
import ctypes.util
import math
import os
import subprocess
import sys
import tempfile

SF_FORMAT_WAV, SF_FORMAT_OGG = 0x010000, 0x200000
SF_FORMAT_PCM_16, SF_FORMAT_VORBIS = 0x0002, 0x0060
SFM_WRITE = 0x20
RATE = 44100


class SfInfo(ctypes.Structure):
    _fields_ = [("frames", ctypes.c_int64), ("samplerate", ctypes.c_int), ("channels", ctypes.c_int),
                ("format", ctypes.c_int), ("sections", ctypes.c_int), ("seekable", ctypes.c_int)]


def write(path, fmt, channels, samples):
    sf = ctypes.CDLL(ctypes.util.find_library("sndfile"))
    sf.sf_open.restype = ctypes.c_void_p
    sf.sf_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(SfInfo)]
    sf.sf_writef_float.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_float), ctypes.c_int64]
    sf.sf_close.argtypes = [ctypes.c_void_p]
    info = SfInfo(0, RATE, channels, fmt, 0, 0)
    f = sf.sf_open(path.encode(), SFM_WRITE, ctypes.byref(info))
    if not f:
        sys.exit(f"cannot write {path}")
    buf = (ctypes.c_float * len(samples))(*samples)
    sf.sf_writef_float(f, buf, len(samples) // channels)
    sf.sf_close(f)


def note(freq, t, length):
    """A soft plucked tone: a few harmonics under an exponential decay."""
    if t < 0 or t >= length:
        return 0.0
    env = math.exp(-3.0 * t / length) * min(1.0, t * 200)
    return env * sum(a * math.sin(2 * math.pi * freq * k * t) for k, a in ((1, 0.6), (2, 0.25), (3, 0.1)))


def title_music():
    """Eight bars in C major at 90 beats a minute, arpeggiated, that loop seamlessly."""
    beat = 60 / 90
    chords = [(261.6, 329.6, 392.0), (220.0, 261.6, 329.6), (174.6, 220.0, 261.6), (196.0, 246.9, 293.7)] * 2
    total = int(len(chords) * 4 * beat * RATE)
    out = [0.0] * (2 * total)
    for bar, chord in enumerate(chords):
        for step in range(8):
            start = (bar * 4 + step / 2) * beat
            freq = chord[step % 3] * (2 if step in (3, 7) else 1)
            pan = 0.3 + 0.4 * (step % 2)
            s0, s1 = int(start * RATE), min(total, int((start + 1.5) * RATE))
            for i in range(s0, s1):
                v = 0.22 * note(freq, (i - s0) / RATE, 1.5)
                j = i % total
                out[2 * j] += v * (1 - pan)
                out[2 * j + 1] += v * pan
        bass0 = int(bar * 4 * beat * RATE)
        for i in range(bass0, min(total, bass0 + int(4 * beat * RATE))):
            v = 0.18 * note(chord[0] / 2, (i - bass0) / RATE, 4 * beat)
            out[2 * i] += v
            out[2 * i + 1] += v
    return out


def button_sound():
    """A short rising chirp."""
    n = int(0.12 * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        f = 900 + 2500 * t
        v = 0.4 * math.sin(2 * math.pi * f * t) * math.exp(-25 * t)
        out += [v, v]
    return out


def main():
    demo = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "games", "demo")
    write(os.path.join(demo, "title.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, title_music())
    write(os.path.join(demo, "click.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, button_sound())
    os.makedirs(os.path.join(demo, "voice"), exist_ok=True)
    subprocess.run(["espeak-ng", "-v", "ja", "-s", "140", "-w", os.path.join(demo, "voice", "welcome.wav"),
                    "ようこそ、ヴェルモーラへ。"], check=True)


if __name__ == "__main__":
    main()
