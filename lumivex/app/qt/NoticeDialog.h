// The start-up notice's dialog: a local page in a browser without scripting,
// or, for a web address, the address as a link that opens in the user's
// browser (the program fetches nothing). Command links do nothing here.
#pragma once

#include "lumivex_app/Export.h"

#include <string>

#include <QDialog>

class QCheckBox;
class QTextBrowser;

namespace lumivex {

class LUMIVEX_APP_EXPORT CDlgNotice : public QDialog {
    Q_OBJECT
public:
    // width: the page area in 96-DPI pixels.
    CDlgNotice(const std::string& url, int width, QWidget* parent = nullptr);

    bool DontShow() const;
    QTextBrowser* Page() const noexcept { return page_; }
    QCheckBox* DontShowBox() const noexcept { return dontShow_; }

private:
    QTextBrowser* page_ = nullptr;
    QCheckBox* dontShow_ = nullptr;
};

}  // namespace lumivex
