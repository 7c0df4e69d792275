/*
 * Computes minimum, maximum, mean, median and deviation for each pixel position across a series of
 * equally sized frames, and keeps them with a defect flag in records_, line by line. Analyse fills
 * the records from frames, working in bands of lines to limit memory, while ReadCsv fills them
 * from a file written by WriteCsv. MakeMap turns the defect flags into an image. Record i belongs
 * to x = i % width_ and y = i / width_, and the CSV code and the map both rely on that order. Long
 * loops call Abort at intervals, which pumps and tells whether to stop.
 */
#include "qordbt/PixelMapAnalysis.h"

#include "qordbt/BatchText.h"

#include "PlatformMemory.h"
#include "qorcim/FileReplace.h"
#include "qorcim/Header.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorimg/ZylImage.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <new>
#include <string_view>
#include <system_error>

namespace lumivex::bt {

namespace {

constexpr const char* kSizeDiffers = "サイズの異なる画像が含まれます。処理を中止します。";
// Writer and reader share this text, and the reader accepts no other header, so a change here
// makes files written before unreadable. The data lines have one field more than it names, the
// defect flag at the end.
constexpr const char* kHeaderLine = "# x, y, min, max, mean, median, variance";
// Our own text: the reader refuses what does not fit the listed frames.
constexpr const char* kBadCsv = "解析データファイルの内容が正しくありません。\n\n%s";

// NaN ranks below every number, so that the order is total.
bool Less(float a, float b) { return a < b || (std::isnan(a) && !std::isnan(b)); }

// Whether `bytes` more can be had without pushing the machine into swap.
bool Affordable(std::uint64_t bytes) {
    // A reading of 0 counts as unknown and lets the request through; the allocation itself then
    // decides.
    const auto status = platform::ReadMemoryStatus();
    return status.available_physical == 0 || bytes <= status.available_physical;
}

// std::to_chars ignores the locale, so the decimal sign is always a point and cannot be taken for
// the comma between fields. The largest float has 39 digits, which with sign, point and four
// decimals makes 45 characters, within the buffer.
void Append(std::string& out, double value, int decimals) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    out.append(buffer, r.ptr);
}

void Append(std::string& out, long long value) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, r.ptr);
}

std::string_view TrimLeft(std::string_view s, std::string_view chars = " \t") {
    const auto at = s.find_first_not_of(chars);
    return at == std::string_view::npos ? std::string_view{} : s.substr(at);
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// std::from_chars takes neither leading blanks nor a plus sign, so both are removed first. The
// whole field must be used up: 1.5x is refused. The text nan is accepted, which lets the NaN
// statistics of a written file be read again.
bool ParseDouble(std::string_view field, double& value) {
    field = TrimRight(TrimLeft(field));
    if (field.empty()) return false;
    if (field.front() == '+') field.remove_prefix(1);
    const auto r = std::from_chars(field.data(), field.data() + field.size(), value);
    return r.ec == std::errc{} && r.ptr == field.data() + field.size();
}

bool ParseInt(std::string_view field, long long& value) {
    field = TrimRight(TrimLeft(field));
    if (field.empty()) return false;
    const auto r = std::from_chars(field.data(), field.data() + field.size(), value);
    return r.ec == std::errc{} && r.ptr == field.data() + field.size();
}

// One data line: x, y, minimum, maximum, mean, median, deviation, defect.
bool ParseRecord(std::string_view line, long long& x, long long& y, PixelAnalysisRecord& r) {
    std::string_view fields[8];
    int n = 0;
    while (true) {
        const auto comma = line.find(',');
        // Checked before storing, so a ninth field is refused instead of being written past the
        // array.
        if (n == 8) return false;
        fields[n++] = line.substr(0, comma);
        if (comma == std::string_view::npos) break;
        line.remove_prefix(comma + 1);
    }
    if (n != 8) return false;
    double v[5];
    long long defect = 0;
    if (!ParseInt(fields[0], x) || !ParseInt(fields[1], y) || !ParseInt(fields[7], defect)) return false;
    for (int k = 0; k < 5; ++k)
        if (!ParseDouble(fields[2 + k], v[k])) return false;
    r.minimum = float(v[0]);
    r.maximum = float(v[1]);
    r.mean = float(v[2]);
    r.median = float(v[3]);
    r.deviation = float(v[4]);
    r.defect = defect != 0 ? 1 : 0;
    return true;
}

// The comparators of Batcher's odd-even merge sort for n values: the network
// of the next power of two with those touching the padding dropped (the
// padding counts as larger than every value, so they exchange nothing).
std::vector<std::pair<int, int>> SortingNetwork(int n) {
    // For n = 3 the network is built for size 4, and dropping the pairs that reach index 3 leaves
    // (0,1), (0,2), (1,2). The values 3, 2, 1 then go through 2, 3, 1 and 1, 3, 2 to 1, 2, 3. A
    // single frame gives an empty list.
    std::vector<std::pair<int, int>> pairs;
    int size = 1;
    while (size < n) size <<= 1;
    for (int p = 1; p < size; p <<= 1)
        for (int k = p; k >= 1; k >>= 1)
            for (int j = k % p; j <= size - 1 - k; j += 2 * k)
                for (int i = 0; i <= std::min(k - 1, size - j - k - 1); ++i)
                    if ((i + j) / (2 * p) == (i + j + k) / (2 * p) && i + j + k < n)
                        pairs.emplace_back(i + j, i + j + k);
    return pairs;
}

// The statistics of `count` pixels whose values lie frame by frame at
// `rows` (frame m's value of pixel k at rows[m * stride + k]), sorted in
// place across the frames by the network, a pixel per vector lane. The same
// results as PixelStatistics on each pixel's values, NaN-free values only.
void ChunkStatistics(float* rows, std::size_t stride, int frames, int count,
                     const std::vector<std::pair<int, int>>& network, PixelAnalysisRecord* out, float* sums,
                     float* squares) {
    for (const auto& [i, j] : network) {
        float* a = rows + std::size_t(i) * stride;
        float* b = rows + std::size_t(j) * stride;
        for (int k = 0; k < count; ++k) {
            // A NaN in a makes both comparisons false, so lo and hi would both be NaN and the
            // value in b would be lost. That is why the caller must keep NaN out of here.
            const float lo = std::min(a[k], b[k]), hi = std::max(a[k], b[k]);
            a[k] = lo;
            b[k] = hi;
        }
    }
    // The sum runs over the sorted values in float, just as in PixelStatistics. Adding in another
    // order could round differently, and the two would no longer agree.
    std::fill(sums, sums + count, 0.0f);
    for (int m = 0; m < frames; ++m) {
        const float* v = rows + std::size_t(m) * stride;
        for (int k = 0; k < count; ++k) sums[k] += v[k];
    }
    for (int k = 0; k < count; ++k) sums[k] = sums[k] / float(frames);  // the means
    std::fill(squares, squares + count, 0.0f);
    for (int m = 0; m < frames; ++m) {
        const float* v = rows + std::size_t(m) * stride;
        for (int k = 0; k < count; ++k) {
            const double d = double(v[k]) - double(sums[k]);
            squares[k] += float(d * d);
        }
    }
    // After sorting, row 0 holds the minima and the last row the maxima. For an even number of
    // frames the median is the upper of the two middle values: with 4 frames it is row 2.
    const float* median = rows + std::size_t(frames / 2) * stride;
    const float* low = rows;
    const float* high = rows + std::size_t(frames - 1) * stride;
    for (int k = 0; k < count; ++k) {
        PixelAnalysisRecord& r = out[k];
        r.median = median[k];
        r.minimum = low[k];
        r.maximum = high[k];
        r.mean = sums[k];
        r.deviation = std::sqrt(squares[k] / float(frames));
        r.graphX = r.graphY = r.defect = 0;
    }
}

}  // namespace

// Sorts the caller's array in place, so the order of the values is lost. For 1, 2, 3, 6 the median
// is element 2, thus 3; the mean is 3, the squares add up to 14, and the deviation is the root of
// 14 / 4, about 1.87. With n of 0 or less the default record is returned.
PixelAnalysisRecord PixelStatistics(float* values, int n) {
    PixelAnalysisRecord r;
    if (n <= 0) return r;
    // NaN ranks first; without one the plain order is the same and faster.
    if (std::any_of(values, values + n, [](float v) { return std::isnan(v); }))
        std::sort(values, values + n, Less);
    else if (n <= 64)
        for (int i = 1; i < n; ++i) {  // insertion: the fastest for a few values
            const float v = values[i];
            int j = i;
            for (; j > 0 && values[j - 1] > v; --j) values[j] = values[j - 1];
            values[j] = v;
        }
    else
        std::sort(values, values + n);
    // With a NaN among the values the minimum, mean and deviation become NaN, while the maximum
    // stays a number as long as one value is a number.
    r.median = values[n / 2];
    r.minimum = values[0];
    r.maximum = values[n - 1];
    float sum = 0;
    for (int i = 0; i < n; ++i) sum += values[i];
    const float mean = sum / float(n);
    float squares = 0;
    for (int i = 0; i < n; ++i) {
        const double d = double(values[i]) - double(mean);
        squares += float(d * d);
    }
    r.mean = mean;
    r.deviation = std::sqrt(squares / float(n));
    return r;
}

// abort_ is read after the pump, so a request that arrives during the pump counts at once.
bool PixelMapAnalysis::Abort() {
    if (pump_) pump_();
    if (abort_) processing_ = false;
    return abort_;
}

int PixelMapAnalysis::DefectCount() const {
    return int(std::count_if(records_.begin(), records_.end(), [](const auto& r) { return r.defect != 0; }));
}

// Reads frame 0 once for the size, then all frames again in each pass, so the reader must be able
// to deliver the same frame repeatedly. Frames differing in size end the analysis.
PixelMapAnalysis::Outcome PixelMapAnalysis::Analyse(int frames, const FrameReader& read) {
    if (frames <= 0 || !read) return Outcome::NoFrames;
    auto first = read(0);
    if (!first || first->GetWidth() <= 0 || first->GetHeight() <= 0) return Outcome::NoImage;
    const int w = first->GetWidth(), h = first->GetHeight();
    // Released before memory is measured, so that this frame does not count against the buffer.
    first.reset();
    const std::uint64_t pixels = std::uint64_t(w) * std::uint64_t(h);
    // For 10 frames of 4000 x 3000 a band takes 4000 * 200 * 10 * 4 = 32,000,000 bytes, and there
    // are 15 bands. With 1,000,000,000 bytes free a quarter holds 7 bands, so passes cover 1400
    // lines and three are needed.
    const std::uint64_t bandBytes = std::uint64_t(w) * kBandHeight * std::uint64_t(frames) * sizeof(float);
    const std::uint64_t recordBytes = pixels * sizeof(PixelAnalysisRecord);
    // A file frame is read whole for each pass: as many 200-line bands as a
    // quarter of the free memory holds go into one pass, so that the frames
    // are read once when the machine allows it, and once per band at worst.
    const std::uint64_t available = platform::ReadMemoryStatus().available_physical;
    const int bandsTotal = (h + kBandHeight - 1) / kBandHeight;
    int bandsPerPass = 1;
    if (bandsPerPass_ > 0)
        bandsPerPass = std::min(bandsPerPass_, bandsTotal);
    else if (available > recordBytes + bandBytes)
        bandsPerPass = int(std::clamp<std::uint64_t>((available / 4) / std::max<std::uint64_t>(bandBytes, 1), 1,
                                                     std::uint64_t(bandsTotal)));
    std::vector<float> buffer;
    // The former records are released before the new ones are allocated, so an earlier analysis is
    // gone from here on, whatever the outcome.
    records_.clear();
    records_.shrink_to_fit();
    width_ = height_ = 0;
    try {
        // Pixel numbers are handled as int elsewhere, for instance in WriteCsv, so larger images
        // are refused. Throwing here sends both refusals through the same handler as a failed
        // allocation.
        if (pixels > std::uint64_t(std::numeric_limits<int>::max()) || !Affordable(recordBytes + bandBytes))
            throw std::bad_alloc();
        records_.assign(std::size_t(pixels), PixelAnalysisRecord{});
        buffer.assign(std::size_t(bandBytes / sizeof(float)) * std::size_t(bandsPerPass), 0.0f);
    } catch (const std::bad_alloc&) {
        records_.clear();
        records_.shrink_to_fit();
        ShowMessage(LoadString(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONWARNING);
        return Outcome::NoMemory;
    }
    width_ = w;
    height_ = h;
    const int passHeight = kBandHeight * bandsPerPass;
    // The stride is that of a full band even for a shorter last band, so the offsets follow one
    // rule throughout.
    const std::size_t bandPixels = std::size_t(kBandHeight) * w;
    constexpr int kChunk = 1000;  // pixels between two pumps
    // Depends only on the number of frames, so one network serves all pixels.
    const auto network = SortingNetwork(frames);
    std::vector<float> sums(kChunk), squares(kChunk), pixel(static_cast<std::size_t>(frames));
    for (int pass = 0; pass < h; pass += passHeight) {
        const int passEnd = std::min(pass + passHeight, h);
        for (int m = 0; m < frames; ++m) {
            auto frame = read(m);
            if (!frame) return Outcome::NoImage;  // never the values of another frame
            if (frame->GetWidth() != w || frame->GetHeight() != h) {
                ShowMessage(kSizeDiffers, MB_OK | MB_ICONWARNING);
                return Outcome::SizeDiffers;
            }
            // Band by band, frame after frame: a band's frame is one run of
            // its lines, as the statistics read it.
            for (int y = pass; y < passEnd; ++y) {
                const float* line = frame->GetImageAdr(0, y, 0, CZylImage::ModeRead, nullptr);
                const int band = (y - pass) / kBandHeight;
                float* to = buffer.data() + (std::size_t(band) * frames + m) * bandPixels +
                            std::size_t((y - pass) % kBandHeight) * w;
                // A line that is not available is filled with zeros, since the buffer may still
                // hold sorted values of the previous pass.
                if (line)
                    std::copy(line, line + w, to);
                else
                    std::fill(to, to + w, 0.0f);
            }
            if (abort_) return Outcome::Aborted;
        }
        for (int g = pass; g < passEnd; g += kBandHeight) {
            const int e = std::min(g + kBandHeight, h);
            (void)Abort();
            Report(std::max(5, int(double(g) / h * 100)));
            const int count = (e - g) * w;
            float* rows = buffer.data() + std::size_t((g - pass) / kBandHeight) * frames * bandPixels;
            for (int p0 = 0; p0 < count; p0 += kChunk) {
                const int n = std::min(kChunk, count - p0);
                PixelAnalysisRecord* out = records_.data() + std::size_t(g) * w + p0;
                // One NaN sends the whole chunk through the slower path pixel by pixel, while the
                // other chunks keep the fast one. The scan has to come before ChunkStatistics,
                // which reorders the buffer.
                bool nan = false;
                for (int m = 0; m < frames && !nan; ++m)
                    nan =
                        std::any_of(rows + std::size_t(m) * bandPixels + p0,
                                    rows + std::size_t(m) * bandPixels + p0 + n, [](float v) { return std::isnan(v); });
                if (!nan) {
                    ChunkStatistics(rows + p0, bandPixels, frames, n, network, out, sums.data(), squares.data());
                } else {
                    for (int k = 0; k < n; ++k) {
                        for (int m = 0; m < frames; ++m)
                            pixel[std::size_t(m)] = rows[std::size_t(m) * bandPixels + p0 + k];
                        out[k] = PixelStatistics(pixel.data(), frames);
                    }
                }
                (void)Abort();
                if (abort_) return Outcome::Aborted;
            }
        }
    }
    Report(0);
    return Outcome::Done;
}

// Writes the source files, the header line and one line per record. Failures return CannotOpen,
// with the cause in writeCode_ and writeError_; an abort returns Aborted and skips Commit, so the
// target is not replaced.
PixelMapAnalysis::Outcome PixelMapAnalysis::WriteCsv(const std::string& path, const std::vector<std::string>& files) {
    // Written beside the file and put in its place once complete: an
    // earlier analysis of that name stays until then, and after a failure.
    writeCode_ = writeError_ = 0;
    FileReplace replace(path);
    const auto failed = [&](int code, int error) {
        writeCode_ = code, writeError_ = error;
        Report(0);
        return Outcome::CannotOpen;
    };
    if (replace.status() != FileReplace::kOk) return failed(replace.status(), replace.error());
    std::FILE* out = std::fopen(replace.temporary().c_str(), "wb");
    if (!out) return failed(FileReplace::kWriteError, errno);
    // errno is passed in as an argument, so it is taken before fclose can change it.
    const auto discard = [&](Outcome outcome, int error) {
        std::fclose(out);
        if (outcome == Outcome::CannotOpen) return failed(FileReplace::kWriteError, error);
        Report(0);
        return outcome;
    };
    Report(5);
    (void)Abort();
    std::string text;
    // The names are written in the order given, but ReadCsv takes the last one listed as row 0 and
    // returns them reversed. For a round trip the caller has to pass the rows from last to first.
    for (const std::string& f : files) text += "# file = " + f + "\r\n";
    text += kHeaderLine;
    text += "\r\n";
    const int n = int(records_.size());
    // Gives about twenty progress steps; the lower limit of 1 avoids a division by zero below for
    // fewer than 20 records.
    const int step = std::max(1, n / 20);
    for (int i = 0; i < n; ++i) {
        const PixelAnalysisRecord& r = records_[std::size_t(i)];
        Append(text, i % width_);
        text += ',';
        Append(text, i / width_);
        for (const auto& [value, decimals] :
             {std::pair<float, int>{r.minimum, 1}, {r.maximum, 1}, {r.mean, 2}, {r.median, 1}, {r.deviation, 4}}) {
            text += ',';
            Append(text, double(value), decimals);
        }
        text += r.defect ? ",1\r\n" : ",0\r\n";
        if (i % step == 0) Report(std::max(5, int(double(i) / n * 100)));
        // Text is gathered and written every 500 records, which also sets how often an abort is
        // noticed. At i = 0 the file list and header go out with the first record.
        if (i % 500 == 0) {
            if (std::fwrite(text.data(), 1, text.size(), out) != text.size())
                return discard(Outcome::CannotOpen, errno);
            text.clear();
            if (Abort()) return discard(Outcome::Aborted, 0);
        }
    }
    // Writes what has gathered since the last block. Flushing brings a full disk to light before
    // the file takes its final place.
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0)
        return discard(Outcome::CannotOpen, errno);
    // The stream is gone after fclose even if that fails, so failed is used here and not discard,
    // which would close it twice.
    if (std::fclose(out) != 0) return failed(FileReplace::kWriteError, errno);
    if (const int code = replace.Commit(); code != FileReplace::kOk) return failed(code, replace.error());
    Report(0);
    return Outcome::Done;
}

// Everything is read into local variables, and files, records_ and the size change only once the
// whole file has been accepted. A refused or aborted read therefore leaves the present analysis as
// it was. The file does not state the image size, so sizeOf must supply it for row 0.
PixelMapAnalysis::Outcome PixelMapAnalysis::ReadCsv(
    const std::string& path, std::vector<std::string>& files,
    const std::function<bool(const std::string& row0, int& width, int& height)>& sizeOf) {
    Report(5);
    (void)Abort();
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        Report(0);
        return Outcome::CannotOpen;
    }
    // Only malformed content gets its message here; the other outcomes are reported before the
    // call or left to the caller.
    auto refuse = [&](Outcome outcome) {
        std::fclose(in);
        Report(0);
        if (outcome == Outcome::Malformed) {
            std::string text = kBadCsv;
            text.replace(text.find("%s"), 2, path);
            ShowMessage(text, MB_OK | MB_ICONWARNING);
        }
        return outcome;
    };
    std::vector<std::string> listed;  // in the file's order
    std::vector<PixelAnalysisRecord> records;
    bool header = false;
    int w = 0, h = 0;
    std::size_t n = 0, count = 0, step = 1;
    std::string line;
    // Lines of any length, ended by LF with an optional CR before it.
    auto next = [&]() {
        line.clear();
        // c is an int so that EOF stays distinct from a byte of value 255.
        int c;
        while ((c = std::fgetc(in)) != EOF && c != '\n') line.push_back(char(c));
        // A last line without a line end still counts; reading stops only when nothing is left.
        if (c == EOF && line.empty()) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    };
    while (next()) {
        std::string_view s = TrimLeft(line);
        if (s.empty()) continue;
        if (s.front() == '#') {
            if (TrimRight(s) == kHeaderLine) {
                if (header || !records.empty()) return refuse(Outcome::Malformed);
                header = true;
                continue;
            }
            // Accepts loose spellings such as "## File = a.fts". A comment like "# filename" has
            // no equals sign after the first four letters and is ignored, as are other comments.
            s = TrimLeft(s, " \t#");
            if (s.size() >= 4 && std::equal(s.begin(), s.begin() + 4, "file", [](char a, char b) {
                    return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
                })) {
                s = TrimLeft(s.substr(4));
                if (!s.empty() && s.front() == '=') {
                    if (header) return refuse(Outcome::Malformed);  // file lines come first
                    listed.emplace_back(TrimLeft(s, " \t="));
                }
            }
            continue;
        }
        if (!header) return refuse(Outcome::Malformed);
        // Runs once, at the first data line, when the list of files is complete.
        if (records.empty() && n == 0) {
            if (listed.empty() || !sizeOf || !sizeOf(listed.back(), w, h) || w <= 0 || h <= 0)
                return refuse(Outcome::NoImage);
            n = std::size_t(w) * std::size_t(h);
            try {
                if (!Affordable(n * sizeof(PixelAnalysisRecord))) throw std::bad_alloc();
                records.reserve(n);
            } catch (const std::bad_alloc&) {
                ShowMessage(LoadString(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONWARNING);
                return refuse(Outcome::NoMemory);
            }
            step = std::max<std::size_t>(1, n / 20);
        }
        long long x = 0, y = 0;
        PixelAnalysisRecord r;
        // Records must come without gaps, line by line: in an image 2 wide the third record has to
        // be x = 0, y = 1. The test of count comes first, so surplus lines are refused before they
        // are stored.
        if (count >= n || !ParseRecord(s, x, y, r) || x != static_cast<long long>(count % w) ||
            y != static_cast<long long>(count / w))
            return refuse(Outcome::Malformed);
        records.push_back(r);
        ++count;
        if (count % step == 0) Report(int(double(count) / n * 100));
        if (count % 500 == 0 && Abort()) return refuse(Outcome::Aborted);
    }
    // Catches a file cut short as well as one without any data line.
    if (n == 0 || count != n) return refuse(Outcome::Malformed);
    std::fclose(in);
    records_ = std::move(records);
    width_ = w;
    height_ = h;
    // The list is turned round so that the last file named becomes row 0, the same one whose size
    // was asked for.
    files.assign(listed.rbegin(), listed.rend());
    Report(0);
    return Outcome::Done;
}

// Draws defective pixels as 255 and all others as 0 in a single plane the size of the analysis.
// Returns null if there are no records, memory runs out or a line cannot be written. The sources
// serve only for the history, not for the pixels.
std::unique_ptr<CZylImage> PixelMapAnalysis::MakeMap(const std::shared_ptr<CVmManager>& manager, const CZylImage& row0,
                                                     const std::vector<Source>& sources) const {
    if (records_.empty()) return nullptr;
    std::unique_ptr<CZylImage> map;
    try {
        map = std::make_unique<CZylImage>(manager, DataTypeReal32, width_, height_, 1, 1.0, 0.0, 1);
        if (!map->GetVmImage()) return nullptr;
        // The map takes over the header of row 0.
        if (row0.GetHeader() && map->GetHeader()) *map->GetHeader() = *row0.GetHeader();
        for (int y = 0; y < height_; ++y) {
            float* line = map->GetImageAdr(0, y, 0, CZylImage::ModeWrite, nullptr);
            if (!line) return nullptr;
            for (int x = 0; x < width_; ++x) line[x] = records_[std::size_t(y) * width_ + x].defect ? 255.0f : 0.0f;
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    (void)map->SetLevel(0, 0.0, 255.0);
    if (map->History()) {
        StackHistoryCommitter committer(map.get(), "pixel_mapping_analyze", {}, nullptr);
        committer.set_style(StackHistoryCommitter::RepresentStyle::SourceList);
        for (const Source& s : sources) {
            // A source held in memory is passed as an image, the others by their path.
            if (s.image)
                committer.add(s.image, {});
            else
                committer.add(std::filesystem::path(s.path), {});
        }
        committer.commit();
    }
    return map;
}

// Replaces characters that Windows does not allow in file names, so that the model can be part of
// one: A/B:C becomes A_B_C.
std::string PixelMapAnalysis::CameraText(const std::string& model) {
    std::string text = model;
    for (char& c : text)
        if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) c = '_';
    return text;
}

// Joins the parts as stem_camera_date.ext, with the date in local time. tm_year counts from 1900
// and tm_mon from 0, hence the additions; if the time cannot be converted, zeros take the place of
// the date.
std::string PixelMapAnalysis::DefaultName(const std::string& stem, const std::string& camera, std::time_t when,
                                          const std::string& ext) {
    std::tm local{};
    const bool ok = localtime_r(&when, &local) != nullptr;
    char date[32];
    std::snprintf(date, sizeof date, "%4d%02d%02d", ok ? local.tm_year + 1900 : 0, ok ? local.tm_mon + 1 : 0,
                  ok ? local.tm_mday : 0);
    return stem + "_" + camera + "_" + date + "." + ext;
}

// 25 defects in 10000 pixels give "25/10000 (0.2500%)". Without pixels the share is shown as 0 and
// nothing is divided by zero.
std::string PixelMapAnalysis::CountText(int defects, int pixels) {
    std::string text;
    Append(text, defects);
    text += '/';
    Append(text, pixels);
    text += " (";
    Append(text, pixels > 0 ? double(defects) / pixels * 100.0 : 0.0, 4);
    text += "%)";
    return text;
}

}  // namespace lumivex::bt
