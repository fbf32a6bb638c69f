#include "PortList.h"

#include "midi/CMIDIInDevice.h"
#include "midi/CMIDIOutDevice.h"
#include "midi/MIDIBackend.h"
#include "midi/PortName.h"
#include "midi/RtMidiComms.h"

namespace PortList {

namespace {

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
        port.raw = raw;
        port.device = PortName::belongsTo(api, raw, number, PortName::kDevice);
        ports << port;
    }
    return ports;
}

QVector<DeviceList::Port> asDeviceListPorts(const QVector<Port>& ports)
{
    QVector<DeviceList::Port> list;
    for (const Port& port : ports)
        list << DeviceList::Port{port.number, port.name, port.raw, port.device};
    return list;
}

} // namespace

Listing read()
{
    // On JACK the client the session goes on to use: one that libjack has
    // to close while the server tells it of other clients can hang the
    // process for good (its notification thread, cancelled, keeps a lock).
    CMIDIInDevice in(RtMidiComms::kClientName, MIDIBackend::JackClient::Shared);
    CMIDIOutDevice out(RtMidiComms::kClientName, MIDIBackend::JackClient::Shared);
    Listing listing;
    listing.backEnd = QString::fromStdString(MIDIBackend::apiName(in.api()));
    listing.withoutMidiSystem = in.api() == RtMidi::RTMIDI_DUMMY && out.api() == RtMidi::RTMIDI_DUMMY;
    listing.inputs = portsOf(in);
    listing.outputs = portsOf(out);
    // Two ports of one name (two devices attached) read by their own names.
    for (QVector<Port>* ports : {&listing.inputs, &listing.outputs}) {
        const QVector<QString> names = DeviceList::distinctNames(asDeviceListPorts(*ports));
        for (int i = 0; i < ports->size(); ++i)
            (*ports)[i].name = names[i];
    }
    return listing;
}

QVector<DeviceList::Device> devices(const Listing& listing)
{
    return DeviceList::pair(asDeviceListPorts(listing.inputs), asDeviceListPorts(listing.outputs));
}

} // namespace PortList
