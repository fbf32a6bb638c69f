/*
 * Reads the MIDI inputs and outputs once into plain structs that stay valid after the devices used
 * for reading are gone. It is a snapshot: ports that come or go later do not show until read is
 * called again.
 */
#include "PortList.h"

#include "midi/CMIDIInDevice.h"
#include "midi/CMIDIOutDevice.h"
#include "midi/MIDIBackend.h"
#include "midi/PortName.h"

namespace PortList {

namespace {

// A template, because the input and output devices are separate classes that offer the same three
// calls.
template <typename Device>
QVector<Port> portsOf(Device& device)
{
    QVector<Port> ports;
    const RtMidi::Api api = device.api();
    const unsigned int count = device.portCount();
    for (unsigned int number = 0; number < count; ++number) {
        const QString raw = QString::fromStdString(device.portName(number));
        Port port;
        port.number = int(number);
        port.name = PortName::shown(api, raw, number);
        port.device = PortName::belongsTo(api, raw, number, PortName::kDevice);
        ports << port;
    }
    return ports;
}

} // namespace

Listing read()
{
    CMIDIInDevice in("qvn");
    CMIDIOutDevice out("qvn");
    Listing listing;
    listing.backEnd = QString::fromStdString(MIDIBackend::apiName(in.api()));
    listing.inputs = portsOf(in);
    listing.outputs = portsOf(out);
    return listing;
}

} // namespace PortList
