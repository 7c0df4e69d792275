/*
 * Shows a notice page at most once per CNotice object, and not again for an updater value already
 * marked as seen. The registry supplies the address, width and mark, while the caller supplies the
 * connection test and the dialog.
 */
#include "lumivex/Notice.h"

#include "lumivex/AppCommands.h"

#include "qorreg/Registry.h"

#include <cctype>
#include <cstdlib>

namespace lumivex {

CNotice::~CNotice() = default;

bool IsWebAddress(const std::string& url) {
    static constexpr char kHttp[] = "http";
    if (url.size() < 4) return false;
    for (int i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(url[std::size_t(i)])) != kHttp[i]) return false;
    return true;
}

// At 120 dpi the scale is 12048 / 96 = 125, so a width of 640 becomes 800.
int ScaledNoticeWidth(int width, int dpiY) {
    // MulDiv(dpi, 100, 96), then the width by that percentage.
    const int scale = static_cast<int>((static_cast<long long>(dpiY) * 100 + 48) / 96);
    return static_cast<int>(static_cast<long long>(width) * scale / 100);
}

void CNotice::Show(const std::function<bool()>& connected, const RunDialog& run) {
    if (!m_bFirst) return;
    // Cleared before the checks, so an early return also uses up the one attempt.
    m_bFirst = 0;
    std::string updater, dontShow, url, width;
    CRegistry::Read("general", "Updater", std::string(), updater);
    CRegistry::Read("notice", "DONTDISP", std::string(), dontShow);
    if (SameTitle(updater, dontShow)) return;
    CRegistry::Read("notice", "URL", std::string(), url);
    if (url.empty()) return;
    // Only a web address needs a connection; other addresses go straight to the dialog.
    if (IsWebAddress(url) && !(connected && connected())) return;
    CRegistry::Read("notice", "Width", std::string("640"), width);
    const int w = std::atoi(width.c_str());
    if (run && run(url, w)) (void)CRegistry::Write("notice", "DONTDISP", updater);  // a failed write asks again
}

}  // namespace lumivex
