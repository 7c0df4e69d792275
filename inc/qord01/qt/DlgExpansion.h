// The planetary map projection window: the disc placed on a thumbnail of
// the source image (dragged or moved with the pad), the central latitude,
// the rotation and the flattening, with the live preview into the map
// image, over an ExpansionModel. The source image comes as the second
// image of Set; the target is the new map image.
#pragma once

#include "qord01/Export.h"

#include "qord01/ExpansionModel.h"
#include "qordcm/qt/QorImageDialog.h"

class CCtrlExpThumbnail;
class QCheckBox;
class QComboBox;
class QLineEdit;

class QORD01_EXPORT CDlgExpansion : public CQorPreviewDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8019;

    explicit CDlgExpansion(QWidget* parent = nullptr);
    ~CDlgExpansion() override;

    lumivex::dlg::ExpansionModel& Model() noexcept { return model_; }
    void SetCompute(lumivex::dlg::ExpansionCompute* compute) { compute_ = compute ? compute : &defaultCompute_; }
    CCtrlExpThumbnail* Thumbnail() const { return thumbnail_; }
    const ImagePtr& Source() const noexcept { return source_; }

    void UpdateRegistry(int bSave, const char* section) override;
    void SetImageParameters(const lumivex::ImageParameters* params) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;

    // The handlers, callable without events; modifiers are the model's bits.
    void OnDirection(int code, int modifiers);
    void OnSpinRadius(int delta, int modifiers);
    void OnSpinLatitude(int delta, int modifiers);
    void OnSpinRoll(int delta, int modifiers);
    void OnThumbnailMoved();
    void UpdateStatus(bool preview);

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    void paintEvent(QPaintEvent* e) override;

private:
    int Modifiers() const;
    void OnChange();

    lumivex::dlg::ExpansionModel model_;
    lumivex::dlg::ExpansionCompute defaultCompute_;
    lumivex::dlg::ExpansionCompute* compute_ = &defaultCompute_;
    ImagePtr source_;
    CCtrlExpThumbnail* thumbnail_ = nullptr;
    QLineEdit *x_ = nullptr, *y_ = nullptr, *latitude_ = nullptr, *roll_ = nullptr, *radius_ = nullptr;
    QCheckBox* grid_ = nullptr;
    QComboBox* object_ = nullptr;
    bool firstPaint_ = true;
    bool filling_ = false;
};
