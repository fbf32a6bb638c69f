#include "transfer/TransferThread.h"

#include "common/Log.h"
#include "midi/MIDIComms.h"
#include "transfer/SysExCodec.h"
#include "transfer/TransferBuffer.h"

#include <exception>

TransferThread::TransferThread()
    : mThread([this] { run(); })
{
}

TransferThread::~TransferThread()
{
    {
        std::lock_guard<std::mutex> guard(mLock);
        mStopping = true;
        mQueue.clear();
    }
    mWake.notify_one();
    mThread.join();
}

void TransferThread::send(Copy copy)
{
    {
        std::lock_guard<std::mutex> guard(mLock);
        mQueue.push_back(std::move(copy));
    }
    mWake.notify_one();
}

std::uint64_t TransferThread::lastPacketOf(int serial) const
{
    std::lock_guard<std::mutex> guard(mLock);
    return serial == mLastSerial ? mLastPacket : kNotYetSent;
}

void TransferThread::run()
{
    std::unique_lock<std::mutex> lock(mLock);
    for (;;) {
        mWake.wait(lock, [this] { return mStopping || !mQueue.empty(); });
        if (mStopping)
            return;
        const Copy copy = std::move(mQueue.front());
        mQueue.pop_front();
        lock.unlock();
        // An exception escaping here would end the program.
        try {
            sendCopy(copy);
        } catch (const std::exception& e) {
            QVN_LOG << "TransferThread: page not sent:" << e.what();
        } catch (...) {
            QVN_LOG << "TransferThread: page not sent";
        }
        lock.lock();
    }
}

void TransferThread::sendCopy(const Copy& copy)
{
    const UploadPages::Page page = copy.pages.page(copy.index);
    const SysEx::PageHeaderMessage header = SysEx::pageHeader(
        copy.pages.headerCommand(), std::uint16_t(page.index), std::uint16_t(copy.pages.lastPageIndex()), page.crc);
    MIDIComms::sendToDevice(header.data(), std::uint32_t(header.size()));
    if (!copy.withData)
        return;

    TransferBuffer data;
    data.reset(page.length);
    data.append(page.bytes, page.length);
    const std::uint8_t kind = copy.pages.dataCommand();
    const double total = copy.pages.totalBytes();
    const int before = copy.pages.bytesBefore(copy.index);
    std::uint16_t counter = 0;
    std::uint8_t packet[SysEx::kMaxPacketSize];
    int length = SysEx::buildNextPacket(data, kind, counter, MSG_COMMAND, packet);
    while (length > 0) {
        const bool last = data.atEnd();
        if (last)
            emit lastPacketSending(copy.serial);
        const std::uint64_t number = MIDIComms::sendToDevice(packet, std::uint32_t(length));
        if (last) {
            std::lock_guard<std::mutex> guard(mLock);
            mLastSerial = copy.serial;
            mLastPacket = number;
        }
        // 100 closes the progress: that is for the device's final answer.
        const int percent = total > 0 ? int(double(before + data.readPos()) / total * 100.0) : 0;
        emit packetSent(copy.generation, percent > 99 ? 99 : percent);
        length = SysEx::buildNextPacket(data, kind, counter, MSG_COMMAND, packet);
    }
    QVN_LOG << "Buffer Transfer success";
}
