/*
 * Joins the two transfer managers so that a test can play the device: its messages go straight
 * into the incoming manager, whose acknowledgements and refusals reach the outgoing one by signal.
 * Those connections are queued, so the outgoing manager reacts only once the event loop runs,
 * which is why connectDevice waits with qWaitFor.
 */
#include "support/DeviceTalk.h"

#include "midi/MessagePump.h"
#include "transfer/FileManager.h"
#include "transfer/SysExCodec.h"
#include "transfer/TransferInManager.h"
#include "transfer/TransferOutManager.h"

#include <QTest>

DeviceTalk::DeviceTalk()
    : bus(std::make_shared<RecordingComms::Bus>())
    , comms(new RecordingComms(bus))
    , files(new FileManager)
    , out(new TransferOutManager)
    , in(new TransferInManager)
{
    comms->openPortsByName("QuavrintSYNC", "QuavrintSYNC");
    QObject::connect(in, &TransferInManager::sigOnSysExCommandAck, out, &TransferOutManager::OnSigSysExCommandAck,
                     Qt::QueuedConnection);
    QObject::connect(in, &TransferInManager::sigOnSysExCommandNack, out,
                     &TransferOutManager::OnSigSysExCommandNack, Qt::QueuedConnection);
}

DeviceTalk::~DeviceTalk()
{
    delete in;
    delete out;
    delete files;
    delete comms;
}

void DeviceTalk::deviceSends(const DeviceMessages::Message& message)
{
    in->decodeMessage(message.data(), int(message.size()));
}

void DeviceTalk::deviceSendsAt(const DeviceMessages::Message& message, std::uint64_t arrival)
{
    // The pump is local to this call, so waitIdle gives it up to five seconds to hand over the
    // message before it is destroyed.
    MessagePump input([this](const MessagePump::Message& m) { in->decodeMessage(m.data(), int(m.size())); });
    input.push(message, std::chrono::milliseconds(0), arrival);
    input.waitIdle(std::chrono::milliseconds(5000));
}

bool DeviceTalk::connectDevice()
{
    out->sendConnectRequest();
    deviceSends(DeviceMessages::answer(MSG_ACK, CMD_CONFIRM_CONNECTED));
    const bool connected = QTest::qWaitFor([this] { return out->isConnected(); });
    bus->clear();
    return connected;
}
