#pragma once

#include "common/TempoMapItem.h"
#include "tempo/TempoConversion.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The tool's tempo maps as bytes, formatted without a detour through text
// objects: a converted song of tens of thousands of runs goes to stdout in
// blocks as it is formatted, in a fraction of the time the reader takes.
namespace TempoMapOutput {

// "8 bars 4/4 120.00 BPM"
void appendRun(QByteArray& out, TempoMapItem item);
// {"numerator": 4, "denominatorExponent": 2, "repeats": 8, "tempo": 12000, "bytes": "4208e02e"}
void appendRunJson(QByteArray& out, TempoMapItem item);

// The line that ends a map: "16 bars, 0:30.0"; a map with a run at tempo 0
// has no time: "10 bars, no playing time (a run has tempo 0)".
QString endLine(const TempoMap& map);
// The playing time in JSON: seconds to the millisecond (30.000), or null.
QString secondsJson(std::optional<double> seconds);

// A line per run, then the end line.
void writeLines(const TempoMap& map);
// {"file": ..., "name": ..., "bars": 16, "seconds": 30.000, "unfinishedBar": 0.250,
// "warnings": [...], "items": [...]}
void writeJson(const QString& file, const QString& name, const TempoMap& map,
               const TempoConversion::Report& report);
// The report's warnings on stderr, a line each: "warning: FILE: TEXT".
void writeWarnings(const QString& file, const TempoConversion::Report& report);

} // namespace TempoMapOutput
