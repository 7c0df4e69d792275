// The movie information dialog: the lines of MovieInfoLines in a list in a
// fixed-pitch font, "コピー(&O)" copying them to the clipboard as text and
// "閉じる(&C)" closing. Its position is kept as "Position" of
// "Dialog\MovieInfo".
#pragma once

#include "qormov/Export.h"

#include "qorcst/qt/QorDialog.h"

#include <string>
#include <vector>

class CMovieCtrl;
class QListWidget;

class QORMOV_EXPORT CDlgMovieInfo : public lumivex::CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 2302;
    static constexpr int kCopy = 1041;
    static constexpr int kList = 1003;

    explicit CDlgMovieInfo(CMovieCtrl* ctrl, QWidget* parent = nullptr);

    QListWidget* List() const noexcept { return m_pList; }
    std::vector<std::string> Lines() const;
    // The copy button: every line followed by CR LF to the clipboard.
    void OnInformationCopy();

protected:
    bool OnInitDialog() override;
    void UpdateRegistry(int bSave, const char* section) override;

private:
    CMovieCtrl* m_pCtrl;
    QListWidget* m_pList;
};
