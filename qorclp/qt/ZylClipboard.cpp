/*
 * Moves images between the program and the Qt clipboard in two forms: the program's own encoded
 * payload, and a plain 24-bit picture for other programs. Copying puts both forms into one mime
 * object. Pasting prefers the payload and otherwise turns the picture into a packed bitmap for the
 * image to attach. Reading, writing and the readability test share one accessor, which yields
 * nothing unless a GUI application exists and the call is on its thread. Install places both
 * directions in the shared writer and reader tables, so callers can reach them without naming this
 * class.
 */
#include "qorclp/qt/ZylClipboard.h"

#include "qorclp/ClipboardImageFormat.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qordib/DibTypes.h"
#include "qorimg/ZylImage.h"
#include "qorios/ImageReaders.h"
#include "qorios/ImageWriters.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QString>
#include <QThread>

#include <cstring>
#include <new>

namespace {

namespace clip = lumivex::clipboard;

// Null also covers a plain QCoreApplication, where the cast fails, and a call from another thread,
// since QClipboard belongs to the GUI thread. Read and Write turn null into kNoClipboard.
QClipboard* UiClipboard() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) return nullptr;
    return QGuiApplication::clipboard();
}

QString MimeType() { return QString::fromLatin1(clip::kImageMimeType.data(), qsizetype(clip::kImageMimeType.size())); }

// The picture as a top-down 24-bit packed bitmap, rows blue, green, red,
// padded to 4 bytes.
lumivex::GlobalBlock PictureDib(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) return {};
    const std::int64_t w = rgb.width(), h = rgb.height();
    // Rounds the row up to a multiple of 4 bytes: width 5 needs 15 bytes and takes 16.
    const std::int64_t stride = (w * 3 + 3) / 4 * 4;
    const std::size_t header = sizeof(BITMAPINFOHEADER);
    lumivex::GlobalBlock dib = lumivex::GlobalBlock::Allocate(header + std::size_t(stride * h));
    if (!dib) return {};
    lumivex::BlockLock lock(dib);
    BITMAPINFOHEADER bi{};
    bi.biSize = static_cast<std::uint32_t>(header);
    bi.biWidth = static_cast<std::int32_t>(w);
    // The negative height marks the rows as top-down, so the loop below can keep QImage's row
    // order.
    bi.biHeight = -static_cast<std::int32_t>(h);
    bi.biPlanes = 1;
    bi.biBitCount = 24;
    bi.biCompression = BI_RGB;
    bi.biSizeImage = static_cast<std::uint32_t>(stride * h);
    lumivex::dib::WriteStruct(lock.data(), bi);
    for (std::int64_t y = 0; y < h; ++y) {
        const uchar* in = rgb.constScanLine(int(y));
        std::uint8_t* out = lock.data() + header + y * stride;
        for (std::int64_t x = 0; x < w; ++x) {
            out[3 * x] = in[3 * x + 2];
            out[3 * x + 1] = in[3 * x + 1];
            out[3 * x + 2] = in[3 * x];
        }
    }
    return dib;
}

// The 24-bit display bitmap as a picture for other programs.
QImage DibPicture(const lumivex::GlobalBlock& dib) {
    lumivex::ConstBlockLock lock(dib);
    if (!lock.data() || lock.size() < sizeof(BITMAPINFOHEADER)) return {};
    const auto bi = lumivex::dib::ReadStruct<BITMAPINFOHEADER>(lock.data());
    if (bi.biBitCount != 24 || bi.biWidth <= 0 || bi.biHeight == 0) return {};
    // Widened to 64 bits before the sign changes, because the lowest 32-bit height has no positive
    // 32-bit counterpart.
    const std::int64_t w = bi.biWidth, h = bi.biHeight < 0 ? -std::int64_t{bi.biHeight} : bi.biHeight;
    const std::int64_t stride = (w * 3 + 3) / 4 * 4;
    if (std::int64_t(lock.size()) < bi.biSize + stride * h) return {};
    QImage out(int(w), int(h), QImage::Format_RGB888);
    if (out.isNull()) return out;
    for (std::int64_t y = 0; y < h; ++y) {
        const std::int64_t row = bi.biHeight > 0 ? h - 1 - y : y;
        const std::uint8_t* in = lock.data() + bi.biSize + row * stride;
        uchar* o = out.scanLine(int(y));
        for (std::int64_t x = 0; x < w; ++x) {
            o[3 * x] = in[3 * x + 2];
            o[3 * x + 1] = in[3 * x + 1];
            o[3 * x + 2] = in[3 * x];
        }
    }
    return out;
}

}  // namespace

int CZylClipboard::Read(const std::shared_ptr<CVmManager>& manager, CImage* image, WindowHandle target,
                        const char* caption) {
    if (!image) return clip::kInvalid;
    QClipboard* clipboard = UiClipboard();
    if (!clipboard) return kNoClipboard;
    const QMimeData* data = clipboard->mimeData();
    if (!data) return clip::kUnsupported;
    // Opened before the image is touched and committed only on the last step, so each failure
    // below returns without committing a history entry.
    auto committer = image->OnMemoryDataScope("from_clipboard", lumivex::ImageParameters{});
    int rc = clip::kUnsupported;
    try {
        // Our format must be tested first. A copy made by Write offers both forms, and the picture
        // holds just 8-bit display values, without the original samples, levels or header cards.
        if (data->hasFormat(MimeType())) {
            const QByteArray bytes = data->data(MimeType());
            rc = clip::DecodeImage(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                   static_cast<std::size_t>(bytes.size()), manager, image);
        } else if (data->hasImage()) {
            const QImage picture = qvariant_cast<QImage>(data->imageData());
            if (picture.isNull()) return clip::kUnsupported;
            const lumivex::GlobalBlock dib = PictureDib(picture);
            if (!dib) return clip::kNoMemory;
            rc = image->AttachDIB(manager, dib, target, caption) ? clip::kOk : clip::kNoMemory;
            // Set on the picture path alone, because a decoded payload brings its own source type.
            if (rc == clip::kOk) image->SetSourceType(SourceTypeInt8);
        }
    } catch (const std::bad_alloc&) {
        return clip::kNoMemory;
    }
    if (rc != clip::kOk) return rc;
    image->SetOrgFileName("");
    image->SetSaveableFormat(true);
    image->SetSaveableFile(false);
    committer.commit();
    return clip::kOk;
}

// Both forms are built before the clipboard is touched, so a failure while encoding or rendering
// leaves the earlier clipboard content in place. The window and caption are ignored.
int CZylClipboard::Write(CImage* image, WindowHandle, const char*) {
    if (!image || image->IsEmpty()) return clip::kUnsupported;
    QClipboard* clipboard = UiClipboard();
    if (!clipboard) return kNoClipboard;
    try {
        std::vector<std::uint8_t> payload;
        if (const int rc = clip::EncodeImage(*image, payload); rc != clip::kOk) return rc;
        lumivex::GlobalBlock dib;
        if (const auto* zyl = dynamic_cast<const CZylImage*>(image)) {
            dib = zyl->GetDib(24);
        } else {
            // GetDib is called on CZylImage, so another kind of image is first copied into a
            // temporary one; the payload above still comes from the original.
            CZylImage copy;
            if (!static_cast<CImage&>(copy).CopyImage(*image)) return clip::kNoMemory;
            dib = copy.GetDib(24);
        }
        if (!dib) return clip::kNoMemory;
        const QImage picture = DibPicture(dib);
        if (picture.isNull()) return clip::kNoMemory;
        auto mime = std::make_unique<QMimeData>();
        mime->setData(MimeType(), QByteArray(reinterpret_cast<const char*>(payload.data()), qsizetype(payload.size())));
        mime->setImageData(picture);
        // The clipboard takes ownership of the mime object, hence release rather than get.
        clipboard->setMimeData(mime.release());
        // The clipboard took the data when it now offers our format; asking
        // whether we own it would answer false on platforms without a
        // selection owner even after a good set.
        const QMimeData* now = clipboard->mimeData();
        if (!now || !now->hasFormat(MimeType())) return kCannotSet;
    } catch (const std::bad_alloc&) {
        return clip::kNoMemory;
    }
    return clip::kOk;
}

// Looks at the offered formats without decoding, so a damaged payload still counts as readable and
// fails later in Read.
bool CZylClipboard::IsReadable() {
    QClipboard* clipboard = UiClipboard();
    if (!clipboard) return false;
    const QMimeData* data = clipboard->mimeData();
    return data && (data->hasFormat(MimeType()) || data->hasImage());
}

void CZylClipboard::Install() {
    // Starts from the current set so that the writers for other targets survive the replacement.
    lumivex::FormatWriters writers = lumivex::GetFormatWriters();
    writers.writeClipboard = [](CImage* image, lumivex::msg::WindowHandle target, const char* caption) {
        return Write(image, target, caption);
    };
    lumivex::SetFormatWriters(std::move(writers));
    lumivex::ImageFormatReader reader;
    reader.read = [](const lumivex::ImageReadRequest& r) { return Read(r.manager, r.image, r.window, r.caption); };
    lumivex::ImageReaders::Register(24, std::move(reader));
}
