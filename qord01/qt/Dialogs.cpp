#include "qord01/qt/Dialogs.h"

#include "qord01/qt/DlgLevel.h"

namespace lumivex::dlg {

const std::vector<DialogRow>& Dialogs() {
    static const std::vector<DialogRow> rows = {
        {"CDlgLevel", [] { return std::make_unique<CDlgLevel>(); }},
    };
    return rows;
}

}  // namespace lumivex::dlg
