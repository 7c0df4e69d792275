// The matching and pen dialogs and the Bayer pattern combo box on the
// offscreen platform: the enabling rules, the spins with and without
// SHIFT, the exchange of the values at OK and the combo's lists.
#pragma once

#include "DialogFakes.h"
#include "PainterSurfaceTests.h"

#include "qordcm/CfaPatternList.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qordcm/HelperDialogs.h"

#include "qorimg/ZylImage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

// Each test fills a dialog's members or builds a combo, works the controls by id, and checks the
// shown text and the values after closing. Values move one way at a time: members reach the
// controls when the dialog shows, and the controls reach the members at OK. The last dialog test
// goes through the process-wide helper host instead, which has to be installed before use and
// cleared afterwards. Deriving from PainterSurfaceTests means that a run of this object also
// executes the inherited painter slots.
class HelperDialogTests : public PainterSurfaceTests {
    Q_OBJECT
private slots:
    void matchingSpinsAndTakesItsValuesAtOk() {
        CDlgMatching dlg;
        // Five below the upper limit, so the first SHIFT step has to clamp: 2995 + 10 = 3005
        // becomes 3000. The later steps give 2999 without SHIFT and 2989 with it.
        dlg.m_nMaxGap = 2995;
        dlg.m_bSubPixel = 1;
        dlg.show();
        auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(lumivex::MatchingDialogModel::kEditGap));
        auto* spin = qobject_cast<lumivex::CDeltaSpin*>(dlg.GetDlgItem(lumivex::MatchingDialogModel::kSpinGap));
        auto* check = qobject_cast<QCheckBox*>(dlg.GetDlgItem(lumivex::MatchingDialogModel::kCheckSubPixel));
        QVERIFY(edit && spin && check);
        QCOMPARE(edit->text(), QStringLiteral("2995"));
        QVERIFY(check->isChecked());
        QTest::keyClick(spin, Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(edit->text(), QStringLiteral("3000"));
        QTest::keyClick(spin, Qt::Key_Down);
        QCOMPARE(edit->text(), QStringLiteral("2999"));
        QTest::keyClick(spin, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(edit->text(), QStringLiteral("2989"));
        // A typed value is what the spin starts from; letters are filtered.
        edit->setText(QStringLiteral("4a"));
        // The text counts as 4, and 4 - 10 = -6 is raised to the lower limit 0.
        QTest::keyClick(spin, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(edit->text(), QStringLiteral("0"));
        edit->setText(QStringLiteral("12"));
        check->setChecked(false);
        // Neither the typed 12 nor the cleared box is looked for in the members before this call,
        // since OK is what carries them over.
        dlg.accept();
        QCOMPARE(dlg.m_nMaxGap, 12);
        QCOMPARE(dlg.m_bSubPixel, 0);
        QCOMPARE(dlg.CheckValue(), 1);
        // Created just before the failing check, so the single text it records belongs to the
        // value 3001.
        dcmtest::Prompter prompter;
        // Set on the member directly, past the edit field and its clamping. 3001 is the first
        // value above the range, so CheckValue returns 0 and prompts.
        dlg.m_nMaxGap = 3001;
        QCOMPARE(dlg.CheckValue(), 0);
        QCOMPARE(prompter.texts.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(prompter.texts[0]), QString::fromUtf8("0から3000までの値を入力してください。"));
    }

    void penEnablesByTypeAndSpinsTheStrength() {
        using P = lumivex::PenDialogModel;
        struct Case {
            int type;
            bool strength, meanR, medianR;
        };
        // Type -1 stands for no selection and leaves all the type radios unchecked. Only type 2
        // enables the strength and the mean radius, and only type 3 enables the median radius.
        const Case cases[] = {{-1, false, false, false},
                              {0, false, false, false},
                              {1, false, false, false},
                              {2, true, true, false},
                              {3, false, false, true}};
        for (const Case& c : cases) {
            CDlgSetPen dlg;
            dlg.m_nPenType = c.type;
            dlg.m_dMeanStrong = 1.0;
            dlg.show();
            // Relies on the radio ids running without gaps in the order of the pen types. For type
            // 2 only the id kRadioFore + 2 may be checked; for -1 no id matches.
            for (int id = P::kRadioFore; id <= P::kRadioMedian; ++id)
                QCOMPARE(qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id))->isChecked(), id - P::kRadioFore == c.type);
            QCOMPARE(dlg.GetDlgItem(P::kEditStrength)->isEnabled(), c.strength);
            QCOMPARE(dlg.GetDlgItem(P::kSpinStrength)->isEnabled(), c.strength);
            QCOMPARE(dlg.GetDlgItem(P::kLabelStrength)->isEnabled(), c.strength);
            QCOMPARE(dlg.GetDlgItem(P::kRadioMeanMedium)->isEnabled(), c.meanR);
            QCOMPARE(dlg.GetDlgItem(P::kGroupMedianR)->isEnabled(), c.medianR);
            QCOMPARE(dlg.GetDlgItem(P::kRadioMedianLarge)->isEnabled(), c.medianR);
            dlg.reject();
        }

        // Clicking a type re-runs the rules; the spin steps by 0.1 within 0..2.
        CDlgSetPen dlg;
        dlg.m_nPenType = 0;
        // Half a step above the lower limit: 0.05 - 0.1 would be negative, so the downward step
        // shows 0. The later 1.95 tests the other end, where 2.05 is cut to 2.
        dlg.m_dMeanStrong = 0.05;
        dlg.m_nMeanR = 1;
        dlg.show();
        // Type 0 starts with the strength disabled, so the enabled field checked next can only
        // result from this click.
        QTest::mouseClick(qobject_cast<QAbstractButton*>(dlg.GetDlgItem(P::kRadioMean)), Qt::LeftButton);
        QVERIFY(dlg.GetDlgItem(P::kEditStrength)->isEnabled());
        auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(P::kEditStrength));
        auto* spin = dlg.GetDlgItem(P::kSpinStrength);
        QCOMPARE(edit->text(), QStringLiteral("0.05"));
        QTest::keyClick(spin, Qt::Key_Down);
        QCOMPARE(edit->text(), QStringLiteral("0"));
        edit->setText(QStringLiteral("1.95"));
        QTest::keyClick(spin, Qt::Key_Up);
        QCOMPARE(edit->text(), QStringLiteral("2"));
        // The median radius is disabled for the mean pen: a click changes nothing.
        QTest::mouseClick(qobject_cast<QAbstractButton*>(dlg.GetDlgItem(P::kRadioMedianMedium)), Qt::LeftButton);
        dlg.accept();
        QCOMPARE(dlg.m_nPenType, 2);
        QCOMPARE(dlg.m_dMeanStrong, 2.0);
        QCOMPARE(dlg.m_nMeanR, 1);
        // The test never sets this member. Getting -1 after OK shows that the click on the
        // disabled radio selected nothing.
        QCOMPARE(dlg.m_nMedianR, -1);
    }

    void helperDialogsThroughTheInstalledFaces() {
        lumivex::InstallHelperDialogFaces();
        lumivex::PenDialogValues pen{1.5, 3, 0, 2};
        // Queued before SetPen because that call blocks in the modal dialog's own event loop. The
        // timer fires inside that loop, finds the dialog as the active modal widget and closes it,
        // which lets SetPen return.
        QTimer::singleShot(0, [] {
            auto* dlg = qobject_cast<CDlgSetPen*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            QTest::mouseClick(qobject_cast<QAbstractButton*>(dlg->GetDlgItem(lumivex::PenDialogModel::kRadioFore)),
                              Qt::LeftButton);
            dlg->accept();
        });
        QCOMPARE(lumivex::GetHelperDialogHost()->SetPen(pen), std::int64_t(1));
        QCOMPARE(pen.penType, 0);
        // The median radius survives the exchange even though the chosen type 0 disables its
        // radios.
        QCOMPARE(pen.medianR, 2);
        lumivex::MatchingDialogValues m{10, 1};
        QTimer::singleShot(0, [] {
            auto* dlg = qobject_cast<CDlgMatching*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            qobject_cast<QLineEdit*>(dlg->GetDlgItem(lumivex::MatchingDialogModel::kEditGap))
                ->setText(QStringLiteral("77"));
            dlg->reject();
        });
        // Cancel returns 2 and the typed 77 is dropped, so the caller's gap stays 10.
        QCOMPARE(lumivex::GetHelperDialogHost()->Matching(m), std::int64_t(2));
        QCOMPARE(m.gap, 10);
        // The host is global state; clearing it keeps later tests from opening real dialogs
        // through it.
        lumivex::SetHelperDialogHost(nullptr);
    }

    void bayerComboListsThePatternsThatFit() {
        struct Case {
            const char* name;
            bool bayer, honeycomb;
            CFAPattern before, after;
            int entries;
            int index;  // GetCmbIndex
        };
        // A pattern that is in the new list is kept at its position, and one that is not gives way
        // to the first entry: HC_RGBG on a Bayer image becomes RGGB at index 0. An image of
        // neither kind lists all eight patterns. NONE stays NONE there, although the index reads
        // 0.
        const Case cases[] = {
            {"bayer image, honeycomb pattern", true, false, CFAPattern::HC_RGBG, CFAPattern::RGGB, 4, 0},
            {"bayer image", true, false, CFAPattern::BGGR, CFAPattern::BGGR, 4, 2},
            {"honeycomb image", false, true, CFAPattern::GRBG, CFAPattern::HC_BGRG, 4, 0},
            {"honeycomb image, its pattern", false, true, CFAPattern::HC_GRGB, CFAPattern::HC_GRGB, 4, 3},
            {"neither", false, false, CFAPattern::HC_GBGR, CFAPattern::HC_GBGR, 8, 6},
            {"neither, no pattern", false, false, CFAPattern::NONE, CFAPattern::NONE, 8, 0},
        };
        for (const Case& c : cases) {
            auto image = std::make_shared<CZylImage>();
            image->SetBayerImage(c.bayer);
            image->SetHoneyCombImage(c.honeycomb);
            CQorComboBoxCFA combo;
            combo.SetCurrentPattern(c.before);
            QVERIFY2(combo.MakeCmbList(image) == c.after, c.name);
            QVERIFY2(combo.count() == c.entries, c.name);
            const auto& table = lumivex::CfaPatternList::Table();
            // The table holds four Bayer rows followed by four honeycomb rows. HC_GRGB at combo
            // index 3 of a honeycomb image is therefore table row 7.
            const std::size_t first = c.honeycomb ? 4 : 0;
            for (int i = 0; i < combo.count(); ++i)
                QVERIFY2(combo.itemText(i) == QString::fromUtf8(table[first + std::size_t(i)].text), c.name);
            QVERIFY2(combo.GetCmbIndex() == c.index, c.name);
        }
        CQorComboBoxCFA combo;
        // Without an image the combo gets the full list, which is why index 5 is valid below and
        // gives the second honeycomb pattern.
        combo.MakeCmbList(nullptr);
        CFAPattern p = CFAPattern::NONE;
        combo.setCurrentIndex(-1);
        QCOMPARE(combo.GetCFAPatern(&p), 0);
        combo.setCurrentIndex(5);
        QCOMPARE(combo.GetCFAPatern(&p), 1);
        QVERIFY(p == CFAPattern::HC_RGBG);
        QVERIFY(combo.CurrentPattern() == CFAPattern::HC_RGBG);
        // An entry beyond the table's rows has no pattern, so the lookup fails with 0 just as it
        // does for no selection.
        combo.addItem(QStringLiteral("other"));
        combo.setCurrentIndex(combo.count() - 1);
        QCOMPARE(combo.GetCFAPatern(&p), 0);
    }
};
