/*
 * Turns the layout a user enters for a plain pixel file into read parameters. The form holds its
 * numbers as text, and ParseDialogNumber reads them for the size sum, the check and the final
 * transfer alike, so the three agree. CheckByteImageForm compares the resulting byte count with
 * the file's length and accepts, refuses or asks about an unused tail. ApplyByteImageForm does not
 * repeat that check. The last two functions keep the form in the registry between uses.
 */
#include "qorios/ByteImageLayout.h"

#include "qorreg/Registry.h"

#include <cctype>
#include <limits>

namespace lumivex {

// Reads a leading number and ignores what follows it: "12abc" gives 12, and text without digits,
// such as "-", gives 0. Only a number beyond the 64-bit range gives nullopt, so callers can tell
// it from an empty field.
std::optional<std::int64_t> ParseDialogNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return 0;
    std::int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        const int digit = text[i] - '0';
        // Tested before the multiplication, since signed overflow is undefined. The value stays at
        // or below the maximum, so negating it at the end cannot overflow.
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

int ByteImageSampleBytes(int bitsIndex) {
    switch (bitsIndex) {
        case 0: return 1;
        case 1: return 2;
        case 2: return 4;
        case 3: return 8;
        default: return 0;
    }
}

// Header plus width x height x planes x sample bytes: 640 x 480 with one plane, bits index 1 and
// no header gives 614400. Nullopt means a negative or unparsable field, or a sum past 64 bits.
std::optional<std::int64_t> ByteImageExpectedSize(const ByteImageForm& form) {
    const auto w = ParseDialogNumber(form.width);
    const auto h = ParseDialogNumber(form.height);
    const auto header = ParseDialogNumber(form.header);
    if (!w || !h || !header || *w < 0 || *h < 0 || *header < 0) return std::nullopt;
    const std::int64_t planes = form.plane == 1 ? 3 : 1;
    std::int64_t size = 0;
    if (__builtin_mul_overflow(*w, *h, &size) || __builtin_mul_overflow(size, planes, &size) ||
        __builtin_mul_overflow(size, std::int64_t{ByteImageSampleBytes(form.bits)}, &size) ||
        __builtin_add_overflow(size, *header, &size)) {
        return std::nullopt;
    }
    return size;
}

ByteImageCheck CheckByteImageForm(const ByteImageForm& form, std::int64_t fileSize) {
    using O = ByteImageCheck::Outcome;
    const auto refuse = [](const char* text) { return ByteImageCheck{O::Refuse, text}; };
    // A width or height too large to parse becomes 0 and fails the range test below. A header too
    // large stays empty and is refused later, through the missing expected size.
    const auto w = ParseDialogNumber(form.width).value_or(0);
    const auto h = ParseDialogNumber(form.height).value_or(0);
    const auto header = ParseDialogNumber(form.header);
    const bool real = form.dataType == 1;
    if (w < 1 || w > 99999) return refuse("幅は0から9999の間で入力してください。");
    if (h < 1 || h > 99999) return refuse("高さは0から9999の間で入力してください。");
    if (header && *header < 0) return refuse("ヘッダサイズには0以上の値を入力してください。");
    if (!real && form.bits == 3) return refuse("64ビットの整数データは使用できません。");
    if (real && (form.bits == 0 || form.bits == 1)) return refuse("実数データは32または64ビットを選択してください。");
    if (real && form.sign == 1) return refuse("符号のない実数データは扱えません。");
    if (!real && form.sign == 0 && form.bits == 0) return refuse("8ビットの符号付きデータは使用できません。");

    const auto expected = ByteImageExpectedSize(form);
    const char* tooSmall = "指定されたパラメータで読み込むには、ファイルが小さすぎます。";
    // A layout beyond 63 bits is larger than any file.
    if (!expected) return refuse(tooSmall);
    // Rounds up to a whole multiple of 2880, so a file padded to that length passes without a
    // question: 614400 becomes 214 x 2880 = 616320.
    const std::int64_t padded = (*expected / 2880 + (*expected % 2880 ? 1 : 0)) * 2880;
    if (fileSize == *expected || fileSize == padded) return {};
    if (fileSize < *expected) return refuse(tooSmall);
    return {O::AskTail, "指定されたパラメータで読み込むと、ファイルの末尾が使用されません。"};
}

void ApplyByteImageForm(const ByteImageForm& form, CReadParam* param) {
    if (!param) return;
    const bool real = form.dataType == 1;
    switch (form.bits) {
        case 0: param->SetBitsPixel(DataTypeInt8); break;
        case 1: param->SetBitsPixel(DataTypeInt16); break;
        case 2: param->SetBitsPixel(real ? DataTypeReal32 : DataTypeInt32); break;
        // 64-bit integers leave the parameter's pixel type as it was.
        case 3:
            if (real) param->SetBitsPixel(DataTypeReal64);
            break;
        default: break;
    }
    param->SetWidth(static_cast<int>(ParseDialogNumber(form.width).value_or(0)));
    param->SetHeight(static_cast<int>(ParseDialogNumber(form.height).value_or(0)));
    param->SetPlanes(form.plane == 1 ? 3 : 1);
    const auto header = ParseDialogNumber(form.header).value_or(0);
    param->SetHeaderSize(header > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                                  : static_cast<int>(header));
    param->SetByteOrder(form.byteOrder);
    param->SetSigned(form.sign == 0 ? 1 : 0);
}

// Sign starts at 1, unsigned, because Bits starts at 0 and the check refuses signed 8-bit data.
ByteImageForm LoadByteImageForm() {
    ByteImageForm f;
    const std::string s = kByteImageSection;
    (void)CRegistry::Read(s, "Width", "640", f.width);
    (void)CRegistry::Read(s, "Height", "480", f.height);
    (void)CRegistry::Read(s, "Plane", 0, &f.plane, CRegistry::TYPE_INT);
    (void)CRegistry::Read(s, "Header", "0", f.header);
    (void)CRegistry::Read(s, "DataType", 0, &f.dataType, CRegistry::TYPE_INT);
    (void)CRegistry::Read(s, "ByteOrder", 0, &f.byteOrder, CRegistry::TYPE_INT);
    (void)CRegistry::Read(s, "Sign", 1, &f.sign, CRegistry::TYPE_INT);
    (void)CRegistry::Read(s, "Bits", 0, &f.bits, CRegistry::TYPE_INT);
    return f;
}

// True only when each write succeeded. ok stands last in the conditions so that one failed write
// does not short-circuit those after it.
bool SaveByteImageForm(const ByteImageForm& f) {
    const std::string s = kByteImageSection;
    bool ok = CRegistry::Write(s, "Width", f.width) != 0;
    ok = CRegistry::Write(s, "Height", f.height) != 0 && ok;
    ok = CRegistry::Write(s, "Plane", f.plane, CRegistry::TYPE_INT) != 0 && ok;
    ok = CRegistry::Write(s, "Header", f.header) != 0 && ok;
    ok = CRegistry::Write(s, "DataType", f.dataType, CRegistry::TYPE_INT) != 0 && ok;
    ok = CRegistry::Write(s, "ByteOrder", f.byteOrder, CRegistry::TYPE_INT) != 0 && ok;
    ok = CRegistry::Write(s, "Sign", f.sign, CRegistry::TYPE_INT) != 0 && ok;
    ok = CRegistry::Write(s, "Bits", f.bits, CRegistry::TYPE_INT) != 0 && ok;
    return ok;
}

}  // namespace lumivex
