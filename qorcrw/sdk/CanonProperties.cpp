// The camera SDK's property reads over a property source: the required
// cards and one comment card per property, with the header's camera
// metadata and the light-source rule; and the source LibRaw fills.
#include "qorcrw/CanonProperties.h"

#include "platform/CLocaleText.h"
#include "qorcim/Header.h"
#include "qorcim/Image.h"
#include "qorcrw/Crw.h"

#include <libraw/libraw.h>

#include <cmath>
#include <cstring>
#include <ctime>

using lumivex::text::format_c;

// Property values travel as raw bytes under a numeric id, and the functions here turn them into
// header cards. OpenLibRawProperties fills a CanonPropertyMap through SetText and SetWords;
// MakeRequiredFitsHeader and RAWInfo work on a CanonPropertySource and fetch each value with Read,
// which asks for the size first and the bytes second. MakeRequiredFitsHeader gives up when time,
// shutter or product is missing, while RAWInfo passes over what it cannot read. Both answer 0 on
// success and 4 on failure.
CanonPropertySource::~CanonPropertySource() = default;

std::optional<std::uint32_t> CanonPropertyMap::querySize(std::uint32_t id) {
    const auto it = values_.find(id);
    if (it == values_.end()) return std::nullopt;
    return static_cast<std::uint32_t>(it->second.size());
}

bool CanonPropertyMap::read(std::uint32_t id, void* buffer, std::uint32_t size) {
    const auto it = values_.find(id);
    // A request shorter than the stored value copies its first bytes; a longer one is refused
    // whole, so the buffer is never partly filled.
    if (it == values_.end() || buffer == nullptr || size > it->second.size()) return false;
    std::memcpy(buffer, it->second.data(), size);
    return true;
}

void CanonPropertyMap::SetText(std::uint32_t id, const std::string& text) {
    std::vector<std::uint8_t> v(text.begin(), text.end());
    // The closing zero counts towards the size: a two-letter text is stored and reported as three
    // bytes.
    v.push_back(0);
    Set(id, std::move(v));
}

void CanonPropertyMap::SetWords(std::uint32_t id, std::initializer_list<std::int64_t> words) {
    std::vector<std::uint8_t> v;
    // Each word is cut to its low 32 bits and stored lowest byte first: 250 becomes FA 00 00 00
    // and -1 becomes four FF bytes, which Word reads back as -1 on a little-endian machine.
    for (const auto w : words)
        for (int i = 0; i < 4; ++i) v.push_back(std::uint8_t(std::uint32_t(w) >> (8 * i)));
    Set(id, std::move(v));
}

namespace {

std::optional<std::vector<std::uint8_t>> Read(CanonPropertySource& s, std::uint32_t id) {
    const auto size = s.querySize(id);
    if (!size) return std::nullopt;
    std::vector<std::uint8_t> v(*size);
    if (!s.read(id, v.data(), *size)) return std::nullopt;
    return v;
}

// A word beyond the end reads as 0, the same as a stored 0, so callers that must tell the two
// apart check the size first.
std::int32_t Word(const std::vector<std::uint8_t>& v, std::size_t i) {
    std::int32_t w = 0;
    if (v.size() >= 4 * (i + 1)) std::memcpy(&w, v.data() + 4 * i, 4);
    return w;
}

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    // A text of spaces alone becomes empty, which RAWInfo takes as nothing to show.
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// A seconds value as the SDK's shutter rational: 1/n below one second.
void SetShutter(CanonPropertyMap& m, double t) {
    // 0.004 s is stored as 1/250 and 2.5 s as 25/10. The denominator is rounded to a whole number,
    // so 0.3 s becomes 1/3.
    if (t > 0 && t < 1)
        m.SetWords(0x0406, {1, std::llround(1.0 / t)});
    else
        m.SetWords(0x0406, {std::llround(t * 10), 10});
}

}  // namespace

namespace lumivex::canon {

int MakeRequiredFitsHeader(CImage* image, CanonPropertySource& source) {
    if (image == nullptr) return 4;
    CCrw::CanonShot shot;
    const auto time = Read(source, 0x0006);
    // Six words of four bytes, year to second; a seventh word, as OpenLibRawProperties stores it,
    // is accepted and not used.
    if (!time || time->size() < 24) return 4;
    const auto shutter = Read(source, 0x0406);
    if (!shutter || shutter->size() < 8) return 4;
    const auto product = Read(source, 0x0002);
    if (!product) return 4;
    shot.utc = CCrw::CameraClockToUtc(Word(*time, 0), Word(*time, 1), Word(*time, 2), Word(*time, 3), Word(*time, 4),
                                      Word(*time, 5));
    const auto den = std::uint32_t(Word(*shutter, 1));
    // The quotient passes through single precision, so 1/250 is kept as the float nearest 0.004,
    // about 0.00400000019. A zero denominator leaves the exposure at its initial value.
    if (den != 0) shot.exposure = double(float(double(Word(*shutter, 0)) / double(den)));
    // The name ends at the first zero or at the end of the value, so a text without a closing zero
    // is not read past its bytes.
    shot.model = std::string(reinterpret_cast<const char*>(product->data()),
                             strnlen(reinterpret_cast<const char*>(product->data()), product->size()));
    // Aperture and focal length are optional: a missing, short or non-positive value leaves the
    // shot's field as it was and the call still succeeds.
    if (const auto a = Read(source, 0x0405); a && a->size() >= 8 && Word(*a, 0) > 0 && Word(*a, 1) != 0) {
        shot.fnumber[0] = Word(*a, 0), shot.fnumber[1] = std::uint32_t(Word(*a, 1));
    }
    if (const auto f = Read(source, 0x0409); f && f->size() >= 8 && Word(*f, 0) > 0 && Word(*f, 1) != 0) {
        shot.focal[0] = Word(*f, 0), shot.focal[1] = std::uint32_t(Word(*f, 1));
    }
    // The image is first touched here, after every required value was found, so the failures above
    // leave it unchanged.
    CCrw::WriteCanonCards(image, shot);
    return 0;
}

int RAWInfo(CImage* image, CanonPropertySource& source, const std::string& kind) {
    if (image == nullptr || image->GetHeader() == nullptr) return 4;
    CHeader* h = image->GetHeader();
    std::size_t count = 0;
    const CCrw::PropertyEntry* table = CCrw::PropertyTable(&count);
    std::optional<std::string> keptTemperature;
    // The table's order is the order of the cards, and the light-source rule depends on it: 0x0106
    // has to come before 0x0107.
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t id = table[i].id;
        const auto value = Read(source, id);
        if (!value) continue;  // a failing entry is skipped
        const auto text = CCrw::GetPropertyString_EDSDK(id, std::uint32_t(value->size()), value->data(), false);
        const std::string t = text ? Trim(*text) : std::string();
        // An empty text drops the card and the header field alike. An aperture of 1/2 has an empty
        // text, so it never reaches SetExposureFNumber.
        if (t.empty()) continue;
        // The widths add up to one 80-character FITS card: 8 for the keyword and its space, 6 for
        // the bracketed kind and a space, 30 for the name, 3 for the equals sign and 33 for the
        // value.
        CCrw::AddFitsHeader(image,
                            format_c("COMMENT [%-3.3s] %-30.30s = %-33.33s", kind.c_str(), table[i].name, t.c_str()));
        const auto rational = [&](tagFRational* r) {
            if (value->size() < 8 || Word(*value, 0) <= 0 || Word(*value, 1) == 0) return false;
            *r = {double(Word(*value, 0)), double(std::uint32_t(Word(*value, 1)))};
            return true;
        };
        tagFRational r;
        switch (id) {
            case 0x0002: h->SetCameraModel(t); break;
            case 0x0005: h->SetCameraMaker(t); break;
            case 0x0406:
                if (rational(&r)) h->SetExposureShutterSpeed(r);
                break;
            case 0x0405:
                if (rational(&r)) h->SetExposureFNumber(r);
                break;
            case 0x0409:
                if (rational(&r)) h->SetFocalLength(r);
                break;
            case 0x0402:
                if (Word(*value, 0) != 0) h->SetISO(std::uint16_t(Word(*value, 0)));
                break;
            case 0x0106: {
                // The card above carries the English text; the header's light source takes the
                // Japanese one, hence the second call.
                const auto jp = CCrw::GetPropertyString_EDSDK(id, std::uint32_t(value->size()), value->data(), true);
                if (jp && !jp->empty()) {
                    // Value 9 says just that a colour temperature was set, so its text waits for
                    // the kelvin figure: 5200 under 0x0107 gives 色温度(5200K).
                    if (Word(*value, 0) == 9)
                        keptTemperature = *jp;
                    else
                        h->SetLightSource(*jp);
                }
                break;
            }
            case 0x0107:
                if (keptTemperature) {
                    h->SetLightSource(format_c("%s(%sK)", keptTemperature->c_str(), t.c_str()));
                    keptTemperature.reset();
                }
                break;
            default: break;
        }
    }
    return 0;
}

}  // namespace lumivex::canon

std::unique_ptr<CanonPropertyMap> OpenLibRawProperties(const std::filesystem::path& path) {
    auto raw = std::make_unique<LibRaw>();
    if (raw->open_file(path.c_str()) != LIBRAW_SUCCESS) return nullptr;
    const auto& d = raw->imgdata;
    auto m = std::make_unique<CanonPropertyMap>();
    m->SetText(0x0002, std::string(d.idata.make) + " " + d.idata.model);
    m->SetText(0x0005, d.idata.make);
    const std::time_t stamp = d.other.timestamp;
    std::tm f{};
    // The timestamp is broken down in the process's local time zone; without a usable one the
    // property stays unset and MakeRequiredFitsHeader answers 4.
    if (stamp > 0 && localtime_r(&stamp, &f))
        m->SetWords(0x0006, {f.tm_year + 1900, f.tm_mon + 1, f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec, 0});
    if (d.other.shutter > 0) SetShutter(*m, d.other.shutter);
    if (d.other.aperture > 0) m->SetWords(0x0405, {std::llround(d.other.aperture * 10), 10});
    if (d.other.focal_len > 0) {
        // An unknown end of the lens range falls back to the focal length itself, since the text
        // for 0x0409 needs all three rationals. A 50 mm shot without lens data stores 500/10 three
        // times and shows no range.
        const double lo = d.lens.MinFocal > 0 ? d.lens.MinFocal : d.other.focal_len;
        const double hi = d.lens.MaxFocal > 0 ? d.lens.MaxFocal : d.other.focal_len;
        m->SetWords(0x0409,
                    {std::llround(d.other.focal_len * 10), 10, std::llround(lo * 10), 10, std::llround(hi * 10), 10});
    }
    if (d.other.iso_speed > 0) m->SetWords(0x0402, {std::llround(d.other.iso_speed)});
    if (d.lens.Lens[0]) m->SetText(0x040D, d.lens.Lens);
    if (d.other.artist[0]) m->SetText(0x0418, d.other.artist);
    const char* serial = d.shootinginfo.BodySerial;
    // Nine digits at most keep the number inside a signed 32-bit word; a serial with letters or
    // more digits is left out.
    if (serial[0] && std::strspn(serial, "0123456789") == std::strlen(serial) && std::strlen(serial) <= 9)
        m->SetWords(0x0015, {std::atoll(serial)});
    return m;
}
