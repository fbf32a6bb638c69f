#include "Console.h"

#include <cstdio>
#include <unistd.h>

namespace Console {

namespace {

void write(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

void out(const QString& line)
{
    write(stdout, line + QLatin1Char('\n'));
}

void err(const QString& line)
{
    write(stderr, line + QLatin1Char('\n'));
}

void errRaw(const QString& text)
{
    write(stderr, text);
}

bool stderrIsTerminal()
{
    return isatty(fileno(stderr)) != 0;
}

} // namespace Console
