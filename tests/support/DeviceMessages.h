#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

// Messages as the device sends them, for tests that play the device's part.
namespace DeviceMessages {

typedef std::vector<std::uint8_t> Message;

Message fromHex(const char* text);
// An acknowledgement (MSG_ACK) or refusal (MSG_NACK) of `code`, with the
// given body bytes after the code.
Message answer(std::uint8_t type, std::uint8_t code, const Message& extra = Message());
// A version answer with the five numbers at body bytes 5 to 9.
Message version(std::uint8_t code, int a, int b, int c, int d, int e);

struct DownloadOptions
{
    bool numberPacketsPerPage = true; // each page's packets start at 0
    int pageSize = 1024;
};

// The tempo-map pages of `image` as the device sends them: for each page a
// header, then its packets. One inner vector per page.
std::vector<std::vector<Message>> download(const QByteArray& image, const DownloadOptions& options = {});

} // namespace DeviceMessages
