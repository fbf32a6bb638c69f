#include "midi/PortName.h"

#include <QRegularExpression>

namespace PortName {

namespace {

struct Parts
{
    QString client; // empty when the back end has no clients
    QString port;
    QString device;
};

// "Client:Port 20:0", the numbers dropped.
Parts alsaParts(QString raw)
{
    static const QRegularExpression numbers(QStringLiteral(" \\d+:\\d+$"));
    raw.remove(numbers);
    // The first colon divides, so the port's own name may contain more of them.
    const int colon = raw.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {QString(), raw, raw};
    const QString client = raw.left(colon);
    return {client, raw.mid(colon + 1), client};
}

// "client:port"; a client of the same name as an earlier one is "client-01".
// The bridges show an ALSA client's ports as ports of their own: a2j as
// "a2j:Client [20] (capture): Port", PipeWire as
// "Midi-Bridge:Client:(capture_0) Port" or, in newer versions, with the ALSA
// client's number: "Midi-Bridge:Client 20:(capture_0) Port".
Parts jackParts(const QString& raw)
{
    const int colon = raw.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {QString(), raw, raw};
    const QString client = raw.left(colon);
    const QString port = raw.mid(colon + 1);
    const QRegularExpression* bridged = nullptr;
    if (client == QLatin1String("a2j")) {
        static const QRegularExpression a2j(
            QStringLiteral("^(.*) \\[\\d+\\] \\((?:capture|playback)\\): (.*)$"));
        bridged = &a2j;
    } else if (client == QLatin1String("Midi-Bridge")) {
        static const QRegularExpression pipeWire(
            QStringLiteral("^(.+?)(?: \\d+)?:\\((?:capture|playback)_\\d+\\) (.*)$"));
        bridged = &pipeWire;
    }
    if (bridged) {
        const QRegularExpressionMatch match = bridged->match(port);
        if (match.hasMatch())
            return {match.captured(1), match.captured(2), match.captured(1)};
    }
    static const QRegularExpression suffix(QStringLiteral("-\\d{2,}$"));
    QString device = client;
    device.remove(suffix);
    return {client, port, device};
}

Parts parts(RtMidi::Api api, const QString& raw, unsigned int port)
{
    switch (api) {
    case RtMidi::LINUX_ALSA:
        return alsaParts(raw);
    case RtMidi::UNIX_JACK:
        return jackParts(raw);
    case RtMidi::WINDOWS_MM: {
        // RtMidi appends the port number to keep equal product names apart.
        QString name = raw;
        // For port 2, "Synth 2" becomes "Synth", while "Synth 3" is left alone.
        const QString number = QLatin1Char(' ') + QString::number(port);
        if (name.endsWith(number))
            name.chop(number.size());
        return {QString(), name, name};
    }
    default:
        return {QString(), raw, raw};
    }
}

} // namespace

QString shown(RtMidi::Api api, const QString& raw, unsigned int port)
{
    const Parts p = parts(api, raw, port);
    // The blank matters: port "Synthesizer" of client "Synth" is no repeat and shows as
    // "Synth:Synthesizer".
    if (p.client.isEmpty() || p.port == p.device || p.port.startsWith(p.device + QLatin1Char(' ')))
        return p.port;
    return p.client + QLatin1Char(':') + p.port;
}

QString device(RtMidi::Api api, const QString& raw, unsigned int port)
{
    return parts(api, raw, port).device;
}

bool belongsTo(RtMidi::Api api, const QString& raw, unsigned int port, const QString& wanted)
{
    return shown(api, raw, port) == wanted || device(api, raw, port) == wanted;
}

} // namespace PortName
