#pragma once

#include <QStringList>

// The commands that talk to the device. Each takes its own arguments and
// returns the exit status.
namespace DeviceCommands {

int ports(const QStringList& arguments);
int info(const QStringList& arguments);
int backup(const QStringList& arguments);
int sync(const QStringList& arguments);
int clear(const QStringList& arguments);
int update(const QStringList& arguments);

} // namespace DeviceCommands
