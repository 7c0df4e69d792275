// One line of the Trabek2 engine's serialised solution, of which two values
// are edited in place: the image centre, from a horizontal position at an
// instant and site ("center_coor={ra=R,decl=D},scale_per_degree=") and the
// base magnitude of the photometry ("base_magnitude=M,gradient="). All other
// characters stay as they are. Numbers are written and read in the C
// locale whatever the process's locale.
#pragma once

#include "platform/Astro.h"
#include "qorimp/Export.h"

#include <string>

class QORIMP_EXPORT CTrabek2SerializedString : public std::string {
public:
    CTrabek2SerializedString() = default;
    explicit CTrabek2SerializedString(std::string text) : std::string(std::move(text)) {}
    CTrabek2SerializedString(const CTrabek2SerializedString&) = default;
    CTrabek2SerializedString& operator=(const CTrabek2SerializedString&) = default;
    virtual ~CTrabek2SerializedString();

    // The first line of the file; 0 (and empty) when it is empty or the file
    // cannot be opened.
    int Read(const std::string& path);
    void SetPosByJd(double jd, const tagOBS* pObserver, const tagAD* pHorizontal);
    void SetBaseMag(double mag);
    double GetBaseMag() const;
};
