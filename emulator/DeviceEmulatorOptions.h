#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

// Everything the emulated device can be told, from the command line of
// quavrint-emulator or from code. Page numbers count from 0; -1 is "never".
struct DeviceEmulatorOptions
{
    // The five numbers of a version answer; "1.01.03" is 1, 0, 1, 0, 3.
    typedef std::array<std::uint8_t, 5> Version;

    bool bootMode = false; // the firmware loader instead of normal mode
    Version firmware{{1, 0, 1, 0, 3}};
    Version hardware{{1, 0, 0, 0, 0}};

    // Fault injections.
    int refusePage = -1;          // refuse this page of the next upload once
    int silentAfterPage = -1;     // after this page (uploaded or sent), answer nothing more
    bool refuseCompletion = false; // refuse every upload once its last page arrived
    bool neverAnswer = false;     // answer nothing at all
    bool connectOnly = false;     // answer the connect request and nothing else
    bool malformedDownload = false; // the first download carries one malformed packet
    bool foreignBurst = false;    // foreign and malformed messages before every connect answer
    int quitAfterSeconds = 0;     // unplugged this long after start (0: never)
    int latencyMs = 0;            // every message of the device arrives this much later
    int pageAnswerDelayMs = 0;    // and every answer to an uploaded page this much more

    // Faults of pages: a damaged tempo-map page, once (the page sent again
    // is intact) or every time it is sent; refused and repeated answers to
    // uploaded pages.
    enum class PageFault { None, AlteredByte, WrongCrc, RepeatedPacket, MissingPacket, LatePacket };
    PageFault downloadFault = PageFault::None;
    int downloadFaultPage = 0;
    bool downloadFaultAlways = false;
    bool packetsAcrossDownload = false; // numbered across the download, not from 0 in every page
    bool refuseEveryPage = false;       // refuse every uploaded page, every time
    // A runaway download: headers announcing this many pages (0: those the
    // image fills), each sent as asked for, the image's pages over again;
    // this page sent without a last packet, numbered on until the numbers
    // run out.
    int announcedPages = 0;
    int endlessPage = -1;
    bool repeatPageAnswers = false;     // answer every uploaded page twice
    bool unsolicitedPages = false;      // a download page, unasked, before every answer to an uploaded page

    // Read at construction only.
    bool keepReceived = true; // received() in memory; the program has received.txt instead
    QString stateDir;   // where the tempo maps and firmware survive restarts; empty: nowhere
    QByteArray tempoMap; // the image to hold from the start; empty: the stored one

    // "M.NN.NN": a number, then two groups of two digits. False for anything
    // else, or a number above 127 (the protocol carries 7-bit bytes).
    static bool parseVersion(const QString& text, Version& version);
    static QString versionText(const Version& version);
    // The names of the command line: "byte", "crc", "repeat", "drop", "late".
    static bool parsePageFault(const QString& name, PageFault& fault);
    static QString pageFaultName(PageFault fault);
};
