// Everything the device might send, of any length, through the decoder.
// The input is split into messages at each 0xF7, as the port delivers them,
// so that downloads spread over several messages are reached too.
#include "transfer/TransferInManager.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = (QLoggingCategory::setFilterRules(QStringLiteral("qvn.debug=false")), true);
    (void)quiet;
    TransferInManager decoder;
    std::size_t start = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xF7 || i + 1 == size) {
            decoder.decodeMessage(data + start, int(i + 1 - start));
            start = i + 1;
        }
    }
    return 0;
}
