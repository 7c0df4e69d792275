// The card list of CHeader: storage, lookup, typed value reads, history
// block removal and the reading of a FITS file's header.
#include "qorcim/Header.h"

#include "CardText.h"
#include "qorcim/FITSHistoryGenerator.h"
#include "platform/Utf16Text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace lumivex::cards;
using lumivex::FITSHistoryGenerator;

namespace {

constexpr std::size_t kRecordsPerBlock = 36;
constexpr std::size_t kBlockSize = kRecordsPerBlock * kCardLength;  // 2880

std::size_t Cut(std::size_t n) noexcept { return n < kCardLength ? n : kCardLength; }

// `field` must come from KeywordField, already padded to 8 characters. The padding makes the match
// exact: "DATE    " does not match a DATE-OBS card.
bool HasKeywordField(const std::string& card, const std::string& field) noexcept {
    return card.size() >= kKeywordLength && card.compare(0, kKeywordLength, field) == 0;
}

// A card that continues the one before it: its first 10 characters blank,
// or a shorter card of blanks only.
bool IsContinuation(const std::string& card) noexcept { return IsBlank(std::string_view(card).substr(0, 10)); }

// Keeps the cards for which `remove` is false, in order.
template <typename Pred>
void RemoveCards(std::vector<std::string>& cards, Pred remove) {
    // `remove` is called once per index in ascending order, which lets a predicate carry state
    // from card to card. Since `kept` never passes `i`, the card at `i` has not been moved from
    // when the predicate reads it.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        if (remove(i)) continue;
        if (kept != i) cards[kept] = std::move(cards[i]);
        ++kept;
    }
    cards.resize(kept);
}

bool StartsWith(std::string_view text, std::string_view prefix) noexcept { return text.starts_with(prefix); }

// File descriptor that closes itself.
class File {
public:
    // A failed open leaves fd_ negative, which IsOpen reports and the destructor skips.
    explicit File(const std::filesystem::path& path) noexcept : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~File() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The object owns its descriptor; a copy would close the same one twice.
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool IsOpen() const noexcept { return fd_ >= 0; }

    // Reads exactly `size` bytes; false at the end of the file or on error.
    bool ReadFull(char* buffer, std::size_t size) noexcept {
        std::size_t done = 0;
        while (done < size) {
            // read may deliver fewer bytes than asked for, so the loop goes on from `done`. A call
            // interrupted by a signal is repeated, and a return of 0 means the file ended before
            // the buffer was full.
            const ssize_t n = ::read(fd_, buffer + done, size - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                return false;
            }
        }
        return true;
    }

private:
    int fd_;
};

}  // namespace

CHeader::CHeader() = default;

// A null source leaves the new header in its default state, because CopyData returns early.
CHeader::CHeader(const CHeader* source) { CopyData(source); }

CHeader::CHeader(const CHeader& source) = default;

CHeader& CHeader::operator=(const CHeader& source) { return CopyData(&source); }

CHeader::~CHeader() = default;

// Assignment and the pointer constructor both copy through this list, while the copy constructor
// is defaulted. A new member has to be added here too, or assignment would leave the old value in
// place.
CHeader& CHeader::CopyData(const CHeader* source) {
    if (!source || source == this) return *this;
    cards_ = source->cards_;
    shutterSpeed_ = source->shutterSpeed_;
    fNumber_ = source->fNumber_;
    iso_ = source->iso_;
    lightSource_ = source->lightSource_;
    focalLength_ = source->focalLength_;
    cameraMaker_ = source->cameraMaker_;
    cameraModel_ = source->cameraModel_;
    wbShootingGain_ = source->wbShootingGain_;
    wbBayer_ = source->wbBayer_;
    wbHoneyComb_ = source->wbHoneyComb_;
    cfaPattern_ = source->cfaPattern_;
    gain_ = source->gain_;
    temperature_ = source->temperature_;
    fitsRowsBottomUp_ = source->fitsRowsBottomUp_;
    readRounding_ = source->readRounding_;
    readScaleLoss_ = source->readScaleLoss_;
    storedIntegerType_ = source->storedIntegerType_;
    undefinedMark_ = source->undefinedMark_;
    return *this;
}

int CHeader::GetCount() const noexcept {
    // Clamped because indexes are ints throughout the interface; the bounds checks that use
    // GetCount then stay within int.
    return cards_.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(cards_.size());
}

std::vector<std::string> CHeader::Records() const { return cards_; }

std::string CHeader::GetAt(int index) const {
    // An index out of range gives an empty string, which looks the same as a stored empty card.
    if (index < 0 || index >= GetCount()) return {};
    return cards_[static_cast<std::size_t>(index)];
}

std::u16string CHeader::GetAtT(int index) const { return lumivex::text::utf8_to_utf16(GetAt(index)); }

void CHeader::SetAt(int index, const std::string& card) {
    if (index < 0 || index >= GetCount()) return;
    // Copies at most 80 characters; a shorter card is stored as it is, without padding.
    cards_[static_cast<std::size_t>(index)].assign(card, 0, Cut(card.size()));
}

void CHeader::SetAt(int index, const char16_t* card) { SetAt(index, CardFromUtf16(card, kCardLength)); }

void CHeader::Add(const std::string& card) { cards_.emplace_back(card, 0, Cut(card.size())); }

void CHeader::Add(const char16_t* card) { cards_.push_back(CardFromUtf16(card, kCardLength)); }

void CHeader::InsertAt(int index, const std::string& card) {
    if (index < 0) return;
    const auto i = static_cast<std::size_t>(index);
    // Inserting past the end fills the gap with empty cards, so that the new card lands at the
    // index asked for: index 5 in a list of 3 makes cards 3 and 4 empty.
    if (i > cards_.size()) cards_.resize(i);
    cards_.insert(cards_.begin() + static_cast<std::ptrdiff_t>(i), card);
}

void CHeader::InsertAt(int index, const char16_t* card) { InsertAt(index, CardFromUtf16(card, kCardLength)); }

int CHeader::DeleteAt(int index) {
    if (index < 0 || index >= GetCount()) return 0;
    cards_.erase(cards_.begin() + index);
    return 1;
}

void CHeader::DeleteAll(const std::string& keyword) {
    // An empty keyword stands for the whole list here, whereas Find takes it as the blank keyword
    // field.
    if (keyword.empty()) {
        cards_.clear();
        return;
    }
    const std::string field = KeywordField(keyword);
    // A removed card takes the continuation cards right after it along.
    bool previousRemoved = false;
    RemoveCards(cards_, [&](std::size_t i) {
        const std::string& card = cards_[i];
        const bool match = card.size() > kKeywordLength && HasKeywordField(card, field);
        // The flag carries over from card to card, so a run of several continuation cards goes
        // with its removed card. The first card that is neither a match nor a continuation ends
        // the run.
        previousRemoved = match || (previousRemoved && IsContinuation(card));
        return previousRemoved;
    });
}

void CHeader::DeleteAll(const char16_t* keyword) { DeleteAll(CardFromUtf16(keyword, kKeywordLength)); }

int CHeader::Find(const std::string& keyword) const {
    const std::string field = KeywordField(keyword);
    const bool blankField = IsBlank(field);
    for (std::size_t i = 0; i < cards_.size() && i < static_cast<std::size_t>(INT_MAX); ++i) {
        const std::string& card = cards_[i];
        // The first match wins when a keyword occurs more than once. A card too short for a full
        // keyword field can match only a blank keyword, and only if it is blank itself.
        if (card.size() >= kKeywordLength ? HasKeywordField(card, field) : blankField && IsBlank(card)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int CHeader::Find(const char16_t* keyword) const { return Find(CardFromUtf16(keyword, kKeywordLength)); }

// The pointer refers into cards_ and is valid only until the list is changed.
const std::string* CHeader::FindCard(const std::string& keyword) const {
    const int i = Find(keyword);
    return i < 0 ? nullptr : &cards_[static_cast<std::size_t>(i)];
}

int CHeader::GetHeaderInt(const std::string& keyword, int& out) const {
    const std::string* card = FindCard(keyword);
    // Tail gives an empty text for a card that ends before the value column, and the scan then
    // fails. A missing card and an unreadable number both return 0 with `out` unchanged.
    return card && ScanInt(Tail(*card, kValueColumn), out) ? 1 : 0;
}

int CHeader::GetHeaderInt(const char16_t* keyword, int* out) const {
    return out ? GetHeaderInt(CardFromUtf16(keyword, kKeywordLength), *out) : 0;
}

int CHeader::GetHeaderDouble(const std::string& keyword, double& out) const {
    const std::string* card = FindCard(keyword);
    return card && ScanReal(Tail(*card, kValueColumn), out) ? 1 : 0;
}

int CHeader::GetHeaderDouble(const char16_t* keyword, double* out) const {
    return out ? GetHeaderDouble(CardFromUtf16(keyword, kKeywordLength), *out) : 0;
}

int CHeader::GetHeaderString(const std::string& keyword, std::string& out) const {
    const std::string* card = FindCard(keyword);
    if (!card) return 0;
    // From here on a failure leaves `out` empty; a missing card, handled above, leaves it as it
    // was.
    out.clear();
    std::string_view value = Tail(*card, kValueColumn);
    // For a value of blanks only the search returns npos, and min turns that into removing
    // everything, since remove_prefix must not go past the end.
    value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
    if (value.size() < 2 || value[0] != '\'') return 0;
    std::string text;
    for (std::size_t i = 1; i < value.size(); ++i) {
        if (value[i] != '\'') {
            text.push_back(value[i]);
        } else if (i + 1 < value.size() && value[i + 1] == '\'') {
            // A doubled quote stands for one quote inside the string, and the extra step skips its
            // second half: 'it''s' reads as it's. Blanks before the closing quote are kept.
            text.push_back('\'');
            ++i;
        } else {
            out = std::move(text);
            return 1;
        }
    }
    return 0;  // no closing quote
}

int CHeader::GetHeaderString(const char16_t* keyword, std::u16string& out) const {
    std::string text;
    const int ok = GetHeaderString(CardFromUtf16(keyword, kKeywordLength), text);
    // Assigned on failure too, so unlike the narrow form this one does not keep the caller's old
    // text when the card is missing.
    out = lumivex::text::utf8_to_utf16(text);
    return ok;
}

// Goes through DeleteAll, so blank continuation cards right after a HISTORY card are removed as
// well.
void CHeader::CleanupHistoryAll() { DeleteAll(std::string("HISTORY")); }

// Removes history blocks in one pass over the cards, with inBlock as the only state. A block opens
// at a header card whose id is accepted and runs on through prompt and overflow cards until its
// footer or the first card of another kind. An empty `ids` accepts every id of the right width.
void CHeader::CleanupHistoryForLumivex(const std::set<std::string>& ids) {
    const std::string& prefix = FITSHistoryGenerator::PREFIX_FITS_HISTORY;
    bool inBlock = false;
    RemoveCards(cards_, [&](std::size_t i) {
        const std::string& card = cards_[i];
        if (!StartsWith(card, prefix)) {
            inBlock = false;
            return false;
        }
        const std::string_view value = std::string_view(card).substr(prefix.size());
        if (!inBlock) {
            // Outside a block only a header card can start a removal, so prompt lines that belong
            // to a block being kept stay with it.
            if (!StartsWith(value, FITSHistoryGenerator::PREFIX_HEADER_HISTORY_VER)) return false;
            const std::size_t at = value.find("id:");
            if (at == std::string_view::npos) return false;
            std::string_view id = value.substr(at + 3);
            const std::size_t first = id.find_first_not_of(" \t");
            id = first == std::string_view::npos ? std::string_view{} : id.substr(first);
            // If nothing but blanks is left, find_last_not_of returns npos; adding 1 wraps to 0
            // and gives an empty id, which the width test then refuses.
            id = id.substr(0, id.find_last_not_of(" \t") + 1);
            if (id.size() != FITSHistoryGenerator::UUID_WIDTH) return false;
            if (!ids.empty() && ids.find(std::string(id)) == ids.end()) return false;
            inBlock = true;
        }
        // The card that opened the block goes through this test as well, and so does the footer.
        if (StartsWith(value, FITSHistoryGenerator::PREFIX_FIRST_PROMPT) ||
            StartsWith(value, FITSHistoryGenerator::PREFIX_SECOND_PROMPT) ||
            StartsWith(value, FITSHistoryGenerator::PREFIX_OVERFLOW)) {
            // The footer closes the block but is still removed, so a following block has to
            // present its own header and id.
            if (StartsWith(value, FITSHistoryGenerator::PREFIX_FOOTER_HISTORY)) inBlock = false;
            return true;
        }
        inBlock = false;
        return false;
    });
}

// Appends the file's cards to `target` without clearing it first, and changes no other field.
// Returns true only when the END record is found; on false, the cards read up to then remain in
// `target`.
bool CHeader::Read(const std::filesystem::path& path, CHeader& target) {
    File file(path);
    if (!file.IsOpen()) return false;
    std::array<char, kBlockSize> block;
    // Bounds the search for END, so a large file that is not FITS is not read to its end.
    for (int n = 0; n < MAX_HEADER_BLOCKS; ++n) {
        if (!file.ReadFull(block.data(), block.size())) return false;
        for (std::size_t r = 0; r < kRecordsPerBlock; ++r) {
            const char* record = block.data() + r * kCardLength;
            // A record counts only up to its first NUL byte; memchr stays within the 80 bytes, as
            // records carry no terminator.
            const void* nul = std::memchr(record, '\0', kCardLength);
            const std::size_t length =
                nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - record) : kCardLength;
            const std::string_view bytes(record, length);
            // The blanks after END are part of the comparison, so a keyword that merely begins
            // with END does not stop the reading. The END record itself is not stored.
            if (bytes.substr(0, 10) == "END       ") return true;
            target.cards_.push_back(CardFromBytes(bytes));
        }
    }
    return false;
}

namespace lumivex {

std::string PrintableCardText(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // The cast gives bytes from 0x80 up the same value whether char is signed or not.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E) c = '?';
    }
    return out;
}

}  // namespace lumivex
