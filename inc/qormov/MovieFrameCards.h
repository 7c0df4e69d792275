// The card block a grabbed movie frame gets: SIMPLE, BITPIX, NAXIS, NAXIS1,
// NAXIS2, DATE-OBS, UT, TIMESYS and EXPTIME, each exactly 80 characters.
// Every reader supplies the date, the time and the exposure; the SER
// reader adds the instrument, telescope and observer cards after them.
//
// The time is rounded to milliseconds before it is written and a carry
// goes on into minutes, hours and the date, so no UT card reads "60.000"
// seconds. Texts from a file become valid FITS strings: bytes outside
// printable ASCII turn into "_", single quotes are doubled, and the value
// is cut to its width without splitting a doubled quote.
#pragma once

#include "qormov_core/Export.h"

#include "platform/ADate.h"

#include <cstddef>
#include <string>
#include <string_view>

class CImage;

// `format` with its arguments, padded with blanks or cut to 80 characters.
QORMOV_CORE_EXPORT std::string MovieCard(const char* format, ...) __attribute__((format(printf, 1, 2)));

// `utc` rounded to whole milliseconds, the carry taken into the date.
QORMOV_CORE_EXPORT tagADATE RoundToMilliseconds(tagADATE utc);

// Appends the nine cards to the image's header. Without `utc`, DATE-OBS,
// UT and TIMESYS are left out.
QORMOV_CORE_EXPORT void AddMovieFrameCards(CImage* image, const tagADATE* utc, double exposureSeconds);

// `text` as the inside of a FITS string of at most `width` characters.
QORMOV_CORE_EXPORT std::string FitsStringValue(std::string_view text, std::size_t width);
