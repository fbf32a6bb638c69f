#include "transfer/UploadPages.h"

#include "firmware/FirmwareImage.h"
#include "transfer/PageCrc.h"
#include "transfer/SysExCodec.h"

#include <algorithm>

UploadPages::UploadPages(Kind kind, const QByteArray& data)
    : mKind(kind)
    , mData(data)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(mData.constData());
    const int size = int(mData.size());
    mCrcs.reserve(std::size_t((size + kPageSize - 1) / kPageSize));
    for (int offset = 0; offset < size; offset += kPageSize)
        mCrcs.push_back(pageCrc(bytes + offset, std::min(kPageSize, size - offset)));
}

UploadPages UploadPages::firmware(const QByteArray& image)
{
    return UploadPages(Kind::Firmware, image.mid(FirmwareImage::kHeaderSize));
}

UploadPages UploadPages::tempoMaps(const QByteArray& image)
{
    return UploadPages(Kind::TempoMaps, image);
}

int UploadPages::lastPageIndex(std::int64_t dataBytes)
{
    if (dataBytes <= 0)
        return 0;
    return int((dataBytes + kPageSize - 1) / kPageSize - 1);
}

UploadPages::Page UploadPages::page(int index) const
{
    Page page;
    if (index < 0 || index >= pageCount())
        return page;
    const int offset = index * kPageSize;
    page.index = index;
    page.bytes = reinterpret_cast<const std::uint8_t*>(mData.constData()) + offset;
    page.length = std::min(kPageSize, int(mData.size()) - offset);
    page.crc = mCrcs[std::size_t(index)];
    return page;
}

std::uint8_t UploadPages::headerCommand() const
{
    return mKind == Kind::Firmware ? CMD_FIRMWARE_PAGE_HEADER : CMD_TEMPOMAP_PAGE_HEADER;
}

std::uint8_t UploadPages::dataCommand() const
{
    return mKind == Kind::Firmware ? CMD_FIRMWARE_PAGE_DATA : CMD_TEMPOMAP_PAGE_DATA;
}
