/*
 * Strips the dots, parses what is left and compares it with the threshold.
 */
#include "app/FirmwareVersion.h"

bool isFirmwareTooOld(const QString& version)
{
    QString digits = version;
    digits.remove(QLatin1Char('.'));
    bool ok = false;
    int number = digits.toInt(&ok, 10);
    if (!ok)
        number = 0;
    return number <= kOldFirmwareThreshold;
}
