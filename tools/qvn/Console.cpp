#include "Console.h"

#include "common/FileAccess.h"

#include <cstdio>
#include <unistd.h>

namespace Console {

namespace {

bool sLineOpen = false; // a progress bar is drawn on stderr's current line

void write(std::FILE* stream, const QByteArray& bytes)
{
    if (stream == stderr)
        std::fflush(stdout);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    if (stream == stderr)
        std::fflush(stderr);
}

void write(std::FILE* stream, const QString& text)
{
    write(stream, text.toUtf8());
}

} // namespace

void out(const QString& line)
{
    write(stdout, line + QLatin1Char('\n'));
}

void outBytes(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void err(const QString& line)
{
    endProgress();
    write(stderr, line + QLatin1Char('\n'));
}

void err(const QString& path, const QString& message)
{
    endProgress();
    write(stderr, FileAccess::encodeName(path) + ": " + message.toUtf8() + '\n');
}

void errProgress(const QString& text)
{
    // Back to the line's start, the text, and the rest of an older, longer text erased.
    write(stderr, QLatin1Char('\r') + text + QStringLiteral("\x1b[K"));
    sLineOpen = true;
}

void endProgress()
{
    if (!sLineOpen)
        return;
    sLineOpen = false;
    write(stderr, QStringLiteral("\n"));
}

bool stderrIsTerminal()
{
    return isatty(fileno(stderr)) != 0;
}

} // namespace Console
