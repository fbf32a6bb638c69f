#pragma once

#include "emulator/DeviceEmulatorOptions.h"

#include <QString>
#include <QStringList>

// The command line of quavrint-emulator.
class EmulatorCommandLine
{
public:
    enum class Action { Serve, ListPorts, Help, Version, WriteSampleFirmware, Error };

    // `arguments` as QCoreApplication::arguments(): the program name first.
    Action parse(const QStringList& arguments);

    const DeviceEmulatorOptions& options() const { return mOptions; }
    bool verbose() const { return mVerbose; }
    QString error() const { return mError; }
    // Where --write-sample-firmware writes its image.
    QString sampleFirmwarePath() const { return mSampleFirmwarePath; }
    QString helpText() const;

private:
    DeviceEmulatorOptions mOptions;
    bool mVerbose = false;
    QString mError;
    QString mSampleFirmwarePath;
};
