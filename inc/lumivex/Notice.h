// The start-up notice: once per start, the page of the setting "URL" of
// section "notice", unless the user asked not to see it again for the
// installed version ("DONTDISP" equal to "Updater" of section "general",
// without regard to case). A web address is shown only while the network
// is usable; the program never fetches it (the dialog shows it as a link).
#pragma once

#include "lumivex_app_core/Export.h"

#include <functional>
#include <string>

namespace lumivex {

class LUMIVEX_APP_CORE_EXPORT CNotice {
public:
    // Runs the dialog with the address and width; true when the user ticked
    // "do not show again".
    using RunDialog = std::function<bool(const std::string& url, int width)>;

    virtual ~CNotice();

    // Shows the notice when due; a second call does nothing. connected:
    // whether the network is usable (asked only for a web address).
    void Show(const std::function<bool()>& connected, const RunDialog& run);

    int m_bFirst = 1;
};

// Whether the address is a web address ("http" at its start, any case).
LUMIVEX_APP_CORE_EXPORT bool IsWebAddress(const std::string& url);
// The page width on a screen of the dots per inch (MulDiv rounding).
LUMIVEX_APP_CORE_EXPORT int ScaledNoticeWidth(int width, int dpiY);

}  // namespace lumivex
