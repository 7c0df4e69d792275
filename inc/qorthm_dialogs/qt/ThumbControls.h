// The small controls of the thumbnail file browser: the two-page tab bar
// painted in the colour scheme, the folder combo box and the list of
// mounted volumes.
#pragma once

#include "qorthm_dialogs/Export.h"

#include "qorcst/qt/QorControls.h"

#include <QColor>
#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>

#include <vector>

// The tab bar above the thumbnail and list pages. The focused tab has a
// raised face and light text, the others a flat face and dark text; the
// page frame, when set, is outlined where it crosses the bar.
class QORTHM_DIALOGS_EXPORT CQorThmTabCtrl : public QTabBar {
    Q_OBJECT

public:
    explicit CQorThmTabCtrl(QWidget* parent = nullptr);

    // The page window's rectangle in this control's coordinates, set by the
    // owner after each layout, and the page shown under the tabs.
    QRect m_rcPageFrame;
    QPointer<QWidget> m_pPageWnd;

    struct Face {
        QColor text;
        bool raised;
    };
    Face FaceOf(int index) const;
    QColor Background() const;
    int GetColorScheme() const noexcept { return scheme_; }

    static QColor RaisedLight() { return QColor(160, 160, 160); }
    static QColor RaisedShadow() { return QColor(16, 16, 16); }
    static QColor FlatEdge() { return QColor(118, 118, 118); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int scheme_ = 0;
};

// The folder combo box's edit field: while quiet it reports no text length,
// so moving the control does not make it select its text.
class QORTHM_DIALOGS_EXPORT CFolderEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit CFolderEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}
    int m_bQuiet = 0;
    int GetWindowTextLength() const { return m_bQuiet ? 0 : static_cast<int>(text().size()); }
};

// The editable folder combo box of the browser.
class QORTHM_DIALOGS_EXPORT CFolderComboBox : public CQorComboBox {
    Q_OBJECT

public:
    explicit CFolderComboBox(QWidget* parent = nullptr);
    CFolderEdit* Edit() const noexcept { return edit_; }
    void showPopup() override {
        emit dropDown();
        CQorComboBox::showPopup();
    }

signals:
    // Just before the list opens.
    void dropDown();

private:
    CFolderEdit* edit_;
};

// The mounted volumes with their icons and names; the records end with an
// empty one.
class QORTHM_DIALOGS_EXPORT CDriveComboBox : public QComboBox {
    Q_OBJECT

public:
    struct DriveRecord {
        QString root;  // mount point
        QString name;  // what the list shows
        int type = 0;  // 0 terminator, 1 read-only, 2 writable
        QIcon icon;
    };

    explicit CDriveComboBox(QWidget* parent = nullptr);
    // Lists the volumes and selects the first; true.
    bool Init();
    void SetIconToTextLength(int gap) noexcept { gap_ = gap; }
    int GetIconToTextLength() const noexcept { return gap_; }
    // The mount point of the selected volume, empty for none.
    QString GetSelectedDrive() const;
    const std::vector<DriveRecord>& Records() const noexcept { return records_; }

private:
    void GetDriveInfo();

    int gap_ = 5;
    std::vector<DriveRecord> records_;
};
