#pragma once

#include "emulator/DeviceEmulatorOptions.h"
#include "emulator/SampleFirmware.h"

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
    // Wait for a JACK server that went away, rather than exit.
    bool reopen() const { return mReopen; }
    QString error() const { return mError; }
    // Where --write-sample-firmware writes its image.
    QString sampleFirmwarePath() const { return mSampleFirmwarePath; }
    int sampleFirmwareBytes() const { return mSampleFirmwareBytes; }
    QString helpText() const;

private:
    DeviceEmulatorOptions mOptions;
    bool mVerbose = false;
    bool mReopen = false;
    QString mError;
    QString mSampleFirmwarePath;
    int mSampleFirmwareBytes = SampleFirmware::kDefaultDataBytes;
};
