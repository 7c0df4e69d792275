// The photometry window's modal dialogs: the measurement of one star
// ("測定結果の詳細"), the measuring settings of a set ("光度測定の設定") and a
// standard star's catalogue magnitude ("標準星の光度"). Each keeps its
// top-left corner in "Dialog\Photometry".
#pragma once

#include "lumivex_document/Export.h"

#include "lumivex/PhotometryDialogs.h"
#include "qorcst/qt/QorDialog.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace lumivex {

class LUMIVEX_DOCUMENT_EXPORT CDlgPhotometryDetail : public CQorDialog {
    Q_OBJECT
public:
    CDlgPhotometryDetail(const CAperture& set, int star, QWidget* parent = nullptr);
    // Star fields 0..4 (radius, count, total, mean, deviation) and sky
    // fields 0..5 (inner, outer, count, total, mean, deviation).
    QLineEdit* StarField(int i) const { return star_[i]; }
    QLineEdit* SkyField(int i) const { return sky_[i]; }
    QLabel* Method() const { return method_; }
    void done(int r) override;

private:
    QLabel* method_ = nullptr;
    QLineEdit* star_[5]{};
    QLineEdit* sky_[6]{};
};

class LUMIVEX_DOCUMENT_EXPORT CDlgPhotometrySetting : public CQorDialog {
    Q_OBJECT
public:
    CDlgPhotometrySetting(const ApertureSettings& settings, QWidget* parent = nullptr);
    // The values of the controls (whole numbers, typed values as they are).
    ApertureSettings Values() const;
    QLineEdit* Edit(int spin) const { return edits_[spin]; }
    QToolButton* Up(int spin) const { return up_[spin]; }
    QToolButton* Down(int spin) const { return down_[spin]; }
    QRadioButton* Semi() const { return semi_; }
    QRadioButton* Automatic() const { return automatic_; }
    QCheckBox* Centroid() const { return centroid_; }
    // Refuses a radius field without a number, which would read as 0.
    void accept() override;
    void done(int r) override;

private:
    void Load(const ApertureSettings& s);
    void UpdateControls();
    void Step(int spin, int delta);

    QRadioButton *semi_ = nullptr, *automatic_ = nullptr;
    QCheckBox* centroid_ = nullptr;
    QLineEdit* edits_[4]{};
    QToolButton* up_[4]{};
    QToolButton* down_[4]{};
    QLabel* labels_[8]{};
};

class LUMIVEX_DOCUMENT_EXPORT CDlgPhotometryStdMag : public CQorDialog {
    Q_OBJECT
public:
    CDlgPhotometryStdMag(double magnitude, QWidget* parent = nullptr);
    // The magnitude after OK: the edit's leading number, the previous value
    // for an empty edit.
    double Magnitude() const;
    QLineEdit* Edit() const { return edit_; }
    void done(int r) override;

private:
    double magnitude_;
    QLineEdit* edit_ = nullptr;
};

}  // namespace lumivex
