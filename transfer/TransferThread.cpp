/*
 * Drains the manager's current page on a worker thread: each packet is built into one reused
 * buffer, handed to the MIDI port, then reported as progress. The manager must not refill the page
 * until the run has ended.
 */
#include "transfer/TransferThread.h"

#include "common/Log.h"
#include "midi/MIDIComms.h"
#include "transfer/TransferOutManager.h"

#include <exception>

TransferThread::TransferThread(TransferOutManager* manager)
    : mManager(manager)
{
}

TransferThread::~TransferThread()
{
    // The running thread still uses mPacket, so it must finish before the members go.
    wait();
}

void TransferThread::run()
{
    // An exception escaping here would end the program.
    try {
        sendPage();
    } catch (const std::exception& e) {
        QVN_LOG << "TransferThread: page not sent:" << e.what();
    } catch (...) {
        QVN_LOG << "TransferThread: page not sent";
    }
    // Reached after an early return or exception too; the release pairs with the acquire in
    // waitForPage().
    mPagesDone.fetch_add(1, std::memory_order_release);
}

void TransferThread::sendPage()
{
    if (!mManager || !mManager->isConnected())
        return;
    // Read once, so later signals keep naming the page this run began with.
    const int generation = mManager->transferGeneration();
    const int serial = mManager->pageSerial();
    int length = mManager->buildNextPacket(mPacket);
    while (length > 0) {
        // Asked after building, so it describes the packet now in mPacket.
        const bool last = mManager->pageAtEnd();
        if (last)
            emit lastPacketSending(serial);
        const std::uint64_t number = MIDIComms::sendToDevice(mPacket, std::uint32_t(length));
        if (last)
            mManager->lastPacketSent(serial, number);
        emit packetSent(generation, mManager->progressPercent());
        length = mManager->buildNextPacket(mPacket);
    }
    QVN_LOG << "Buffer Transfer success";
}
