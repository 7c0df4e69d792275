/*
 * Makes view bitmaps from images, formats the photo details shown with them, and keeps recently
 * used bitmaps in a cache of fixed size. MakeViewBitmap shrinks by area average, converts the
 * result to a DIB and then copies over the header and original sizes from which GetPhotoInfo
 * builds its texts. The cache owns its entries in a pool, while a second list of plain pointers
 * into that pool holds their recency, newest first. A miss in Find can run the reader and pass the
 * loaded image to Add.
 */
#include "qorpnl/PanelDib.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <new>

#include "AstroDate.h"
#include "qorcim/Image.h"
#include "qorcim/VmImage.h"
#include "qorimg/ZylImage.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

namespace lumivex::pnl {

namespace {

std::string Format(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Number texts in the C locale whatever the process locale: the decimal
// point of a comma locale is put back.
std::string CText(std::string text) {
    const char point = *std::localeconv()->decimal_point;
    if (point != '.') std::replace(text.begin(), text.end(), point, '.');
    return text;
}

}  // namespace

bool SamePathNoCase(const std::string& a, const std::string& b) {
    // The size test must come first, because this form of std::equal reads as many characters from
    // b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string ExposureText(tagFRational speed) {
    if (speed.numerator < 0) return "-";
    if (speed.denominator == 1.0) {
        if (speed.numerator >= 1.0) return CText(Format("%.2f", speed.numerator));
        std::string t = CText(Format("%.6f", speed.numerator));
        while (!t.empty() && t.back() == '0') t.pop_back();
        // A time that prints as "0.000000" is stripped down to "0." and gets one zero back.
        if (!t.empty() && t.back() == '.') t += '0';
        return t;
    }
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%.0f/%.1f", speed.numerator, speed.denominator);
    return CText(buffer);
}

std::string StartTimeText(double jd) {
    tagADATE date = lumivex::astro::JdToDate2(jd);
    tagADATE half{};
    half.year = half.month = half.day = 0;
    // The half second and the later floor round to the nearest whole second, so 59.6 carries into
    // the next minute; leaving the rounding to %02.0f would print 60.
    half.second = 0.5;
    lumivex::astro::ChangeDate(date, half, 0);
    date.second = std::floor(date.second);
    lumivex::astro::ChangeTimezone(date, 9.0);
    if (date.year < 1800) return "-";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%4d/%02d/%02d %02d:%02d:%02.0f", date.year, date.month, date.day, date.hour,
                  date.minute, date.second);
    return buffer;
}

CPanelBaseDIB::~CPanelBaseDIB() = default;

// A null image leaves everything as it was. An image without a header resets the header part to
// defaults, so no values of an earlier image remain.
void CPanelBaseDIB::SetImageInfo(const CImage* image) {
    if (!image) return;
    if (const CHeader* header = image->GetHeader())
        static_cast<CHeader&>(*this) = *header;
    else
        static_cast<CHeader&>(*this) = CHeader();
    strOrgFileName = image->GetOrgFileName();
    nOrgWidth = image->GetOrgWidth();
    nOrgHeight = image->GetOrgHeight();
    nSourceType = image->GetSourceType();
    nOrgPlanes = image->GetOrgPlanes();
    double mid = 0.0;
    // Called on this object, so it has to follow the header copy above; 0.0 stands for no known
    // time.
    dMidDateTime = GetMidDateTime(&mid) ? mid : 0.0;
}

// Returns false only when both outputs are null. Missing values don't fail the call: they show as
// "-", except the file name and temperature, which are left out.
bool CPanelBaseDIB::GetPhotoInfo(std::string* longText, std::string* shortText) const {
    if (shortText) *shortText = "---";
    if (longText) longText->clear();
    if (!longText && !shortText) return false;

    std::string sensitivity = "-";
    bool gainLabel = false;
    // An ISO of 0 counts as not recorded; only then is the gain used, and the label changes with
    // it.
    if (GetISO() != 0) {
        sensitivity = std::to_string(unsigned(GetISO()));
    } else if (const auto gain = GetGain()) {
        sensitivity = CText(Format("%.1f", *gain));
        gainLabel = true;
    }

    tagFRational speed;
    GetExposureShutterSpeed(&speed);
    // Without a shutter speed the exposure time is used, as seconds over 1.0 so that ExposureText
    // takes its decimal branch. If that is missing too, the numerator of -1 gives "-".
    if (speed.numerator <= -1.0) {
        double seconds = 0.0;
        speed = GetExposureTime(&seconds) ? tagFRational{seconds, 1.0} : tagFRational{-1.0, 1.0};
    }
    const std::string exposure = ExposureText(speed);

    std::string start = "-";
    double jd = 0.0;
    if (GetDateTime(&jd)) start = StartTimeText(jd);

    std::string fileLine;
    if (!strOrgFileName.empty()) fileLine = std::filesystem::path(strOrgFileName).filename().string() + "\r\n";

    const std::string guide = dGuideValue >= 0 ? CText(Format("%.2f", dGuideValue)) : "-";
    const auto temperature = GetTemperature();
    const std::string temp = temperature ? CText(Format("%.1f", *temperature)) : std::string();
    const std::string w = nOrgWidth > 0 ? std::to_string(nOrgWidth) : "-";
    const std::string h = nOrgHeight > 0 ? std::to_string(nOrgHeight) : "-";

    if (shortText) {
        *shortText = exposure + "秒 " + (gainLabel ? "ゲイン" : "ISO") + sensitivity + " " + w + "x" + h;
        if (temperature) *shortText += " " + temp + "度";
    }
    if (longText) {
        *longText = fileLine + "撮影開始：" + start + "\r\n露出時間：" + exposure + "秒\r\n" +
                    (gainLabel ? "感度　" : "ISO感度 ") + "：" + sensitivity + "\r\nサイズ　：" + w + "x" + h +
                    "\r\nガイド状態：" + guide;
        if (temperature) *longText += "\r\n温度　：" + temp;
    }
    return true;
}

CPanelMemoryDIB::~CPanelMemoryDIB() = default;

// Deletes old header entries from the end, so that a reused bitmap doesn't carry those of its
// previous image. SetImageInfo therefore has to come after Create.
bool CPanelMemoryDIB::Create(int width, int height, int bitCount) {
    while (CHeader::GetCount() > 0) CHeader::DeleteAt(CHeader::GetCount() - 1);
    return CreateBits(width, height, bitCount) != 0;
}

CPanelVmDIB::~CPanelVmDIB() = default;

namespace {

// Area average of the image into `out` (made at tw x th with the image's
// planes and levels): each output pixel is the mean of the source pixels
// whose index falls in its box, [x * w / tw, (x + 1) * w / tw) across and
// likewise down. Rows on the OpenMP threads, one pinned source row at a
// time.
bool ReduceByArea(const CZylImage& image, int tw, int th, CZylImage& out) {
    const int w = image.GetWidth(), h = image.GetHeight(), planes = image.GetPlanes();
    out = CZylImage(image.VmManager(), DataTypeReal32, tw, th, planes, 1.0, 0.0, 1);
    if (out.IsEmpty()) return false;
    for (int p = 0; p < planes; ++p)
        out.SetLevel(p, image.GetLevelMin(p), image.GetLevelMax(p), image.GetLevelGamma(p));
    std::vector<int> x0(std::size_t(tw) + 1);
    // Box edges, computed in 64 bits because x * w can exceed an int. For w = 10 and tw = 4 they
    // are 0, 2, 5, 7, 10, so the boxes hold 2, 3, 2 and 3 pixels with no gap or overlap.
    for (int x = 0; x <= tw; ++x) x0[std::size_t(x)] = int(std::int64_t(x) * w / tw);
    // An OpenMP loop can't be left by return or break, so a failing row only sets this flag and
    // the remaining rows still run.
    std::atomic<bool> ok{true};
#pragma omp parallel for schedule(dynamic, 8)
    for (int y = 0; y < th; ++y) {
        const int r0 = int(std::int64_t(y) * h / th), r1 = std::max(r0 + 1, int(std::int64_t(y + 1) * h / th));
        // The band's rows summed first (contiguous, vectorised), then one
        // pass across for the output row.
        std::vector<float> band(static_cast<std::size_t>(w));
        for (int p = 0; p < planes; ++p) {
            bool read = true;
            for (int r = r0; r < r1 && read; ++r) {
                CVmImage::AutoReleaseHandle pin = image.ScopedHandle();
                const float* row = image.GetImageAdr(0, r, p, CZylImage::ModeReadLock, pin);
                if (!row) {
                    read = false;
                    break;
                }
                float* sum = band.data();
                // The first row overwrites instead of adding, because band is shared by the planes
                // and still holds the sums of the previous one.
                if (r == r0)
                    std::copy(row, row + w, sum);
                else
                    for (int x = 0; x < w; ++x) sum[x] += row[x];
            }
            if (!read) {
                ok = false;
                continue;
            }
            CVmImage::AutoReleaseHandle pin = out.ScopedHandle();
            float* dst = out.GetImageAdr(0, y, p, CZylImage::ModeLock, pin);
            if (!dst) {
                ok = false;
                continue;
            }
            const double rows = double(r1 - r0);
            for (int x = 0; x < tw; ++x) {
                const int a = x0[std::size_t(x)], b = std::max(a + 1, x0[std::size_t(x) + 1]);
                double acc = 0.0;
                for (int i = a; i < b; ++i) acc += band[std::size_t(i)];
                dst[x] = float(acc / (double(b - a) * rows));
            }
        }
    }
    return ok.load();
}

}  // namespace

bool MakeViewBitmap(const CZylImage& image, int viewWidth, int viewHeight, CPanelMemoryDIB& out) {
    if (image.IsEmpty() || viewWidth <= 0 || viewHeight <= 0) return false;
    const int w = image.GetWidth(), h = image.GetHeight();
    // The 1.0 keeps small images from being enlarged. A 4000 x 3000 image in an 800 x 800 view
    // gets the factor 0.2 and becomes 800 x 600.
    const double factor = std::min({1.0, double(viewWidth) / w, double(viewHeight) / h});
    // At least one pixel is kept each way: 5000 x 2 in a 500 x 500 view would otherwise round to a
    // height of 0.
    const int tw = std::max(1, int(w * factor + 0.5)), th = std::max(1, int(h * factor + 0.5));
    try {
        const CZylImage* shown = &image;
        CZylImage reduced;
        if (tw != w || th != h) {
            if (!ReduceByArea(image, tw, th, reduced)) return false;
            shown = &reduced;
        }
        if (!out.Create(tw, th)) return false;
        shown->ToDIB(&out, nullptr);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Taken from the full image, not from `reduced`, which was given only pixels and levels.
    out.SetImageInfo(&image);
    return true;
}

MruBitmapCache::MruBitmapCache(std::shared_ptr<CVmManager> manager) : manager_(std::move(manager)) {
    // The lambda holds `this` to reach manager_ at load time, so the cache must stay at its
    // address while the reader is in use.
    reader_ = [this](const std::string& path, bool view, CZylImage& out) {
        CReadParam param;
        param.SetFileTypeDefaulted(path);
        int autoLevel = 0;
        const int read =
            view ? CZylImageIO::ReadViewImage(manager_, &out, path, &param, DataTypeReal32, &autoLevel, 0, 1, 0)
                 : CZylImageIO::ReadFile(manager_, &out, path, &param, DataTypeReal32, &autoLevel, 0, 0);
        return read == 1 && !out.IsEmpty();
    };
}

MruBitmapCache::~MruBitmapCache() { Empty(); }

// All entries are allocated here, and Add only reuses them. After a failure or a capacity of zero
// or less the cache is empty with capacity_ 0, which makes Add return -1 and Find return null.
bool MruBitmapCache::Create(std::int64_t capacity) {
    Empty();
    if (capacity <= 0) return false;
    try {
        for (std::int64_t i = 0; i < capacity; ++i) pool_.push_back(std::make_unique<Entry>());
    } catch (const std::bad_alloc&) {
        Empty();
        return false;
    }
    capacity_ = capacity;
    return true;
}

void MruBitmapCache::Empty() {
    // The order goes first because its pointers refer to entries owned by the pool. Bitmaps that
    // callers still share live on.
    order_.clear();
    pool_.clear();
    capacity_ = 0;
}

std::ptrdiff_t MruBitmapCache::IndexOf(const std::string& path) const {
    for (std::size_t i = 0; i < order_.size(); ++i)
        if (SamePathNoCase(order_[i]->path, path)) return std::ptrdiff_t(i);
    return -1;
}

std::vector<std::string> MruBitmapCache::Order() const {
    std::vector<std::string> out;
    for (const Entry* e : order_) out.push_back(e->path);
    return out;
}

// The entry is changed only once the new bitmap is complete, so on false it still holds its former
// path and bitmap.
bool MruBitmapCache::Make(Entry* entry, const std::string& path, const CZylImage* image) {
    if (!entry || path.empty() || !image || image->IsEmpty()) return false;
    // A new bitmap every time: a view may still hold the one this entry had.
    auto dib = std::make_shared<CVmDIB>(manager_);
    if (!dib->CreateBits(manager_, image->GetWidth(), image->GetHeight(), 32)) return false;
    image->ToDIB(dib.get(), nullptr);
    entry->dib = std::move(dib);
    entry->path = path;
    return true;
}

// Returns 0, the new entry's place at the front, or -1. Outside this function an entry has a
// bitmap exactly when it is listed in order_, which is how a free one is recognised.
std::int64_t MruBitmapCache::Add(const std::string& path, const CZylImage* image) {
    if (capacity_ <= 0 || path.empty() || !image || image->IsEmpty()) return -1;
    // An older bitmap for the same path is dropped first, so a path is never listed twice and its
    // entry becomes free for the new one.
    if (const auto i = IndexOf(path); i >= 0) {
        Entry* old = order_[std::size_t(i)];
        old->path.clear();
        old->dib.reset();
        order_.erase(order_.begin() + i);
    }
    for (auto& entry : pool_) {
        if (entry->dib) continue;
        // If a free entry can't be filled, the loop below goes on to give up old bitmaps and tries
        // again.
        if (!Make(entry.get(), path, image)) break;
        order_.insert(order_.begin(), entry.get());
        return 0;
    }
    // Evicts from the least recently used end: with capacity 3 and the order C, B, A, adding D
    // reuses A's entry and gives D, C, B. An entry that can't be filled is emptied before the next
    // try, so an Add that fails throughout leaves the cache without bitmaps.
    for (std::size_t i = order_.size(); i-- > 0;) {
        Entry* entry = order_[i];
        const bool made = Make(entry, path, image);
        order_.erase(order_.begin() + std::ptrdiff_t(i));
        if (!made) {
            entry->path.clear();
            entry->dib.reset();
            continue;
        }
        order_.insert(order_.begin(), entry);
        return 0;
    }
    return -1;
}

// The path alone is the key: viewImage matters only when a miss is loaded, and a hit returns
// whichever form was stored. A hit also moves to the front, which protects it from eviction
// longest.
MruBitmapCache::Bitmap MruBitmapCache::Find(const std::string& path, bool load, bool viewImage) {
    if (capacity_ <= 0 || path.empty()) return nullptr;
    if (const auto i = IndexOf(path); i >= 0) {
        Entry* entry = order_[std::size_t(i)];
        if (i > 0) {
            order_.erase(order_.begin() + i);
            order_.insert(order_.begin(), entry);
        }
        return entry->dib;
    }
    if (!load || !reader_) return nullptr;
    try {
        CZylImage image;
        if (!reader_(path, viewImage, image)) return nullptr;
        if (Add(path, &image) != 0) return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Add returned 0, so the front entry is the one just loaded.
    return order_.front()->dib;
}

}  // namespace lumivex::pnl
