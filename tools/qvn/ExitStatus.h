#pragma once

// What the tool's exit status tells a script.
enum ExitStatus {
    ExitSuccess = 0,
    ExitFailed = 1,   // the device refused, timed out or was not found; a firmware image refused
    ExitBadInput = 2, // bad arguments or input files
};
