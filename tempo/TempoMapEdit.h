#pragma once

#include "common/TempoMapItem.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>

// Editing a slot's tempo map by hand: what a run may hold as the device
// stores it, the operations on a map's runs, and a map made from a line
// such as "32 bars 4/4 at 120, then 16 bars 7/8 at 132". Each operation
// changes the map only when it succeeds, and otherwise says why.
class TempoMapEdit
{
    Q_DECLARE_TR_FUNCTIONS(TempoMapEdit)

public:
    // One stored item: 1 to 255 bars (a longer run takes several items),
    // a numerator of 1 to 15 and a denominator of 1 to 32768 (their four
    // bits each), a tempo of 0.01 to 655.35 beats per minute (its 16 bits,
    // in hundredths).
    static constexpr int kMinBars = 1;
    static constexpr int kMaxBars = TempoMapItems::kMaxRepeats;
    static constexpr int kMinNumerator = 1;
    static constexpr int kMaxNumerator = 15;
    static constexpr int kMaxExponent = 15;
    static constexpr int kMinTempo = 1;
    static constexpr int kMaxTempo = 65535;
    // A map made from nothing starts where a MIDI file does: 4/4 at 120.
    static constexpr int kDefaultNumerator = 4;
    static constexpr int kDefaultExponent = 2;
    static constexpr int kDefaultTempo = 12000;

    enum class Validity { Invalid, Partial, Valid };

    // "7/8": a numerator and a power-of-two denominator the device can
    // store. Partial for a beginning that typing can still make valid.
    static Validity checkTimeSignature(const QString& text, int* numerator = nullptr, int* exponent = nullptr);
    // "132", "92.5", "131.25": hundredths of a beat per minute, at most two
    // decimals; 0 when the text is no tempo the device can store.
    static int tempoOf(const QString& text);

    // The run's bars, time signature or tempo; a run is one stored item.
    static bool setBars(TempoMap& map, int run, int bars, QString* reason = nullptr);
    static bool setTimeSignature(TempoMap& map, int run, int numerator, int exponent, QString* reason = nullptr);
    static bool setTempo(TempoMap& map, int run, int tempo, QString* reason = nullptr);
    // A run of one bar in the time signature and tempo of `run`, after it;
    // into an empty map a bar of 4/4 at 120.
    static bool insertRun(TempoMap& map, int run, QString* reason = nullptr);
    // The run's bars in two runs, the first taking the larger half.
    static bool splitRun(TempoMap& map, int run, QString* reason = nullptr);
    // A map keeps at least one run: emptying a slot is the row's Delete.
    static bool deleteRun(TempoMap& map, int run, QString* reason = nullptr);

    // A map from a line of parts "BARS bars [N/D] [at TEMPO [bpm]]",
    // separated by commas, semicolons or "then" (the words in English or in
    // the user's language); a part without a time
    // signature or tempo keeps the one before (the first 4/4 at 120).
    // Parts of more than 255 bars take several items.
    static bool parse(const QString& line, TempoMap& map, QString* reason = nullptr);

    // Whether a slot whose map goes from `before` to `after` still lets the
    // set fit the device's `capacity` bytes, the set taking `setBytes` now.
    // An edit that adds no item always fits, so that a set above the
    // capacity can be mended run by run.
    static bool fitsCapacity(qint64 setBytes, const TempoMap& before, const TempoMap& after, int capacity,
                             QString* reason = nullptr);

    // The line a map is made from, as an example for the user.
    static QString example();
    // What a run may hold, for refusals and the editors' tool tips.
    static QString barsRange();
    static QString timeSignatureRange();
    static QString tempoRange();

private:
    // Alternatives of a regular expression: the English words and those of
    // the user's language, "|" between them.
    static QString words(const QString& english, const QString& translated);
};
