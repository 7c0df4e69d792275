// The rules of the new-image and name dialogs, without a user interface:
// what each OK accepts, the message it shows otherwise, the shown clamps
// and the size spins. A title is unique when no open document has it,
// without regard to case; the caller passes that test in.
#pragma once

#include "qordcm_core/Export.h"

#include <functional>
#include <string>

namespace lumivex {

using TitleTest = std::function<bool(const std::string&)>;

// A message to show: its text id (0: none, the value was accepted), its
// text and whether it carries the warning icon (else information or none).
struct QORDCM_CORE_EXPORT DialogVerdict {
    int id = 0;
    std::string text;
    bool warning = false;
    bool Accepted() const noexcept { return id == 0 && text.empty(); }
};

struct QORDCM_CORE_EXPORT NameDialogRules {
    static constexpr int kMaxChars = 128;
    // The name trimmed of blanks at both ends and cut to 128 characters.
    static std::string Clean(const std::string& raw);
    // The check of the name dialog's OK in file or folder mode. Besides the
    // characters the message names, "." and ".." are refused with it.
    static DialogVerdict CheckName(const std::string& cleaned, bool folderMode);
    static std::string LabelText(bool folderMode);
};

struct QORDCM_CORE_EXPORT CreateNewRules {
    static constexpr int kShownMax = 10000;
    // The value the field shows for a preset size (1 ... 10000).
    static int Shown(int value) noexcept;
    // The OK of the new-document dialog: 7100 for a title already open,
    // 7101 for a side of 0 or less; larger sides than shown are accepted.
    static DialogVerdict CheckOk(const std::string& title, int width, int height, const TitleTest& unique);
};

struct QORDCM_CORE_EXPORT NewImageRules {
    static constexpr int kSpinMax = 10000;
    // One spin step: a delta of 0 or less adds 1, else subtracts 1, kept in
    // 0 ... 10000.
    static int Spin(int value, int delta) noexcept;
    static DialogVerdict CheckTitle(const std::string& title, const TitleTest& unique);
    static DialogVerdict CheckSize(int width, int height);
    // Target 1 (the active image) accepts any title.
    static DialogVerdict CheckTarget(int target, const std::string& title, const TitleTest& unique);
};

}  // namespace lumivex
