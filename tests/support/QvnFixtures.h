#pragma once

#include <QByteArray>
#include <QList>

// Readable fixtures for the command-line tool's tests: small one-track MIDI
// files (events from MidiBytes) and tempo-map images spelled out field by
// field.
namespace QvnFixtures {

// A format-0 file with one track.
QByteArray midiFile(const QByteArray& track, int division = 480);

// The worked example: 8 bars at 120, then 8 bars at 100 beats per minute.
QByteArray twoRuns();
// 4 bars of 4/4 at 120.
QByteArray fourBars();
// `runs` one-bar runs with alternating tempi.
QByteArray oneBarRuns(int runs);

QByteArray le16(int value);
// A name cut or NUL-padded to 16 bytes.
QByteArray nameField(const QByteArray& name);
// Slot entries: version 2 (24 bytes) and version 1 (20 bytes).
QByteArray entry(int offset, int length, const QByteArray& name, int flags);
QByteArray legacyEntry(int offset, int length, const QByteArray& name);
// Images with the given first entries; the other slots are empty ("empty").
QByteArray imageV2(const QList<QByteArray>& entries, const QByteArray& data);
QByteArray imageV1(const QList<QByteArray>& entries, const QByteArray& data);

} // namespace QvnFixtures
