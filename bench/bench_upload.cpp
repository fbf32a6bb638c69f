// The utility's own time per page of an upload over the in-process link to
// the emulated device, with no latency added: from the device's
// acknowledgement of a page reaching the decoder to the last packet of the
// next page handed to the port service.
//   qvn-upload-bench [ROUNDS]
// Prints median, 90th percentile and maximum per page for a full tempo map
// (4320 bytes) and a 1 MiB firmware image, and how many runs (uploads) had
// every page above 1 ms; exits 1 when a median is above 0.5 ms or a run had
// every page above 1 ms.
#include "emulator/DeviceEmulator.h"
#include "emulator/EmulatorLink.h"
#include "tempo/TempoMapStore.h"
#include "transfer/FileManager.h"
#include "transfer/SysExCodec.h"
#include "transfer/TransferInManager.h"
#include "transfer/TransferOutManager.h"
#include "transfer/TransferSink.h"
#include "firmware/FirmwareImage.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

typedef std::chrono::steady_clock Clock;

// The link, with the time the last packet of each page was handed over.
class TimedLink : public EmulatorLink
{
public:
    TimedLink(DeviceEmulator& device, MIDISink sink)
        : EmulatorLink(device, std::move(sink))
    {
    }
    void sendSysEx(const std::uint8_t* bytes, std::uint32_t length, bool rethrow) override
    {
        EmulatorLink::sendSysEx(bytes, length, rethrow);
        std::uint16_t number = 0;
        if (length > 11 && (bytes[7] == CMD_FIRMWARE_PAGE_DATA || bytes[7] == CMD_TEMPOMAP_PAGE_DATA)
            && SysEx::parsePacketNumber(bytes, int(length), number) && number == SysEx::LAST_PACKET_ID) {
            std::lock_guard<std::mutex> guard(lock);
            lastPackets.push_back(Clock::now());
        }
    }
    std::mutex lock;
    std::vector<Clock::time_point> lastPackets;
};

struct Result
{
    std::vector<double> pageMs;
    bool completed = false;
};

Result upload(bool firmware, const QByteArray& firmwareImage)
{
    DeviceEmulatorOptions options;
    options.bootMode = firmware;
    DeviceEmulator device(options);
    FileManager files;
    TransferOutManager out;
    TransferInManager in;
    TimedLink link(device, TransferSink::to(in, out));
    link.openPortsByName(QStringLiteral("QuavrintSYNC"), QStringLiteral("QuavrintSYNC"));
    std::mutex ackLock;
    std::vector<Clock::time_point> pageAcks;
    // On the link's thread, as the decoder announces the answer; connected
    // first, so that it reads the answer before the manager, which deletes it.
    QObject::connect(&in, &TransferInManager::sigOnSysExCommandAck, &in,
                     [&](TransferBuffer* body) {
                         if (body->size() > 0 && body->at(0) == CMD_REQUEST_NEXT_PAGE) {
                             std::lock_guard<std::mutex> guard(ackLock);
                             pageAcks.push_back(Clock::now());
                         }
                     },
                     Qt::DirectConnection);
    QObject::connect(&in, &TransferInManager::sigOnSysExCommandAck, &out, &TransferOutManager::OnSigSysExCommandAck,
                     Qt::QueuedConnection);
    QObject::connect(&in, &TransferInManager::sigOnSysExCommandNack, &out,
                     &TransferOutManager::OnSigSysExCommandNack, Qt::QueuedConnection);
    bool ended = false;
    Result result;
    QObject::connect(&out, &TransferOutManager::sigTransferEnded, &out, [&](bool completed, const QString&) {
        ended = true;
        result.completed = completed;
    });

    out.sendConnectRequest();
    QDeadlineTimer deadline(5000);
    while (!out.isConnected() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    link.waitForDeliveries(2000);
    QCoreApplication::processEvents();
    {
        std::lock_guard<std::mutex> guard(link.lock);
        link.lastPackets.clear();
    }

    if (firmware) {
        files.startFirmwareUpload(firmwareImage);
    } else {
        QVector<TempoSlotRecord> records(TempoMapStore::kSlotCount);
        for (int i = 0; i < 1024; ++i)
            records[i % 9].items << TempoMapItems::pack(0x42, 255, std::uint16_t(12000 + i));
        for (TempoSlotRecord& record : records)
            record.name = TempoMapStore::nameField(QStringLiteral("song"));
        TempoMapStore store;
        store.buildFromSlots(records);
        files.startTempoMapUpload(store.image());
    }
    deadline.setRemainingTime(120000);
    while (!ended && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    std::lock_guard<std::mutex> guard(link.lock);
    std::lock_guard<std::mutex> ackGuard(ackLock);
    // The answer to page k is followed by the last packet of page k + 1.
    for (std::size_t k = 0; k < pageAcks.size() && k + 1 < link.lastPackets.size(); ++k)
        result.pageMs.push_back(
            std::chrono::duration<double, std::milli>(link.lastPackets[k + 1] - pageAcks[k]).count());
    return result;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::size_t(fraction * double(values.size() - 1) + 0.5)];
}

QByteArray firmwareImage()
{
    QByteArray data(1024 * 1024, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 31 + (i >> 10)) & 0xFF);
    QByteArray image("quavrint");
    char word[4];
    qToLittleEndian(FirmwareImage::imageCrc(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                            std::size_t(data.size())),
                    word);
    image.append(word, 4);
    image.append(4, '\0');
    image.append(data);
    return image;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QByteArray image = firmwareImage();

    bool ok = true;
    const struct
    {
        const char* name;
        bool firmware;
    } kinds[] = {{"tempo map, 4320 bytes", false}, {"firmware, 1 MiB", true}};
    for (const auto& kind : kinds) {
        std::vector<double> all;
        bool completed = true;
        int slowRuns = 0;        // runs with every page above 1 ms
        double slowestFastest = 0; // the largest of the runs' fastest pages
        for (int round = 0; round < rounds; ++round) {
            const Result result = upload(kind.firmware, image);
            completed = completed && result.completed;
            all.insert(all.end(), result.pageMs.begin(), result.pageMs.end());
            if (result.pageMs.empty())
                continue;
            const double fastest = *std::min_element(result.pageMs.begin(), result.pageMs.end());
            slowestFastest = std::max(slowestFastest, fastest);
            if (fastest > 1.0)
                ++slowRuns;
        }
        const double median = percentile(all, 0.5);
        std::printf("%-24s pages timed %5zu  median %.3f ms  p90 %.3f ms  max %.3f ms  %s\n", kind.name,
                    all.size(), median, percentile(all, 0.9), all.empty() ? 0.0 : *std::max_element(all.begin(), all.end()),
                    completed ? "completed" : "NOT COMPLETED");
        std::printf("%-24s runs %d, with every page above 1 ms %d; slowest run's fastest page %.3f ms\n", "",
                    rounds, slowRuns, slowestFastest);
        ok = ok && completed && !all.empty() && median <= 0.5 && slowRuns == 0;
    }
    std::printf("goal: median per page <= 0.5 ms, no run with every page above 1 ms: %s\n", ok ? "met" : "MISSED");
    return ok ? 0 : 1;
}
