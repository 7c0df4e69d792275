// The pixel-information windows ("ピクセル情報"): small tool windows that
// paint one CPixelInfoWindow each (its status text, the statistic buttons
// and the read-only value fields laid out in dialog units), and the tool of
// the program that owns the ten windows, places them on the screen and
// keeps their corners.
#pragma once

#include "lumivex_document/Export.h"

#include "lumivex/ModeTools.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace lumivex {

class LUMIVEX_DOCUMENT_EXPORT CDlgPixelInfo : public QDialog {
    Q_OBJECT
public:
    CDlgPixelInfo(CPixelInfoWindow& model, QWidget* parent = nullptr);
    ~CDlgPixelInfo() override;

    // The pop-up of the statistic buttons (menu 1105 at a screen point).
    void SetMenuHandler(std::function<void(int, QPoint)> handler) { menu_ = std::move(handler); }
    // Dialog units to pixels in the window's font.
    QRect Map(const Rect& r) const;
    QLineEdit* Field(int column, int plane) const { return fields_[column][plane]; }
    QPushButton* Button(int column) const;
    QLabel* Status() const { return status_; }
    CPixelInfoWindow& Model() const { return model_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void OnChange(int change);
    void ApplyLayout();
    void ApplyValues();
    void Press(int column, int mode);

    CPixelInfoWindow& model_;
    std::function<void(int, QPoint)> menu_;
    QLabel* status_ = nullptr;
    QWidget* heading_[6]{};
    QLabel* labels_[3]{};
    QLineEdit* fields_[6][3]{};
};

// The tool of the program: creates the ten windows under the parent,
// restores and saves their corners in "PixelInfo"/"Dialog00".."Dialog09".
class LUMIVEX_DOCUMENT_EXPORT PixelInfoWindowTool : public CPrcPixelInfo {
public:
    PixelInfoWindowTool();
    ~PixelInfoWindowTool() override;
    // Makes the windows (once) and places them.
    void Create(QWidget* parent);
    // The settings and the corners.
    void SaveAll() const;
    void SetMenuHandler(std::function<void(int, QPoint)> handler);
    CDlgPixelInfo* Dialog(int i) const { return dialogs_[i].data(); }

private:
    QPointer<CDlgPixelInfo> dialogs_[kWindows];
    std::function<void(int, QPoint)> menu_;
};

}  // namespace lumivex
