// The open-file front's routing by purpose and setting with a fake browser
// and a fake plain dialog, and the preview picture's placement and scaling.
#include "qorthm/FileOpenRoute.h"
#include "qorthm/PhotoInfo.h"
#include "qorthm_dialogs/qt/FileDlgEx.h"
#include "qorthm_dialogs/qt/StcPreview.h"

#include "qorios/FileFilters.h"
#include "qorreg/Registry.h"

#include <QTest>

#include "QtTestMain.h"

using lumivex::CRegistry;

namespace {

// What the fakes saw since the last Install. The ints that the plain dialog fills start at -1, so
// a check for 0 or 1 cannot pass on a field that nobody wrote.
struct Calls {
    int thumbnail = 0, plain = 0;
    CFileDlgEx::ThumbnailRequest request;
    int typeSelector = -1, purpose = -1, asGiven = -1, multiple = -1;
    int* type = nullptr;
};

}  // namespace

// The fakes are set through static functions of CFileDlgEx, so they stay in force for every
// CFileDlgEx until replaced. Their lambdas hold this or a test's locals by reference, which is why
// cleanup has to take them out again before those objects can be missed.
class QtThumbnailFront : public QObject {
    Q_OBJECT

    Calls calls_;

    // Clears the record and sets both hooks anew. The plain dialog is faked even when a browser is
    // present, so a purpose sent the wrong way shows up as a count in calls_ instead of opening
    // something.
    void Install(bool withBrowser) {
        calls_ = {};
        if (withBrowser)
            CFileDlgEx::SetThumbnailDialogFactory([this](CFileDlgEx::ThumbnailRequest& r) {
                ++calls_.thumbnail;
                calls_.request = r;
                r.files->push_back("/browser/chosen.fts");
                // Written only for requests by extension, so the caller's variable tells the two
                // kinds apart: it ends at 1 for them and keeps its 0 otherwise.
                if (r.byExtension && r.fileType) *r.fileType = 1;
                return 1;
            });
        else
            CFileDlgEx::SetThumbnailDialogFactory({});
        CFileDlgEx::SetPlainDialog([this](std::vector<std::string>& paths, int typeSelector, int purpose, int asGiven,
                                          int* type, int multiple) {
            ++calls_.plain;
            calls_.typeSelector = typeSelector;
            calls_.purpose = purpose;
            calls_.asGiven = asGiven;
            calls_.type = type;
            calls_.multiple = multiple;
            paths.push_back("/plain/chosen.fts");
            return 1;
        });
    }

private slots:
    // Qt Test runs this after each test function, also after one that failed, so no fake outlives
    // the test that set it.
    void cleanup() {
        CFileDlgEx::SetThumbnailDialogFactory({});
        CFileDlgEx::SetPlainDialog({});
    }

    void routesByPurposeAndSetting() {
        // Each row gives the purpose and the two settings, then the expected way. Purpose 1 goes
        // plain once the reference setting is 0, while 0 and 2 keep the browser then and lose it
        // with the open setting. Purposes 3, 4 and 5 are plain with both settings on and carry the
        // selectors 13, 12 and 14. Purpose 2 alone sets asGiven. The rows with -4 and 6 show that
        // numbers outside 0 to 5 are handled like purpose 0.
        struct Case {
            int type, openSetting, refSetting;
            bool browser;
            int selector, asGiven;
        } cases[] = {
            {0, 1, 1, true, 0, 0},   {1, 1, 1, true, 0, 0},   {2, 1, 1, true, 0, 1},  {3, 1, 1, false, 13, 0},
            {4, 1, 1, false, 12, 0}, {5, 1, 1, false, 14, 0}, {1, 1, 0, false, 0, 0}, {0, 1, 0, true, 0, 0},
            {2, 1, 0, true, 0, 1},   {0, 0, 1, false, 0, 0},  {2, 0, 1, false, 0, 1}, {-4, 1, 1, true, 0, 0},
            {6, 0, 1, false, 0, 0},
        };
        for (const Case& c : cases) {
            // Both settings are written for each row because a value from the row before would
            // otherwise still be stored.
            QVERIFY(CRegistry::Write("General", "ThumbnailDialog_Open", c.openSetting, CRegistry::TYPE_BOOL));
            QVERIFY(CRegistry::Write("General", "ThumbnailDialog_Ref", c.refSetting, CRegistry::TYPE_BOOL));
            Install(true);
            CFileDlgEx front(nullptr);
            CFileDlgEx::tagFileOpenParam param;
            param.nType = c.type;
            // A value unlike the 0 and 1 used elsewhere in the parameters, so it can be recognised
            // when it arrives as the plain dialog's purpose.
            param.nDirType = 2;
            param.bMultiSelect = 1;
            int type = 0;
            param.pnFileType = &type;
            param.strRegKey = "Dialog\\Open";
            param.strRegKeyPath = "Dialog\\Open";
            QCOMPARE(front.FileOpenDialog(&param), 1);
            // Names the row in a failure message: purpose 2 with open 1 and reference 0 gives "2
            // 10".
            const QByteArray what =
                QByteArray::number(c.type) + " " + QByteArray::number(c.openSetting) + QByteArray::number(c.refSetting);
            QVERIFY2(calls_.thumbnail == (c.browser ? 1 : 0), what);
            QVERIFY2(calls_.plain == (c.browser ? 0 : 1), what);
            QCOMPARE(param.arrFile.size(), std::size_t{1});
            if (c.browser) {
                QCOMPARE(param.arrFile[0], std::string("/browser/chosen.fts"));
                QCOMPARE(calls_.request.title, lumivex::GetReadFileDialogTitle(c.asGiven));
                QCOMPARE(calls_.request.byExtension, c.asGiven);
                // The request states the choice the other way round: bMultiSelect 1 has to arrive
                // as singleSelect 0.
                QCOMPARE(calls_.request.singleSelect, 0);
                QCOMPARE(calls_.request.regKey, std::string("Dialog\\Open"));
                QCOMPARE(type, c.asGiven ? 1 : 0);
            } else {
                QCOMPARE(param.arrFile[0], std::string("/plain/chosen.fts"));
                QVERIFY2(calls_.typeSelector == c.selector, what);
                QCOMPARE(calls_.purpose, 2);
                QCOMPARE(calls_.asGiven, c.asGiven);
                // Compares addresses, not values: the plain dialog must be handed the caller's own
                // variable to write to.
                QCOMPARE(calls_.type, &type);
                QCOMPARE(calls_.multiple, 1);
            }
        }
    }

    // The open setting asks for the browser, but with no factory set the front has to fall back to
    // the plain dialog for purposes 0 to 5.
    void withoutABrowserEveryPurposeIsPlain() {
        QVERIFY(CRegistry::Write("General", "ThumbnailDialog_Open", 1, CRegistry::TYPE_BOOL));
        for (int type = 0; type <= 5; ++type) {
            Install(false);
            CFileDlgEx front(nullptr);
            CFileDlgEx::tagFileOpenParam param;
            param.nType = type;
            QCOMPARE(front.FileOpenDialog(&param), 1);
            // Install resets the record on each pass, so the count is 1 per purpose and not a
            // running total.
            QCOMPARE(calls_.plain, 1);
            QCOMPARE(calls_.multiple, 0);
        }
        CFileDlgEx front(nullptr);
        // A null parameter block gives 0, the same result as a cancelled dialog.
        QCOMPARE(front.FileOpenDialog(nullptr), 0);
        QVERIFY(!CFileDlgEx::HasThumbnailDialog());
    }

    void singleSelectionAndCancel() {
        QVERIFY(CRegistry::Write("General", "ThumbnailDialog_Ref", 1, CRegistry::TYPE_BOOL));
        // The run count shows that the 0 returned below is the browser's own answer, passed on by
        // the front.
        int runs = 0;
        CFileDlgEx::ThumbnailRequest seen;
        CFileDlgEx::SetThumbnailDialogFactory([&](CFileDlgEx::ThumbnailRequest& r) {
            ++runs;
            seen = r;
            return 0;
        });
        CFileDlgEx front(nullptr);
        CFileDlgEx::tagFileOpenParam param;
        param.nType = 1;
        param.strRegValue = "Folder";
        QCOMPARE(front.FileOpenDialog(&param), 0);
        QCOMPARE(runs, 1);
        // bMultiSelect was left at its default, which has to reach the browser as a single
        // selection.
        QCOMPARE(seen.singleSelect, 1);
        QCOMPARE(seen.regValue, std::string("Folder"));
        QVERIFY(param.arrFile.empty());
    }
};

class QtPreviewPicture : public QObject {
    Q_OBJECT

    static QImage Picture(int w, int h, QRgb colour) {
        // One flat colour, so a pixel inside the drawn picture can be compared exactly even after
        // smooth scaling.
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

private slots:
    void placementAndScaling() {
        // A picture larger than the 480 x 360 area shrinks to fit with its proportions kept; a
        // smaller one keeps its size, and both are centred. 200 x 100 lands at ((480 - 200) / 2,
        // (360 - 100) / 2) = (140, 130). 1000 x 100 shrinks by 0.48 to 480 x 48, with its top at
        // (360 - 48) / 2 = 156. 101 x 721 becomes 50 x 360 at 215. Smooth drawing is expected only
        // where the size changes.
        struct Case {
            int W, H;
            QRect drawn;
            bool smooth;
        } cases[] = {
            {960, 720, QRect(0, 0, 480, 360), true},  {200, 100, QRect(140, 130, 200, 100), false},
            {480, 360, QRect(0, 0, 480, 360), false}, {1000, 100, QRect(0, 156, 480, 48), true},
            {101, 721, QRect(215, 0, 50, 360), true},
        };
        for (const Case& c : cases) {
            CQorStcPreview preview;
            preview.resize(480, 360);
            const QRgb grey = qRgb(40, 40, 40);
            preview.Init(&grey, QSize(480, 360));
            QCOMPARE(preview.GetSize(), QSize(480, 360));
            *preview.GetBitmapPtr(1) = Picture(c.W, c.H, qRgb(255, 0, 0));
            preview.UpdatePreviewImage();  // nothing until the flag is set
            QCOMPARE(preview.DisplayImage()->pixel(240, 180), grey);
            preview.SetPreview(1);
            preview.UpdatePreviewImage();
            QCOMPARE(preview.DrawnRect(), c.drawn);
            QCOMPARE(preview.DrawnSmooth(), c.smooth);
            const QImage& d = *preview.DisplayImage();
            QCOMPARE(d.pixel(c.drawn.center()), qRgb(255, 0, 0));
            // The pixel just outside the picture must still be background. Where the picture
            // touches the edge there is no such pixel, as left() - 1 would be -1, so the check is
            // left out.
            if (c.drawn.left() > 1) QCOMPARE(d.pixel(c.drawn.left() - 1, c.drawn.center().y()), grey);
            if (c.drawn.top() > 1) QCOMPARE(d.pixel(c.drawn.center().x(), c.drawn.top() - 1), grey);
        }
    }

    void resizeRefitsOverAFreshBackground() {
        CQorStcPreview preview;
        preview.resize(480, 360);
        const QRgb white = qRgb(255, 255, 255);
        preview.Init(&white, QSize(480, 360));
        *preview.GetBitmapPtr(1) = Picture(960, 720, qRgb(0, 0, 255));
        preview.SetPreview(1);
        preview.UpdatePreviewImage();
        preview.show();
        // Qt holds back the resize event of a hidden widget, so the window has to be up before the
        // resize that is tested.
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        preview.resize(200, 300);
        QTRY_COMPARE(preview.DisplayImage()->size(), QSize(200, 300));
        QCOMPARE(preview.DisplayImage()->size(), QSize(200, 300));
        // 960 x 720 in 200 x 300 is limited by the width: the height becomes 200 * 720 / 960 =
        // 150, and the top (300 - 150) / 2 = 75. Row 10 therefore lies above the picture and row
        // 150 inside it.
        QCOMPARE(preview.DrawnRect(), QRect(0, 75, 200, 150));
        const QImage& d = *preview.DisplayImage();
        QCOMPARE(d.pixel(0, 10), qRgb(0, 0, 0));  // the outline
        QCOMPARE(d.pixel(100, 10), white);        // fresh background
        QCOMPARE(d.pixel(100, 150), qRgb(0, 0, 255));
        // A fresh picture stops the showing until the flag is set again.
        QVERIFY(preview.GetBitmapPtr(1)->isNull());
        // The flag was set earlier and is now 0 because of the GetBitmapPtr(1) call just above.
        // That call also drops the picture, so these two checks have to come last.
        QCOMPARE(preview.HasPreview(), 0);
    }

    void wrapsTheModelsPictureWithoutCopying() {
        CPhotoPicture p;
        p.width = 3;
        p.height = 2;
        // Three pixels of 3 bytes make 9, padded to the next multiple of 4, which is 12; two such
        // rows are the 24 bytes below.
        p.stride = 12;
        p.bits.assign(24, 0);
        // Row 1 starts at byte 12 and its second pixel 3 bytes later, at 15. The bytes run blue,
        // green, red, so 10, 0, 200 reads back as qRgb(200, 0, 10).
        p.bits[12 + 3 + 0] = 10;   // blue of (1, 1)
        p.bits[12 + 3 + 2] = 200;  // red of (1, 1)
        const QImage image = CQorStcPreview::WrapPicture(p);
        // The same address proves that no copy was made, so the picture has to outlive the image
        // that wraps it.
        QCOMPARE(image.constBits(), p.bits.data());
        QCOMPARE(image.pixel(1, 1), qRgb(200, 0, 10));
        QVERIFY(CQorStcPreview::WrapPicture(CPhotoPicture{}).isNull());
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtThumbnailFront, QtPreviewPicture>(argc, argv, "qorthm-dialogs-qt");
}

#include "test_front_and_preview.moc"
