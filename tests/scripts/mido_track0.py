#!/usr/bin/python3
"""Prints, as JSON, the tempo and time-signature events that mido finds in
track 0 of each MIDI file named on the command line, with absolute ticks:
{"file": [[tick, "tempo", microseconds], [tick, "timesig", n, d, clocks, 32nds]]}"""
import json
import sys

import mido

result = {}
for path in sys.argv[1:]:
    events = []
    tick = 0
    for message in mido.MidiFile(path).tracks[0]:
        tick += message.time
        if message.type == "set_tempo":
            events.append([tick, "tempo", message.tempo])
        elif message.type == "time_signature":
            events.append([tick, "timesig", message.numerator, message.denominator,
                           message.clocks_per_click, message.notated_32nd_notes_per_beat])
    result[path] = events
json.dump(result, sys.stdout)
