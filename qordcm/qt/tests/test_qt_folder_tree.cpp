// The folder tree, the folder browser and the new-image and name dialogs on
// the offscreen platform: the colour schemes, the context menus, Enter and
// double click opening only readable images, the commands with their
// dialogs and questions answered, the trash on a private data folder, the
// drag payload, the stored selection, and the dialogs' fields and messages.
#include "QtTestMain.h"

#include "qordcm/qt/DlgHelperSettings.h"
#include "qordcm/qt/FolderBrowser.h"
#include "qordcm/qt/NameDialogs.h"
#include "qordcm/qt/QorTreeCtrlEx.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/qt/QorMessageBox.h"
#include "qorreg/Registry.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <functional>

using namespace lumivex;

namespace {

// Answers the next modal dialog: `act` sees it (and may type into it), then
// it ends with `result`; the texts of its labels are kept.
struct Answer {
    // Filled from the dialog's labels just before `act` runs, so a text changed by `act` or by
    // closing the dialog is not in it.
    QStringList texts;
    QString title;
    // Next clears it and the timer sets it once a dialog is found, so a test can tell a dialog
    // that never opened from one that said something else.
    bool seen = false;
    // Call this before the code that opens the dialog: a modal dialog blocks its caller in a
    // nested event loop, and the timer ticks inside that loop. The lambda keeps a plain `this`, so
    // the Answer must stay alive until its dialog has been met.
    void Next(int result, std::function<void(QDialog*)> act = {}) {
        seen = false;
        texts.clear();
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [this, timer, result, act] {
            // Null while nothing modal is up, or when the modal widget is not a QDialog; the timer
            // then tries again 10 ms later.
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d) return;
            // Stopped before `act` runs, so one call of Next answers one dialog, even when `act`
            // or the closing runs further events. The timer is still emitting here, hence
            // deleteLater and not delete.
            timer->stop();
            timer->deleteLater();
            seen = true;
            title = d->windowTitle();
            for (QLabel* l : d->findChildren<QLabel*>()) texts << l->text();
            if (act) act(d);
            // A negative result leaves the dialog open, so `act` has to see to its end, for
            // example by queueing an accept.
            if (result < 0) return;
            // The message box answers through its buttons.
            const char* label = result == IDYES ? "はい" : result == IDNO ? "いいえ" : result == IDOK ? "OK" : "";
            // Comparing only the start of the caption lets a button carry more text after the
            // word, such as a mnemonic. IDCANCEL has an empty label, matches no button and goes on
            // to done() below.
            if (auto* box = qobject_cast<CQorMessageBox*>(d)) {
                for (QPushButton* b : box->findChildren<QPushButton*>())
                    if (*label && b->text().startsWith(QString::fromUtf8(label)) && b->isVisible()) {
                        b->click();
                        return;
                    }
            }
            // Reached by dialogs that are not message boxes, and by a message box when no visible
            // button has the label.
            d->done(result);
        });
        timer->start();
    }
    // The labels are joined with line breaks, so a part of any one label is enough. The literals
    // are UTF-8 and need fromUtf8 before comparing.
    bool Says(const char* text) const { return texts.join("\n").contains(QString::fromUtf8(text)); }
};

// Plays the main window for the tree: it keeps the number of each message in order of arrival, and
// the path where the message carries one.
class Recorder : public msg::MessageTarget {
public:
    msg::LRESULT on_message(std::uint32_t message, msg::WPARAM w, msg::LPARAM) override {
        messages.push_back(message);
        // The message passes the address of the path's characters in its first parameter. Building
        // a std::string copies them, so the test can compare after the sender's buffer is gone.
        if (message == WM_FOLDER_TREE_OPEN_FILE) paths.push_back(reinterpret_cast<const char*>(w));
        return 1;
    }
    std::vector<std::uint32_t> messages;
    std::vector<std::string> paths;
};

// A failing QVERIFY returns from this helper only; the failure is recorded, but the calling test
// goes on.
void Touch(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Image and text files get the same single byte, so any difference the tree makes between them
    // comes from their names.
    f.write("x");
}

// The ids of the enabled actions of a menu and its default's id.
std::pair<std::vector<int>, int> MenuState(QMenu* menu) {
    // The ids stay in menu order, so comparing the whole vector checks the order of the entries as
    // well as which are enabled.
    std::vector<int> on;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->isEnabled()) on.push_back(a->data().toInt());
    // A default id of 0 means that the menu has no default action.
    return {on, menu->defaultAction() ? menu->defaultAction()->data().toInt() : 0};
}

}  // namespace

// The slots run in the order they are declared and share one folder tree on disk. A slot that
// changes the disk must put back what later slots use, as commandsAskAndAct does with m42.fts.
class FolderTreeTests : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots; if a check fails here, Qt Test runs none of them.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // The trash lives in a private data folder on the tree's own file
        // system, so nothing leaves the test's folder.
        const QByteArray home = (dir_.path() + "/home").toUtf8();
        QDir().mkpath(dir_.path() + "/home/data");
        // The last argument 1 overwrites the values of the user's session. Without that the delete
        // command would not use the private trash whose path commandsAskAndAct checks.
        setenv("HOME", home.constData(), 1);
        setenv("XDG_DATA_HOME", (home + "/data").constData(), 1);
        root_ = dir_.path() + "/home/tree";
        // folder/inner gives the tree a second level, the path that storedSelection saves and
        // finds again.
        QDir().mkpath(root_ + "/folder/inner");
        QDir().mkpath(root_ + "/empty");
        Touch(root_ + "/m42.fts");
        Touch(root_ + "/notes.txt");
        Touch(root_ + "/folder/inner/deep.fts");
    }

    void schemesColourTheTree() {
        for (int scheme : {0, 1}) {
            // The scheme is written before the tree is built and Init runs, so each round starts a
            // new tree under its own scheme.
            QVERIFY(CRegistry::Write("General", "ColorScheme", scheme, CRegistry::TYPE_INT));
            CQorTreeCtrlEx tree;
            tree.Init();
            tree.SetRoot(R());
            tree.resize(240, 200);
            tree.ShowLeaf();
            const QColor base = tree.palette().color(QPalette::Base);
            // Scheme 0 has fixed dark colours of its own, while scheme 1 keeps the application's
            // base colour, whatever the platform gives.
            if (scheme == 0) {
                QCOMPARE(base, QColor(0x28, 0x28, 0x28));
                QCOMPARE(tree.palette().color(QPalette::Text), QColor(0xC4, 0xC4, 0xC4));
            } else {
                QCOMPARE(base, QApplication::palette().color(QPalette::Base));
            }
            // The palette could be set and still not be painted, so a real pixel is read too. At
            // two pixels in from the lower right corner, below the few rows of this tree, only the
            // background shows.
            const QImage shot = tree.grab().toImage();
            QCOMPARE(shot.pixelColor(shot.width() - 2, shot.height() - 2), base);
        }
        (void)CRegistry::DeleteValue("General", "ColorScheme");
    }

    // A folder indented past a narrow pane keeps its whole name: the column
    // grows to the name and the pane scrolls sideways to it.
    void deepFoldersKeepTheirNamesInANarrowPane() {
        // This branch lies beside root_ and not in it, so the rows and menus of the other tests
        // stay as they are.
        const QString top = dir_.path() + "/deep";
        const QString deep = top + "/a1/a2/a3/a4/a5/a6/a7/a8/a9/the_deepest_folder_name";
        QVERIFY(QDir().mkpath(deep));
        CQorTreeCtrlEx tree;
        tree.Init();
        tree.SetRoot(top.toStdString());
        tree.resize(140, 200);
        tree.show();
        // Scroll bars and row rectangles are only meaningful once the window has been laid out, so
        // the test waits for it to be exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        // Nothing was expanded beforehand, so selecting by path has to get through the nine levels
        // above the folder by itself.
        tree.PathSelectedItem(deep.toStdString());
        QCOMPARE(QString::fromStdString(tree.SelectedItemPath()), deep);
        const QModelIndex index = tree.currentIndex();
        QVERIFY(index.isValid());
        tree.scrollTo(index);
        // Lets pending layout work finish before the rectangle and the scroll bar are read.
        QApplication::processEvents();
        const QRect item = tree.visualRect(index);
        // Measured in the tree's own font, so the limit follows the platform's font. The row must
        // hold this width plus the icon.
        const int name = tree.fontMetrics().horizontalAdvance(QStringLiteral("the_deepest_folder_name"));
        QVERIFY2(item.width() >= name + tree.iconSize().width(),
                 qPrintable(QString("item %1 wide, name %2").arg(item.width()).arg(name)));
        // A maximum above 0 means the content is wider than the viewport, which is at most the 140
        // pixels given to the pane.
        QVERIFY(tree.horizontalScrollBar()->maximum() > 0);
        QVERIFY(tree.horizontalScrollBar()->isVisible());
    }

    void menusFollowTheItem() {
        CQorTreeCtrlEx tree;
        tree.Init();
        tree.SetRoot(R());
        tree.ShowLeaf();
        using M = FolderTreeMenu;
        // An empty path stands for no selection, and a `def` of 0 for no default action. The two
        // files differ only in kOpen, which is both enabled and the default for m42.fts and
        // neither for notes.txt.
        struct Row {
            QString path;
            std::vector<int> on;
            int def;
        } rows[] = {
            {QString(), {M::kRefresh}, 0},
            {root_ + "/folder", {M::kExpand, M::kNewFolder, M::kRefresh}, M::kExpand},
            {root_ + "/m42.fts", {M::kOpen, M::kDuplicate, M::kRename, M::kDelete, M::kRefresh}, M::kOpen},
            {root_ + "/notes.txt", {M::kDuplicate, M::kRename, M::kDelete, M::kRefresh}, 0},
        };
        for (const Row& r : rows) {
            if (r.path.isEmpty())
                tree.clearSelection();
            else
                tree.PathSelectedItem(r.path.toStdString());
            if (!r.path.isEmpty()) QCOMPARE(QString::fromStdString(tree.SelectedItemPath()), r.path);
            // The menu is asked for after the selection is set, because its enabled entries and
            // its default depend on the selected item.
            const auto [on, def] = MenuState(tree.ContextMenu());
            QVERIFY2(on == r.on, qPrintable(r.path));
            QCOMPARE(def, r.def);
        }
        // The right click itself: the item under the cursor, the menu at it.
        tree.resize(300, 300);
        tree.show();
        // Row rectangles are taken after resize and show, so the click below lands on the row as
        // it is laid out.
        const QRect folderRow = tree.visualRect(tree.IndexOf(tree.Model().Find((root_ + "/folder").toStdString())));
        QStringList shown;
        // The menu is expected to hold up sendEvent while it is open, so this timer is started
        // first, reads the captions from inside that wait and closes the menu. If no menu opens,
        // `shown` stays empty and the checks for its captions fail.
        QTimer::singleShot(50, [&] {
            if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* a : m->actions()) shown << a->text();
                m->close();
            }
        });
        // A context menu event needs the position twice, in the widget and on the screen. It goes
        // to the viewport, which is where a scroll area gets its mouse input.
        QContextMenuEvent click(QContextMenuEvent::Mouse, folderRow.center(), tree.mapToGlobal(folderRow.center()));
        QApplication::sendEvent(tree.viewport(), &click);
        // The loop above ended with notes.txt selected, so this holds only if the right click
        // itself moved the selection.
        QCOMPARE(QString::fromStdString(tree.SelectedItemPath()), root_ + "/folder");
        QVERIFY(shown.contains(QString::fromUtf8("フォルダの新規作成(&N)...")));
        QVERIFY(shown.contains(QString::fromUtf8("展開(&A)")));

        // Folders only: no menu at all.
        CQorTreeCtrlEx only;
        // Set before Init and SetRoot, as in the other tests with folders only, so the tree is
        // filled with the flag already in place.
        only.m_bFoldersOnly = 1;
        only.Init();
        only.SetRoot(R());
        only.resize(300, 300);
        only.show();
        only.ShowLeaf();
        bool popped = false;
        QTimer::singleShot(50, [&] {
            if (QWidget* p = QApplication::activePopupWidget()) {
                popped = true;
                p->close();
            }
        });
        QContextMenuEvent again(QContextMenuEvent::Mouse, QPoint(20, 5), only.mapToGlobal(QPoint(20, 5)));
        QApplication::sendEvent(only.viewport(), &again);
        // With no menu to wait for, sendEvent returns at once. 80 ms outlast the 50 ms timer, so
        // it has fired before `popped` is checked and while the variable still exists.
        QTest::qWait(80);
        QVERIFY(!popped);
    }

    void enterAndDoubleClickOpenOnlyImages() {
        Recorder main;
        QDialog holder;
        // The dialog has a default button that accepts it. An Enter that the tree passed on would
        // press that button and set this flag.
        bool closed = false;
        connect(&holder, &QDialog::finished, [&] { closed = true; });
        auto* ok = new QPushButton("OK", &holder);
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, &holder, &QDialog::accept);
        auto* tree = new CQorTreeCtrlEx(&holder);
        // The recorder is attached before SetRoot, so that the message about the new root has a
        // receiver.
        tree->SetMainWindow(main.handle());
        tree->Init();
        tree->SetRoot(R());
        tree->setGeometry(0, 30, 300, 300);
        holder.resize(300, 340);
        holder.show();
        tree->ShowLeaf();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        // Key events are meant for the focused widget; without this the default button could be
        // the one with the focus.
        tree->setFocus();
        // Enter is tried on a text file, a folder and an image in turn. Only the image may add a
        // path to the recorder.
        for (const char* name : {"/notes.txt", "/folder", "/m42.fts"}) {
            tree->PathSelectedItem((root_ + name).toStdString());
            QTest::keyClick(tree, Qt::Key_Return);
        }
        QVERIFY(!closed);  // Enter stayed with the tree
        const QRect notes = tree->visualRect(tree->IndexOf(tree->Model().Find((root_ + "/notes.txt").toStdString())));
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, notes.center());
        const QRect image = tree->visualRect(tree->IndexOf(tree->Model().Find((root_ + "/m42.fts").toStdString())));
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, image.center());
        const std::string m42 = (root_ + "/m42.fts").toStdString();
        // Three Enters and two double clicks give exactly two entries, one of each kind for
        // m42.fts. A path from notes.txt or the folder would make the vector longer and fail the
        // comparison.
        QCOMPARE(main.paths, (std::vector<std::string>{m42, m42}));
        // SetRoot posted its message; it arrives with the queue.
        (void)msg::dispatch_messages();
        // SetRoot was called once, and neither selecting nor opening items may send the message
        // again.
        QVERIFY(std::count(main.messages.begin(), main.messages.end(), WM_FOLDER_TREE_ROOT_SET) == 1);
    }

    void commandsAskAndAct() {
        CQorTreeCtrlEx tree;
        tree.Init();
        tree.SetRoot(R());
        tree.ShowLeaf();
        Answer answer;

        // New folder: the name dialog in folder mode; a typed name and OK.
        tree.PathSelectedItem((root_ + "/folder").toStdString());
        // The accept is queued so that it runs after the timer's callback has returned, not inside
        // it. The blanks around the typed name must not reach the disk, which the check for the
        // folder below shows.
        answer.Next(-1, [](QDialog* d) {
            d->findChild<QLineEdit*>()->setText(QString::fromUtf8("  新しい  "));
            QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
        });
        tree.RunCommand(FolderTreeMenu::kNewFolder);
        QVERIFY(answer.seen);
        QCOMPARE(answer.title, QString::fromUtf8("フォルダの新規作成"));
        QVERIFY(answer.Says("フォルダ名(&N)："));
        QVERIFY(QFileInfo(root_ + "/folder/新しい").isDir());
        // The test asks for no refresh, so the command itself must have added the new folder to
        // the model.
        QVERIFY(tree.Model().Find((root_ + "/folder/新しい").toStdString()));

        // Duplicate: starts with the copy prefix; the same name warns.
        tree.PathSelectedItem((root_ + "/m42.fts").toStdString());
        QString start;
        // Cancel ends the dialog without a copy; this round only reads the name it starts with.
        answer.Next(CQorDialog::IDCANCEL, [&](QDialog* d) { start = d->findChild<QLineEdit*>()->text(); });
        tree.RunCommand(FolderTreeMenu::kDuplicate);
        QCOMPARE(start, QString::fromUtf8("コピー ～ m42.fts"));
        Answer warning;
        answer.Next(-1, [&](QDialog* d) {
            // Differs from the selected m42.fts only in case, and still counts as the same name.
            d->findChild<QLineEdit*>()->setText("M42.FTS");
            // Armed before the accept is queued, since the accept leads to the message box. A
            // second Answer keeps the warning's texts apart from those of the name dialog.
            warning.Next(IDOK);
            QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
        });
        tree.RunCommand(FolderTreeMenu::kDuplicate);
        QTRY_VERIFY(warning.seen);
        QVERIFY(warning.Says("コピー元とコピー先が同じです。"));

        // Delete: No keeps the file, Yes moves it to the private trash.
        answer.Next(IDNO);
        tree.RunCommand(FolderTreeMenu::kDelete);
        QVERIFY(answer.Says("ごみ箱"));
        QVERIFY(QFile::exists(root_ + "/m42.fts"));
        // The refused delete keeps the selection, so the second delete below acts on the same file
        // without selecting it again.
        QCOMPARE(QString::fromStdString(tree.SelectedItemPath()), root_ + "/m42.fts");
        answer.Next(IDYES);
        tree.RunCommand(FolderTreeMenu::kDelete);
        QVERIFY(answer.seen);
        QVERIFY(!QFile::exists(root_ + "/m42.fts"));
        // Finding the file in the trash shows that it was moved there and not simply removed.
        QVERIFY(QFile::exists(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/m42.fts"));
        QVERIFY(!tree.Model().Find((root_ + "/m42.fts").toStdString()));
        // Puts the file back for the later slots that use it. This changes only the disk; the
        // model gets the entry again through Update, which returns 1 here.
        Touch(root_ + "/m42.fts");
        QCOMPARE(tree.Update(R()), 1);
        QVERIFY(tree.Model().Find((root_ + "/m42.fts").toStdString()));
    }

    void dragCarriesTheFileUrl() {
        CFolderTreeModel model;
        QVERIFY(model.SetRoot(R()));
        // The top is expanded first, so that its children are in the model when Find looks for
        // them.
        model.Expand(model.Top());
        // The caller owns the returned data, hence the unique_ptr. DragData is static and works on
        // a model's item, so no view is needed.
        std::unique_ptr<QMimeData> data(CQorTreeCtrlEx::DragData(model.Find((root_ + "/m42.fts").toStdString())));
        QVERIFY(data);
        QCOMPARE(data->urls(), QList<QUrl>{QUrl::fromLocalFile(root_ + "/m42.fts")});
        QVERIFY(data->hasFormat("text/uri-list"));
        // No data comes back for a text file, nor for a folder in the next check.
        QVERIFY(!CQorTreeCtrlEx::DragData(model.Find((root_ + "/notes.txt").toStdString())));
        QVERIFY(!CQorTreeCtrlEx::DragData(model.Find((root_ + "/folder").toStdString())));
    }

    void storedSelection() {
        {
            // The inner block destroys this tree before the next one is built, so the selection
            // can only come back from the stored value.
            CQorTreeCtrlEx tree;
            tree.Init();
            tree.SetRoot(R());
            tree.PathSelectedItem((root_ + "/folder/inner").toStdString());
            tree.SaveSelectedItem();
        }
        CQorTreeCtrlEx back;
        back.Init();
        back.SetRoot(R());
        back.LoadSelectedItem();
        QCOMPARE(QString::fromStdString(back.SelectedItemPath()), root_ + "/folder/inner");
        // A stale value selects nothing; folders only then takes the top.
        QVERIFY(CFolderTreeModel::SaveSelected("", "", (root_ + "/gone").toStdString()));
        CQorTreeCtrlEx stale;
        stale.Init();
        stale.SetRoot(R());
        stale.LoadSelectedItem();
        // Loading a path that no longer exists leaves the selection null; it does not fall back to
        // the nearest parent.
        QVERIFY(!stale.SelectedItem());
        CQorTreeCtrlEx staleOnly;
        staleOnly.m_bFoldersOnly = 1;
        staleOnly.Init();
        staleOnly.SetRoot(R());
        staleOnly.LoadSelectedItem();
        QCOMPARE(staleOnly.SelectedItem(), staleOnly.Model().Top());
        // With the value deleted, the folders-only tree below starts with nothing stored, and must
        // take the top just as it did for the stale path.
        back.RegDeleteSelectedItem();
        CQorTreeCtrlEx only;
        only.m_bFoldersOnly = 1;
        only.Init();
        only.SetRoot(R());
        only.LoadSelectedItem();
        QCOMPARE(only.SelectedItem(), only.Model().Top());
    }

    void createNewDialog() {
        CDlgCreateNew d;
        d.m_strTitle = "M42";
        // Both sizes start outside the range on purpose: when the dialog is shown, 0 is raised to
        // 1 and 20000 is lowered to 10000.
        d.m_nWidth = 0;
        d.m_nHeight = 20000;
        d.m_bColor = 0;
        // Returns true when the title is still free, so only "taken" is refused.
        d.m_unique = [](const std::string& t) { return t != "taken"; };
        // Shown without being modal, so the modal widget that Answer finds during accept() is the
        // message box and not this dialog.
        d.show();
        QCOMPARE(d.WidthEdit()->text(), QString("1"));
        QCOMPARE(d.HeightEdit()->text(), QString("10000"));
        QVERIFY(d.MonoButton()->isChecked());
        QCOMPARE(d.TitleEdit()->maxLength(), 128);
        Answer answer;
        d.TitleEdit()->setText("taken");
        answer.Next(IDOK);
        // accept() returns only after the message box is answered, so the checks can follow
        // directly. A refused accept leaves the dialog open for the next try.
        d.accept();
        QVERIFY(answer.Says("指定されたタイトルのウィンドウが既に存在します。"));
        QVERIFY(d.isVisible());
        d.TitleEdit()->setText("free");
        d.WidthEdit()->setText("0");
        answer.Next(IDOK);
        d.accept();
        QVERIFY(answer.Says("サイズの幅および高さには、0より大きな値を入力してください。"));
        // The limit of 10000 applied to the value given before show(), not to typed text: 20000 is
        // taken as typed. The height stays at the 10000 it was lowered to.
        d.WidthEdit()->setText("20000");
        d.ColourButton()->setChecked(true);
        d.accept();
        QCOMPARE(d.result(), CQorDialog::IDOK);
        QCOMPARE(d.m_nWidth, 20000);
        QCOMPARE(d.m_nHeight, 10000);
        QCOMPARE(d.m_bColor, 1);
        QCOMPARE(d.m_strTitle, std::string("free"));
    }

    void nameDialogByMode() {
        // Blank names and forbidden characters are tried for files and folders, since the wording
        // depends on the mode. The name \"..\" gets the same message as a forbidden character.
        struct Row {
            bool folder;
            const char* typed;
            const char* message;  // null: accepted
            const char* name;
        } rows[] = {
            {false, "   ", "ファイル名を入力してください。", nullptr},
            {true, "   ", "フォルダ名を入力してください。", nullptr},
            {false, "a:b", "ファイル名には次の文字は使用できません。", nullptr},
            {true, "a:b", "フォルダ名には次の文字は使用できません。", nullptr},
            {true, "..", "フォルダ名には次の文字は使用できません。", nullptr},
            {false, "  spaced.fts  ", nullptr, "spaced.fts"},
        };
        for (const Row& r : rows) {
            CDlgEditFileName d("名前の変更", r.folder, nullptr);
            d.show();
            QCOMPARE(d.NameLabel()->text(), QString::fromUtf8(r.folder ? "フォルダ名(&N)：" : "ファイル名(&N)："));
            d.NameEdit()->setText(QString::fromUtf8(r.typed));
            Answer answer;
            // Armed only when a message is expected. Otherwise no dialog would come, and the timer
            // would go on with a pointer to an Answer that ends with this round.
            if (r.message) answer.Next(IDOK);
            d.accept();
            if (r.message) {
                QVERIFY2(answer.Says(r.message), r.typed);
                QVERIFY(d.isVisible());
            } else {
                QCOMPARE(d.result(), CQorDialog::IDOK);
                // The blanks around the typed name are gone, so \"  spaced.fts  \" is returned as
                // \"spaced.fts\".
                QCOMPARE(d.m_strName, std::string(r.name));
            }
        }
    }

    void newImageDialogs() {
        CDlgNewImageWithSize sized;
        // Each size starts at one end of its spin's range, so a further step in that direction
        // must change nothing.
        sized.m_nWidth = 10000;
        sized.m_nHeight = 0;
        sized.show();
        // A delta of -1 counts up and 1 counts down: the width stays at 10000, the height at 0,
        // and the step of -1 further on takes the height from 0 to 1.
        emit sized.WidthSpin()->deltaPos(-1, false);
        emit sized.HeightSpin()->deltaPos(1, false);
        QCOMPARE(sized.WidthEdit()->text(), QString("10000"));
        QCOMPARE(sized.HeightEdit()->text(), QString("0"));
        emit sized.HeightSpin()->deltaPos(-1, false);
        QCOMPARE(sized.HeightEdit()->text(), QString("1"));
        QCOMPARE(sized.CheckValue(), 1);
        // The spin lets a size rest at 0, but CheckValue does not take it: it shows the message
        // and returns 0.
        sized.WidthEdit()->setText("0");
        Answer answer;
        answer.Next(IDOK);
        QCOMPARE(sized.CheckValue(), 0);
        QVERIFY(answer.Says("サイズの幅および高さには"));

        CDlgNewImageOrActive target;
        target.m_unique = [](const std::string& t) { return t != "taken"; };
        target.m_strTitle = "taken";
        // The target comes from the settings each time the dialog opens.
        QVERIFY(CRegistry::Write("Dialog\\NewImageOrActive", "Active", 1, CRegistry::TYPE_INT));
        // The title is already in use here, yet CheckValue passes while the active image is the
        // target, since the title field is then disabled. After the click on the new-image button
        // the same title is refused.
        target.show();
        QVERIFY(target.ActiveButton()->isChecked());
        QVERIFY(!target.TitleEdit()->isEnabled());
        QCOMPARE(target.CheckValue(), 1);
        target.NewButton()->click();
        QVERIFY(target.TitleEdit()->isEnabled());
        answer.Next(IDOK);
        QCOMPARE(target.CheckValue(), 0);
        QVERIFY(answer.Says("指定されたタイトルのウィンドウが既に存在します。"));
    }

    void folderBrowser() {
        // The folder must exist and be the root or lie below it; an empty root sets no limit. A
        // path with \"..\" is judged by where it leads, and a path that merely starts with the
        // root's text, such as the root followed by x, is not inside it.
        struct Row {
            QString path, root;
            bool ok;
        } rows[] = {
            {root_ + "/folder", root_, true},
            {root_, root_, true},
            {root_ + "/folder", "", true},
            {dir_.path(), root_, false},
            {root_ + "/../tree/folder", root_, true},
            {root_ + "/missing", root_, false},
            {root_ + "/m42.fts", root_, false},
            {root_ + "x", root_, false},
        };
        for (const Row& r : rows)
            QVERIFY2(CFolderBrowser::Accepts(r.path.toStdString(), r.root.toStdString()) == r.ok, qPrintable(r.path));

        // One browser serves all three runs, so a result left over from an earlier run would show
        // up in the next.
        CFolderBrowser browser;
        struct Run {
            QString pick;
            int result;
            QString expected;
        } runs[] = {
            {root_ + "/folder", QDialog::Accepted, root_ + "/folder"},
            {dir_.path(), QDialog::Accepted, QString()},  // outside the root
            {root_ + "/folder", QDialog::Rejected, QString()},
        };
        for (const Run& run : runs) {
            QString caption, prompt;
            // BrowseForFolder blocks until its dialog closes, so the timer is started first and
            // acts from inside the call. The variables it captures by reference live until that
            // call returns.
            QTimer::singleShot(100, [&] {
                QFileDialog* d = CFolderBrowser::Current();
                QVERIFY(d);
                caption = d->windowTitle();
                if (auto* p = d->findChild<QLabel*>("BrowsePrompt")) prompt = p->text();
                if (run.result == QDialog::Accepted) {
                    d->setDirectory(run.pick);
                    // QFileDialog declares accept() as protected, so it is called by name through
                    // the meta-object.
                    QMetaObject::invokeMethod(d, "accept");
                } else {
                    d->reject();
                }
            });
            const std::string got = browser.BrowseForFolder(
                nullptr, root_.toStdString(), root_.toStdString(), "保存先のフォルダを選択してください。",
                CFolderBrowser::kNewDialogStyle | CFolderBrowser::kStatusText);
            QCOMPARE(caption, QString::fromUtf8("フォルダの選択"));
            QCOMPARE(prompt, QString::fromUtf8("保存先のフォルダを選択してください。"));
            // A cancelled dialog and a folder outside the root both give an empty string, so the
            // caller cannot tell them apart by the result.
            QCOMPARE(QString::fromStdString(got), run.expected);
        }
    }

private:
    // The tree and the browser take paths as std::string, and toStdString gives UTF-8, which keeps
    // Japanese names whole.
    std::string R() const { return root_.toStdString(); }
    // Deletes the folder with everything in it, trash included, when the test object is destroyed.
    QTemporaryDir dir_;
    QString root_;
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<FolderTreeTests>(argc, argv, "qordcm-tree"); }

#include "test_qt_folder_tree.moc"
