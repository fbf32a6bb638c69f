#pragma once

#include <QString>
#include <QVector>

// The devices attached at once: the device's input and output ports paired
// into devices, in listing order. Two devices of one name read differently
// by the client the back end gives each ("QuavrintSYNC" and
// "QuavrintSYNC-01" on JACK, the client number on ALSA, the bridged client
// on a2j and PipeWire); where a back end gives none, the k-th input goes with
// the k-th output.
namespace DeviceList {

// One port of a service's list, as the menus show it and as the back end
// names it.
struct Port
{
    int index = 0;
    QString shown;
    QString raw;
    bool device = false; // one of the device's ports (PortName's rule)
};

struct Device
{
    QString key; // the client both ports belong to; empty where unknown
    int input = -1;
    int output = -1;
    QString inputName; // as the port lists show them (see distinctNames)
    QString outputName;
};

// Which client port `raw` belongs to, in the back end's own words: the same
// for the input and the output port of one device, different for two
// devices; empty when the name tells no client.
QString clientOf(const QString& raw);

// The names to show for `ports`: a shown name that two ports of the list
// share gives way to each port's own name, so that no two read alike.
QVector<QString> distinctNames(const QVector<Port>& ports);

// The device ports of both lists paired into devices, in input order.
QVector<Device> pair(const QVector<Port>& inputs, const QVector<Port>& outputs);

// "1: QuavrintSYNC:QuavrintSYNC out / QuavrintSYNC:QuavrintSYNC in"
QString describe(const Device& device, int number);

} // namespace DeviceList
