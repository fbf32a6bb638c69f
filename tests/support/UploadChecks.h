#pragma once

#include "support/EmulatedDevice.h"

// Uploads to a device that answers late or sends pages unasked, over either
// transport, and what must hold of them: the outcome told is the device's
// (success exactly when it holds the whole image), every page in order, each
// only after the one before was taken, none after the confirmation, and
// nothing answered of what the utility did not ask for.
namespace UploadChecks {

// The columns of upload(): "firmware", "delayMs" (every page answer that
// much late), "refusePage" (refused once, -1 none), "unsolicited" (a
// download page before every answer).
void addColumns();
// A row of addColumns() for `transport`, named after what it holds.
void addRow(EmulatedDevice::Transport transport, bool firmware, int delayMs, int refusePage = -1,
            bool unsolicited = false);
// The upload of the current row, checked with the test macros: returns
// early on the first failure.
void upload();

} // namespace UploadChecks
