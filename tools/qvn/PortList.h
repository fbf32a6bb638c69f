#pragma once

#include "device/DeviceList.h"

#include <QString>
#include <QVector>

// The MIDI ports as the utility's menus list them, numbered as the port
// service opens them, each marked when it belongs to the device (the naming
// rule of PortName: the ports of the client "QuavrintSYNC" on every back end).
namespace PortList {

struct Port
{
    int number = 0;
    QString name;
    QString raw; // the back end's own name, which tells two devices of one name apart
    bool device = false;
};

struct Listing
{
    QString backEnd; // "none" when no MIDI back end could be started
    bool withoutMidiSystem = false; // neither direction started one
    QVector<Port> inputs;
    QVector<Port> outputs;
};

Listing read();

// The device's ports of a listing paired into devices, in listing order.
QVector<DeviceList::Device> devices(const Listing& listing);

} // namespace PortList
