/*
 * Drives the alignment and star alignment dialogs by filling a data struct, showing the dialog,
 * working its controls by id and reading the result after OK or Cancel. The edited numbers and
 * sizes come back through Data() after OK, while the sky box writes to the registry as soon as it
 * is clicked. That stored value is shared between tests, so init deletes it before each one. The
 * last test reaches the same dialogs through installed hooks and the Dialog() calls of the
 * processing classes, with timers queued beforehand to answer them.
 */
#include "AlignSettingDialogTests.h"

#include "QtFieldInput.h"

#include "qorcst/qt/QorControls.h"
#include "qordcm/qt/DlgAlignSetting.h"
#include "qordcm/PrcStarAlign.h"
#include "qorreg/Registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

using lumivex::CRegistry;
using namespace lumivex;

namespace {

// Stops the whole run through qFatal when the id is unknown or the control has another type, so
// callers can use the pointer without a check.
template <typename W>
W* Item(CQorDialog& dialog, int id) {
    auto* w = qobject_cast<W*>(dialog.GetDlgItem(id));
    if (!w) qFatal("control %d missing", id);
    return w;
}

// Reads the raw stored text instead of asking GetSkySubtract, so a check sees exactly what the
// click wrote.
std::string StoredSky() {
    std::string text;
    (void)CRegistry::Read0("PrcStarAlign", "DialogSkySubtract", std::string("<missing>"), text);  // marks absence
    return text;
}

QStringList Entries(QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
}

}  // namespace

// QtTest calls this before every test function. The result is ignored because the value may not
// exist; afterwards the sky setting reads as on.
void AlignSettingDialogTests::init() { (void)CRegistry::DeleteValue("PrcStarAlign", "DialogSkySubtract"); }

void AlignSettingDialogTests::enablingFollowsTheGroupsAndTheReferenceBox() {
    AlignSettingDialogData data;
    data.enableRefPos = 1;
    data.refPos = 0;
    data.enableAuto = 0;
    data.enableMatching = 1;
    CDlgAlignSetting dialog(data);
    dialog.show();
    QVERIFY(dialog.GetDlgItem(IDC_REF_POS)->isEnabled());
    for (int id : {IDC_REF_RANGE_LABEL, IDC_REF_RANGE, IDC_REF_RANGE_SPIN, IDC_REF_RANGE_UNIT})
        QVERIFY2(!dialog.GetDlgItem(id)->isEnabled(), QByteArray::number(id));
    // The automatic group is off, yet the sky box and the matching fields checked next stay
    // enabled: neither depends on that flag.
    for (int id : {IDC_AUTO_GROUP, IDC_AUTO_LIMIT_LABEL, IDC_AUTO_LIMIT, IDC_AUTO_ROTATE})
        QVERIFY2(!dialog.GetDlgItem(id)->isEnabled(), QByteArray::number(id));
    QVERIFY(dialog.GetDlgItem(IDC_SKY_SUBTRACT)->isEnabled());
    QVERIFY(dialog.GetDlgItem(IDC_MATCHING_GAP)->isEnabled());

    // Checking the reference box enables its range.
    Item<QCheckBox>(dialog, IDC_REF_POS)->click();
    for (int id : {IDC_REF_RANGE_LABEL, IDC_REF_RANGE, IDC_REF_RANGE_SPIN, IDC_REF_RANGE_UNIT})
        QVERIFY2(dialog.GetDlgItem(id)->isEnabled(), QByteArray::number(id));
    dialog.reject();

    data.enableRefPos = 0;
    // The box is ticked but its group is off. The range must still be disabled, so the group
    // outranks the box.
    data.refPos = 1;
    data.enableMatching = 0;
    CDlgAlignSetting second(data);
    second.show();
    for (int id : {IDC_REF_GROUP, IDC_REF_POS, IDC_REF_RANGE, IDC_MATCHING_GROUP, IDC_MATCHING_GAP,
                   IDC_MATCHING_GAP_SPIN, IDC_MATCHING_SUBPIXEL})
        QVERIFY2(!second.GetDlgItem(id)->isEnabled(), QByteArray::number(id));
    second.reject();
}

void AlignSettingDialogTests::spinsStepByOneOrTenAndClamp() {
    struct Case {
        int start;
        int steps;  // QSpinBox steps: positive is the upper arrow
        bool shift;
        int expected;
    };
    // The third and fourth rows pass a limit: 2995 + 10 = 3005 is cut to 3000, and 3 - 10 = -7 is
    // raised to 0.
    const Case cases[] = {
        {5, 1, false, 6}, {5, -1, false, 4}, {2995, 1, true, 3000}, {3, -1, true, 0}, {20, 1, true, 30}};
    for (const Case& c : cases) {
        AlignSettingDialogData data;
        data.enableRefPos = 1;
        data.refPos = 1;
        data.searchRange = c.start;
        data.maxGap = c.start;
        CDlgAlignSetting dialog(data);
        // Replaces the keyboard state, so a SHIFT step can be tested without holding a key. The
        // lambda refers to the loop's case, which outlives the dialog.
        dialog.SetShiftProbe([&] { return c.shift; });
        dialog.show();
        // The step is made on the spin control but the result is read from the separate edit
        // field. Both fields start from the same number, so one row covers the two pairs.
        Item<QSpinBox>(dialog, IDC_REF_RANGE_SPIN)->stepBy(c.steps);
        Item<QSpinBox>(dialog, IDC_MATCHING_GAP_SPIN)->stepBy(c.steps);
        QCOMPARE(Item<QLineEdit>(dialog, IDC_REF_RANGE)->text(), QString::number(c.expected));
        QCOMPARE(Item<QLineEdit>(dialog, IDC_MATCHING_GAP)->text(), QString::number(c.expected));
        // A second step goes on from the shown value.
        Item<QSpinBox>(dialog, IDC_REF_RANGE_SPIN)->stepBy(c.steps);
        // The row starting at 2995 stays at 3000 here, since 3010 is clamped again; the first row
        // goes from 6 to 7.
        QCOMPARE(Item<QLineEdit>(dialog, IDC_REF_RANGE)->text(),
                 QString::number(std::clamp(c.expected + (c.steps > 0 ? 1 : -1) * (c.shift ? 10 : 1), 0, 3000)));
        dialog.reject();
    }
}

void AlignSettingDialogTests::typedValuesAreClamped() {
    AlignSettingDialogData data;
    data.enableRefPos = 1;
    data.refPos = 1;
    CDlgAlignSetting dialog(data);
    dialog.show();
    auto* range = Item<QLineEdit>(dialog, IDC_REF_RANGE);
    // Emptied first, because typed digits would otherwise join the text already shown.
    range->clear();
    QTest::keyClicks(range, "5000");
    // The text is checked once the field has been left, when 5000 has become 3000.
    lumivex::test::LeaveField(range);
    QCOMPARE(range->text(), QStringLiteral("3000"));
    auto* gap = Item<QLineEdit>(dialog, IDC_MATCHING_GAP);
    gap->clear();
    QTest::keyClicks(gap, "42");
    lumivex::test::LeaveField(gap);
    QCOMPARE(gap->text(), QStringLiteral("42"));
    dialog.accept();
    QCOMPARE(dialog.Data().searchRange, 3000);
    QCOMPARE(dialog.Data().maxGap, 42);
}

void AlignSettingDialogTests::skyBoxWritesAtOnceAndCancelKeepsIt() {
    AlignSettingDialogData data;
    data.enableAuto = 0;  // the sky box stays usable without the automatic group
    CDlgAlignSetting dialog(data);
    dialog.show();
    auto* sky = Item<QCheckBox>(dialog, IDC_SKY_SUBTRACT);
    QVERIFY(sky->isChecked());  // "DialogSkySubtract" absent reads as on
    QVERIFY(sky->isEnabled());
    sky->click();
    QCOMPARE(QString::fromStdString(StoredSky()), QStringLiteral("no"));
    // Cancel does not take the stored "no" back, and GetSkySubtract then reports 0 from it.
    dialog.reject();
    QCOMPARE(QString::fromStdString(StoredSky()), QStringLiteral("no"));
    QCOMPARE(CPrcAlignSetting::GetSkySubtract(), 0);
}

void AlignSettingDialogTests::comboListsAndSizeConversion() {
    const QStringList expected{QString::fromUtf8("画像に合わせた最大サイズ"), QString::fromUtf8("4096×4096"),
                               QString::fromUtf8("2048×2048"), QString::fromUtf8("1024×1024")};
    struct Case {
        int limit;
        int index;
        int choose;
        int saved;
    };
    // A limit that is not in the list, such as 3000, selects entry 0 and is saved as 0. A choose
    // of -1 leaves the selection alone. In the third row 4096 selects entry 1, and picking entry 2
    // saves 2048.
    for (const Case& c : {Case{3000, 0, -1, 0}, Case{1024, 3, -1, 1024}, Case{4096, 1, 2, 2048}, Case{0, 0, 1, 4096}}) {
        AlignSettingDialogData data;
        data.sizeLimit = c.limit;
        CDlgAlignSetting dialog(data);
        dialog.show();
        auto* combo = Item<QComboBox>(dialog, IDC_AUTO_LIMIT);
        QCOMPARE(Entries(combo), expected);
        QCOMPARE(combo->currentIndex(), c.index);
        if (c.choose >= 0) combo->setCurrentIndex(c.choose);
        dialog.accept();
        QCOMPARE(dialog.Data().sizeLimit, c.saved);

        StarAlignDialogData star;
        star.sizeLimit = c.limit;
        CDlgStarAlignSetting small(star);
        small.show();
        auto* starCombo = Item<QComboBox>(small, IDC_STAR_LIMIT);
        QCOMPARE(Entries(starCombo), expected);
        QCOMPARE(starCombo->currentIndex(), c.index);
        if (c.choose >= 0) starCombo->setCurrentIndex(c.choose);
        small.accept();
        // This dialog hands back a list index where the other one hands back the size itself, so
        // the index is converted before comparing: 3 gives 1024.
        QCOMPARE(IndexToSizeLimit(small.Data().sizeIndex), c.saved);
    }
}

void AlignSettingDialogTests::hooksRunTheDialogs() {
    InstallAlignSettingDialogs();
    // The modal dialog is answered once it shows: the size list's third
    // entry, then OK.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CDlgStarAlignSetting*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        Item<QComboBox>(*dialog, IDC_STAR_LIMIT)->setCurrentIndex(2);
        Item<QPushButton>(*dialog, CQorDialog::IDOK)->click();
    });
    {
        CPrcStarAlign align;
        // Starts from 0 so that the 2048 read afterwards must have come from the dialog.
        align.SetRectSize(0);
        QCOMPARE(align.Dialog(), std::int64_t{CQorDialog::IDOK});
        QCOMPARE(align.GetRectSize(), 2048);
        align.SetRectSize(0);
    }
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CDlgAlignSetting*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto* gap = Item<QLineEdit>(*dialog, IDC_MATCHING_GAP);
        gap->clear();
        QTest::keyClicks(gap, "25");
        lumivex::test::LeaveField(gap);
        Item<QPushButton>(*dialog, CQorDialog::IDCANCEL)->click();
    });
    {
        CPrcAlignSetting settings;
        // Read before the dialog opens, as the 25 typed there must not reach the settings after
        // Cancel.
        const int before = settings.GetMatchingGap();
        QCOMPARE(settings.Dialog(), std::int64_t{CQorDialog::IDCANCEL});
        QCOMPARE(settings.GetMatchingGap(), before);
    }
    // Empty hooks undo the installation, so later code in this process no longer opens these
    // dialogs.
    SetStarAlignDialogHook({});
    SetAlignSettingDialogHook({});
}
