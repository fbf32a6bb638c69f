#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

// The pages of one upload, as one value: the bytes the pages carry, cut into
// pages of 1024 bytes (the last one shorter), each with its checksum, and
// what the progress counts. The bytes are shared, never changed: a copy is
// cheap and may be read on another thread while the original goes.
class UploadPages
{
public:
    enum class Kind { Firmware, TempoMaps };
    static constexpr int kPageSize = 1024;

    struct Page
    {
        int index = 0;
        const std::uint8_t* bytes = nullptr;
        int length = 0;
        std::uint32_t crc = 0;
    };

    UploadPages() = default;
    // `data` is what the pages carry, nothing before or after it.
    UploadPages(Kind kind, const QByteArray& data);
    // A firmware image file as read and checked (FirmwareImage::read): its
    // data after the header.
    static UploadPages firmware(const QByteArray& image);
    // A tempo-map image (TempoMapStore::image), sent whole.
    static UploadPages tempoMaps(const QByteArray& image);

    Kind kind() const { return mKind; }
    bool isEmpty() const { return mCrcs.empty(); }
    int pageCount() const { return int(mCrcs.size()); }
    // The number every page header announces as the final page's.
    int lastPageIndex() const { return lastPageIndex(mData.size()); }
    static int lastPageIndex(std::int64_t dataBytes);
    // Page `index`, 0 up to lastPageIndex().
    Page page(int index) const;

    // The progress: all bytes the pages carry, and those before page `index`
    // (what the device confirmed once it asks for that page).
    int totalBytes() const { return int(mData.size()); }
    int bytesBefore(int index) const { return index * kPageSize; }

    // The commands that carry the pages' headers and their data packets.
    std::uint8_t headerCommand() const;
    std::uint8_t dataCommand() const;

private:
    Kind mKind = Kind::TempoMaps;
    QByteArray mData;
    std::vector<std::uint32_t> mCrcs; // one per page
};
