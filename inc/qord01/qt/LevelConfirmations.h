// The small questions before the level commands of the dialog-less runner:
// clipping the values outside the display levels, the level zero cut, and
// taking the active image's levels as the reference of later automatic
// levels. They only ask: the caller runs the command after OK.
#pragma once

#include "qord01/Export.h"

#include "qorcst/qt/QorDialog.h"

class QLabel;

// An information icon beside one text, OK, "キャンセル" and "ヘルプ(&H)";
// the information sound when it opens.
class QORD01_EXPORT CLevelQuestion : public lumivex::CQorDialog {
    Q_OBJECT
public:
    // The workflow bar records: the OK button says so.
    int m_bRecording = 0;

    QLabel* Icon() const noexcept { return icon_; }
    QLabel* Text() const noexcept { return text_; }

protected:
    CLevelQuestion(unsigned templateId, int iconId, const char* text, QWidget* parent);
    bool OnInitDialog() override;

private:
    QLabel* icon_ = nullptr;
    QLabel* text_ = nullptr;
};

class QORD01_EXPORT CDlgLevelCutoff : public CLevelQuestion {
    Q_OBJECT
public:
    explicit CDlgLevelCutoff(QWidget* parent = nullptr);
};

class QORD01_EXPORT CDlgLevelZeroCut : public CLevelQuestion {
    Q_OBJECT
public:
    explicit CDlgLevelZeroCut(QWidget* parent = nullptr);
};

// Its OK never shows the recording text: the reference levels are a
// setting, not a step of a workflow.
class QORD01_EXPORT CDlgGetAutoLevelValue : public CLevelQuestion {
    Q_OBJECT
public:
    explicit CDlgGetAutoLevelValue(QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
};
