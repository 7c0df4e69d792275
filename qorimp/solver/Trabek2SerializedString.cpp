/*
 * Holds one line of text read from a file and replaces or reads single values inside it. An edit
 * looks for a head and a tail marker, keeps the text up to the end of the head and from the start
 * of the tail, and puts the new number between them. If a marker is absent, or the tail begins
 * before the head ends, the text stays as it was. Read has to succeed first, since the setters do
 * nothing on an empty string.
 */
#include "qorimp/Trabek2SerializedString.h"

#include "AstroCalc.h"
#include "qorimp/CoordConvert.h"

#include <charconv>
#include <fstream>

namespace {

constexpr char kCentreHead[] = "center_coor={ra=";
constexpr char kCentreTail[] = "},scale_per_degree=";
constexpr char kMagHead[] = "base_magnitude=";
constexpr char kMagTail[] = ",gradient=";

std::string Scientific16(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 16);
    return std::string(buf, r.ptr);
}

std::string Fixed6(double v) {
    char buf[400];
    // The largest double has 309 digits before the point, so 400 bytes also hold the sign, the
    // point and six decimals.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    return std::string(buf, r.ptr);
}

}  // namespace

CTrabek2SerializedString::~CTrabek2SerializedString() = default;

int CTrabek2SerializedString::Read(const std::string& path) {
    clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    std::string line;
    std::getline(in, line);
    // Binary mode keeps the CR of a CRLF line end, so it is cut here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) return 0;
    assign(line);
    return 1;
}

void CTrabek2SerializedString::SetPosByJd(double jd, const tagOBS* pObserver, const tagAD* pHorizontal) {
    if (empty() || !pHorizontal) return;
    const size_type head = find(kCentreHead);
    const size_type tail = find(kCentreTail);
    // sizeof counts the closing NUL of the marker, hence the minus 1.
    if (head == npos || tail == npos || tail < head + sizeof kCentreHead - 1) return;
    tagATIME t;
    lumivex::astro::SetATimeJd(jd, 0.0, pObserver, &t);
    tagAD eq;
    CCoordConvert::AzElToRaDc(t, *pHorizontal, &eq);
    std::string text = substr(0, head + sizeof kCentreHead - 1);
    text += Scientific16(eq.lon);
    text += ",decl=";
    text += Scientific16(eq.lat);
    text += substr(tail);
    assign(text);
}

void CTrabek2SerializedString::SetBaseMag(double mag) {
    if (empty()) return;
    const size_type head = find(kMagHead);
    const size_type tail = find(kMagTail);
    if (head == npos || tail == npos || tail < head + sizeof kMagHead - 1) return;
    std::string text = substr(0, head + sizeof kMagHead - 1) + Fixed6(mag) + substr(tail);
    assign(text);
}

double CTrabek2SerializedString::GetBaseMag() const {
    const size_type head = find(kMagHead);
    const size_type tail = find(kMagTail);
    if (empty() || head == npos || tail == npos) return 0.0;
    const size_type from = head + sizeof kMagHead - 1;
    if (tail < from) return 0.0;
    const char* p = data() + from;
    const char* e = data() + tail;
    while (p < e && (*p == ' ' || *p == '\t')) ++p;
    // std::from_chars accepts no leading plus sign.
    if (p < e && *p == '+') ++p;
    double v = 0.0;
    auto r = std::from_chars(p, e, v);
    return r.ec == std::errc() ? v : 0.0;
}
