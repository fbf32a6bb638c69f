#include "device/DeviceList.h"

#include <QRegularExpression>

namespace DeviceList {

QString clientOf(const QString& raw)
{
    // a2j and PipeWire bridge an ALSA client: "a2j:NAME [24] (capture): PORT",
    // "Midi-Bridge:NAME 24:(playback_0) PORT". The bridged client is the device.
    static const QRegularExpression bridged(QStringLiteral("^[^:]+:(.+?) ?:?\\((?:capture|playback)[^)]*\\)"));
    // ALSA: "CLIENT:PORT C:P", the client number telling two clients of one name apart.
    static const QRegularExpression alsa(QStringLiteral("^([^:]+):.* (\\d+):\\d+$"));
    QRegularExpressionMatch match = bridged.match(raw);
    if (match.hasMatch())
        return match.captured(1);
    match = alsa.match(raw);
    if (match.hasMatch())
        return match.captured(1) + QLatin1Char(' ') + match.captured(2);
    // JACK: "CLIENT:PORT", a second client of one name being "CLIENT-01".
    const int colon = raw.indexOf(QLatin1Char(':'));
    return colon > 0 ? raw.left(colon) : QString();
}

QVector<QString> distinctNames(const QVector<Port>& ports)
{
    QVector<QString> names;
    for (const Port& port : ports) {
        int alike = 0;
        for (const Port& other : ports)
            alike += other.shown == port.shown ? 1 : 0;
        names << (alike > 1 && !port.raw.isEmpty() ? port.raw : port.shown);
    }
    return names;
}

QVector<Device> pair(const QVector<Port>& inputs, const QVector<Port>& outputs)
{
    const QVector<QString> inputNames = distinctNames(inputs);
    const QVector<QString> outputNames = distinctNames(outputs);
    QVector<bool> taken(outputs.size(), false);
    QVector<Device> devices;
    QVector<int> unpaired; // device inputs whose client no output shares
    for (int i = 0; i < inputs.size(); ++i) {
        if (!inputs[i].device)
            continue;
        Device device;
        device.key = clientOf(inputs[i].raw);
        device.input = inputs[i].index;
        device.inputName = inputNames[i];
        for (int o = 0; o < outputs.size() && !device.key.isEmpty(); ++o) {
            if (outputs[o].device && !taken[o] && clientOf(outputs[o].raw) == device.key) {
                taken[o] = true;
                device.output = outputs[o].index;
                device.outputName = outputNames[o];
                break;
            }
        }
        if (device.output < 0)
            unpaired << devices.size();
        devices << device;
    }
    // The rest in listing order, as a back end without clients lists them.
    int o = 0;
    for (int d : unpaired) {
        while (o < outputs.size() && (!outputs[o].device || taken[o]))
            ++o;
        if (o == outputs.size())
            break;
        taken[o] = true;
        devices[d].output = outputs[o].index;
        devices[d].outputName = outputNames[o];
        if (devices[d].key != clientOf(outputs[o].raw))
            devices[d].key.clear();
    }
    // A device needs both ports.
    QVector<Device> whole;
    for (const Device& device : devices)
        if (device.output >= 0)
            whole << device;
    return whole;
}

QString describe(const Device& device, int number)
{
    return QStringLiteral("%1: %2 / %3").arg(number).arg(device.inputName, device.outputName);
}

} // namespace DeviceList
