#include "tempo/TempoMapEdit.h"

#include "device/DeviceFacts.h"
#include "tempo/TempoConversion.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

bool refuse(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
    return false;
}

bool isRun(const TempoMap& map, int run, QString* reason)
{
    if (run >= 0 && run < map.size())
        return true;
    return refuse(reason, TempoMapEdit::tr("There is no run %1").arg(run + 1));
}

// The exponent of a denominator the device can store; -1 for any other.
int exponentOf(qint64 denominator)
{
    for (int exponent = 0; exponent <= TempoMapEdit::kMaxExponent; ++exponent)
        if (denominator == (qint64(1) << exponent))
            return exponent;
    return -1;
}

// Whether digits typed after `digits` can still make a storable denominator.
bool beginsDenominator(const QString& digits)
{
    for (int exponent = 0; exponent <= TempoMapEdit::kMaxExponent; ++exponent)
        if (QString::number(qint64(1) << exponent).startsWith(digits))
            return true;
    return false;
}

QString tempoText(int hundredths)
{
    return QString::asprintf("%d.%02d", hundredths / 100, hundredths % 100);
}

// A part longer than the device could hold in all its items is no map for it.
constexpr qint64 kMaxPartBars =
    qint64(TempoMapEdit::kMaxBars) * DeviceFacts::kTempoMapCapacity / TempoMapItems::kItemBytes;

} // namespace

TempoMapEdit::Validity TempoMapEdit::checkTimeSignature(const QString& text, int* numerator, int* exponent)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d*)\\s*(/\\s*(\\d*))?\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return Validity::Invalid;
    const QString top = match.captured(1);
    const QString bottom = match.captured(3);
    const bool slash = match.capturedLength(2) > 0;
    if (top.size() > 2 || (!top.isEmpty() && (top.toInt() < kMinNumerator || top.toInt() > kMaxNumerator)))
        return Validity::Invalid;
    if (!bottom.isEmpty() && !beginsDenominator(bottom))
        return Validity::Invalid;
    if (top.isEmpty() || !slash || bottom.isEmpty())
        return Validity::Partial;
    // What begins a denominator has no leading zero and at most five digits.
    const int found = exponentOf(bottom.toLongLong());
    if (found < 0)
        return Validity::Partial;
    if (numerator)
        *numerator = top.toInt();
    if (exponent)
        *exponent = found;
    return Validity::Valid;
}

int TempoMapEdit::tempoOf(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,3})(?:\\.(\\d{1,2}))?\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return 0;
    const int hundredths = match.captured(1).toInt() * 100 + match.captured(2).leftJustified(2, QLatin1Char('0')).toInt();
    return hundredths >= kMinTempo && hundredths <= kMaxTempo ? hundredths : 0;
}

bool TempoMapEdit::setBars(TempoMap& map, int run, int bars, QString* reason)
{
    if (!isRun(map, run, reason))
        return false;
    if (bars < kMinBars || bars > kMaxBars)
        return refuse(reason, barsRange());
    const TempoMapItem item = map[run];
    map[run] = TempoMapItems::pack(TempoMapItems::timeSignature(item), std::uint8_t(bars), TempoMapItems::tempo(item));
    return true;
}

bool TempoMapEdit::setTimeSignature(TempoMap& map, int run, int numerator, int exponent, QString* reason)
{
    if (!isRun(map, run, reason))
        return false;
    if (numerator < kMinNumerator || numerator > kMaxNumerator || exponent < 0 || exponent > kMaxExponent)
        return refuse(reason, timeSignatureRange());
    const TempoMapItem item = map[run];
    map[run] = TempoMapItems::pack(TempoMapItems::timeSignatureByte(std::uint8_t(numerator), std::uint8_t(exponent)),
                                   TempoMapItems::repeats(item), TempoMapItems::tempo(item));
    return true;
}

bool TempoMapEdit::setTempo(TempoMap& map, int run, int tempo, QString* reason)
{
    if (!isRun(map, run, reason))
        return false;
    if (tempo < kMinTempo || tempo > kMaxTempo)
        return refuse(reason, tempoRange());
    const TempoMapItem item = map[run];
    map[run] = TempoMapItems::pack(TempoMapItems::timeSignature(item), TempoMapItems::repeats(item), std::uint16_t(tempo));
    return true;
}

bool TempoMapEdit::insertRun(TempoMap& map, int run, QString* reason)
{
    if (map.isEmpty()) {
        map.append(TempoMapItems::pack(TempoMapItems::timeSignatureByte(kDefaultNumerator, kDefaultExponent), 1,
                                       kDefaultTempo));
        return true;
    }
    if (!isRun(map, run, reason))
        return false;
    const TempoMapItem item = map[run];
    map.insert(run + 1, TempoMapItems::pack(TempoMapItems::timeSignature(item), 1, TempoMapItems::tempo(item)));
    return true;
}

bool TempoMapEdit::splitRun(TempoMap& map, int run, QString* reason)
{
    if (!isRun(map, run, reason))
        return false;
    const TempoMapItem item = map[run];
    const int bars = TempoMapItems::repeats(item);
    if (bars < 2)
        return refuse(reason, tr("A run of less than two bars cannot be split"));
    const auto part = [item](int repeats) {
        return TempoMapItems::pack(TempoMapItems::timeSignature(item), std::uint8_t(repeats), TempoMapItems::tempo(item));
    };
    map[run] = part((bars + 1) / 2);
    map.insert(run + 1, part(bars / 2));
    return true;
}

bool TempoMapEdit::deleteRun(TempoMap& map, int run, QString* reason)
{
    if (!isRun(map, run, reason))
        return false;
    if (map.size() == 1)
        return refuse(reason, tr("A map keeps at least one run: Delete on the row empties the slot"));
    map.remove(run);
    return true;
}

bool TempoMapEdit::parse(const QString& line, TempoMap& map, QString* reason)
{
    // The words of the line in English and in the user's language.
    const QString bar = words(QStringLiteral("bars|bar"), tr("bars|bar", "words for bars in a line that makes a map"));
    const QString at = words(QStringLiteral("at"), tr("at", "the word before a tempo in a line that makes a map"));
    const QString then = words(QStringLiteral("then"), tr("then", "the word between parts of a line that makes a map"));
    const QRegularExpression separator(QStringLiteral("[,;]|\\b(?:%1)\\b").arg(then),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression form(QStringLiteral("^(\\d+)\\s*(?:(?:%1)\\b)?\\s*(?:(\\d+)\\s*/\\s*(\\d+))?\\s*"
                                                 "(?:(?:%2|@)\\s*([\\d.]+)\\s*(?:bpm)?|([\\d.]+)\\s*bpm)?$")
                                      .arg(bar, at),
                                  QRegularExpression::CaseInsensitiveOption);
    // A comma between two digits is a decimal comma ("92,5"), as many
    // languages write it; between parts a comma has a blank or a word beside it.
    static const QRegularExpression decimalComma(QStringLiteral("(\\d),(\\d)"));
    QString written = line;
    written.replace(decimalComma, QStringLiteral("\\1.\\2"));
    QStringList parts;
    for (const QString& part : written.split(separator))
        if (!part.trimmed().isEmpty())
            parts << part.trimmed();
    if (parts.isEmpty())
        return refuse(reason, tr("Nothing to make a map of: write for example “%1”").arg(example()));

    int numerator = kDefaultNumerator;
    int exponent = kDefaultExponent;
    int tempo = kDefaultTempo;
    TempoMap made;
    for (int i = 0; i < parts.size(); ++i) {
        const QString where = tr("Part %1 (“%2”)").arg(i + 1).arg(parts[i]);
        const QRegularExpressionMatch match = form.match(parts[i]);
        if (!match.hasMatch())
            return refuse(reason, tr("%1 is not of the form “%2”").arg(where, example()));
        const qint64 bars = match.captured(1).left(10).toLongLong();
        if (bars < kMinBars || bars > kMaxPartBars)
            return refuse(reason, tr("%1: a part has %2 to %3 bars").arg(where).arg(kMinBars).arg(kMaxPartBars));
        if (match.capturedLength(2) > 0) {
            const QString signature = match.captured(2) + QLatin1Char('/') + match.captured(3);
            if (checkTimeSignature(signature, &numerator, &exponent) != Validity::Valid)
                return refuse(reason, tr("%1: %2").arg(where, timeSignatureRange()));
        }
        const QString tempoWritten = match.capturedLength(4) > 0 ? match.captured(4) : match.captured(5);
        if (!tempoWritten.isEmpty()) {
            tempo = tempoOf(tempoWritten);
            if (tempo == 0)
                return refuse(reason, tr("%1: %2").arg(where, tempoRange()));
        }
        TempoConversion::writeMapItems(made, std::uint16_t(tempo), std::uint8_t(numerator), std::uint8_t(exponent),
                                       std::uint64_t(bars));
    }
    map = made;
    return true;
}

bool TempoMapEdit::fitsCapacity(qint64 setBytes, const TempoMap& before, const TempoMap& after, int capacity,
                                QString* reason)
{
    if (after.size() <= before.size())
        return true;
    const qint64 bytes = setBytes + qint64(after.size() - before.size()) * TempoMapItems::kItemBytes;
    if (bytes <= capacity)
        return true;
    return refuse(reason, tr("The device holds %1 bytes of tempo maps: with this change the slots would take %2, "
                             "%3 bytes too many")
                              .arg(capacity)
                              .arg(bytes)
                              .arg(bytes - capacity));
}

QString TempoMapEdit::words(const QString& english, const QString& translated)
{
    QStringList all = english.split(QLatin1Char('|'));
    for (const QString& word : translated.split(QLatin1Char('|'), Qt::SkipEmptyParts))
        if (!all.contains(word.trimmed(), Qt::CaseInsensitive))
            all << word.trimmed();
    // Longest first, so that "bars" is not read as "bar" and a stray "s".
    std::sort(all.begin(), all.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (QString& word : all)
        word = QRegularExpression::escape(word);
    return all.join(QLatin1Char('|'));
}

QString TempoMapEdit::example()
{
    return tr("32 bars 4/4 at 120, then 16 bars 7/8 at 132");
}

QString TempoMapEdit::barsRange()
{
    return tr("A run has %1 to %2 bars; a longer one takes several runs").arg(kMinBars).arg(kMaxBars);
}

QString TempoMapEdit::timeSignatureRange()
{
    return tr("A time signature has %1 to %2 beats of a note value of 1, 2, 4, 8 … %3")
        .arg(kMinNumerator)
        .arg(kMaxNumerator)
        .arg(qint64(1) << kMaxExponent);
}

QString TempoMapEdit::tempoRange()
{
    return tr("A tempo lies between %1 and %2 BPM, with at most two decimals")
        .arg(tempoText(kMinTempo), tempoText(kMaxTempo));
}
