// The movie-frame card block.
#include "qormov/MovieFrameCards.h"

#include "AstroDate.h"
#include "platform/CLocaleText.h"
#include "qorcim/Header.h"
#include "qorcim/Image.h"

#include <cmath>
#include <cstdarg>
#include <algorithm>

// Takes printf-style arguments, which must match the format in type and number. The result is one
// header record of exactly 80 bytes.
std::string MovieCard(const char* format, ...) {
    // Numbers in the "C" locale whatever the process's is; the card is
    // first cut to 80 characters, then padded.
    va_list args;
    va_start(args, format);
    std::string card = lumivex::text::vformat_c(format, args);
    va_end(args);
    card.resize(80, ' ');
    return card;
}

// Rounding comes before the time is split into printed fields, so the seconds card cannot read
// 60.000. With 59.9996 s, ms is 60000: AddSeconds gets 60 and the remainder added is 0.
tagADATE RoundToMilliseconds(tagADATE utc) {
    const double second = std::isfinite(utc.second) ? std::max(utc.second, 0.0) : 0.0;
    const long long ms = std::llround(second * 1000.0);
    utc.second = 0.0;
    // Whole seconds carry exactly; the fraction is added afterwards, so it
    // never reaches the next minute.
    lumivex::astro::AddSeconds(utc, static_cast<double>(ms / 1000));
    utc.second += static_cast<double>(ms % 1000) / 1000.0;
    return utc;
}

// Does nothing without an image or a header; a null utc leaves out only the three time cards. The
// first five cards keep the order FITS demands: SIMPLE, BITPIX, NAXIS, then the axes.
void AddMovieFrameCards(CImage* image, const tagADATE* utc, double exposureSeconds) {
    if (!image || !image->GetHeader()) return;
    CHeader* h = image->GetHeader();
    h->Add(MovieCard("SIMPLE  = %20.20s", "T"));
    h->Add(MovieCard("BITPIX  = %20d / # of bits storing pixel values", static_cast<int>(image->GetBitsPixel())));
    h->Add(MovieCard("NAXIS   = %20d / # of axes in frame", 2));
    h->Add(MovieCard("NAXIS1  = %20d / # of pixels/row", image->GetWidth()));
    h->Add(MovieCard("NAXIS2  = %20d / # of rows in frame", image->GetHeight()));
    if (utc) {
        // Both cards print from this one rounded value, so a carry past midnight shows in the date
        // as well as the time.
        const tagADATE t = RoundToMilliseconds(*utc);
        const std::string date = lumivex::text::format_c("%04d-%02d-%02d", t.year, t.month, t.day);
        const std::string time = lumivex::text::format_c("%02d:%02d:%06.3f", t.hour, t.minute, t.second);
        h->Add(MovieCard("DATE-OBS= '%-10.10s'         / Observation start date (YYYY-MM-DD)", date.c_str()));
        h->Add(MovieCard("UT      = '%-12.12s'       / Typical UTC at exposure (HH:MM:SS.S)", time.c_str()));
        h->Add(MovieCard("TIMESYS = 'UTC     '           / Time System used in this header"));
    }
    // A NaN or infinity would print as a word, which is no FITS number, so it becomes 0.00.
    if (!std::isfinite(exposureSeconds)) exposureSeconds = 0.0;
    h->Add(MovieCard("EXPTIME = %20.2f / Exposure time (sec)", exposureSeconds));
}

// Gives the inside of a FITS string, without enclosing quotes or padding. A quote is doubled and
// counts as two towards width, and a pair is never split: "ab'" at width 3 gives "ab". Other bytes
// outside printable ASCII become one underscore each.
std::string FitsStringValue(std::string_view text, std::size_t width) {
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        const std::size_t need = c == '\'' ? 2 : 1;
        if (out.size() + need > width) break;
        if (c == '\'')
            out += "''";
        else
            out += (u >= 0x20 && u < 0x7F) ? c : '_';
    }
    return out;
}
