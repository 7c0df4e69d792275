"""lumivex.Application and lumivex.Document over the test host's stand-in
documents: the module's own rules (no constructors, copies against the
shared image, None refused, positional-only arguments, a closed document
refused) and that every member reaches the document it names."""
import sys

import numpy as np

import lumivex
import pyhost

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def raises(kind, call):
    try:
        call()
    except kind:
        return True
    except Exception as e:  # noqa: BLE001
        failures.append("%r raised %r" % (call, e))
        return False
    return False


def pixels(img):
    """The one plane's pixels as a (height, width) array."""
    return np.asarray(img).reshape(img.GetHeight(), img.GetWidth())


app = lumivex.app()
check(app is lumivex.Application.Instance(), "app is the one instance")

# Neither class can be made by a script.
check(raises(TypeError, lambda: lumivex.Document()), "Document() refused")
check(raises(TypeError, lambda: lumivex.Application()), "Application() refused")

# Docstring titles, first line of each.
TITLES = [
    (lumivex.Document.Save, "ドキュメントを保存する"),
    (lumivex.Document.SaveAs, "ドキュメントを別名保存する"),
    (lumivex.Document.GetTitle, "ドキュメントタイトルの取得"),
    (lumivex.Document.SetTitle, "ドキュメントタイトルの設定"),
    (lumivex.Document.GetPathName, "ドキュメントファイルパスの取得"),
    (lumivex.Document.SetPathName, "ドキュメントファイルパスの設定"),
    (lumivex.Document.GetImage, "ドキュメントの画像データ取得"),
    (lumivex.Document.GetImageRef, "ドキュメントの内部画像オブジェクト取得"),
    (lumivex.Document.PutImage, "ドキュメントの画像データ差し替え"),
    (lumivex.Document.ZoomUp, "ドキュメントの拡大率を一段進める"),
    (lumivex.Document.ZoomDown, "ドキュメントの拡大率を一段戻す"),
    (lumivex.Document.UpdatePreview, "ドキュメントのプレビューを更新する"),
    (lumivex.Application.GetImageCount, "現在開いている画像の枚数の取得"),
    (lumivex.Application.Documents, "現在開いているドキュメントの取得"),
    (lumivex.Application.Open, "ファイルを開く"),
    (lumivex.Application.NewDocument, "画像オブジェクトから新規ドキュメントを作成"),
    (lumivex.Application.ActiveDocument, "現在最前表示されているドキュメントを取得する"),
    (lumivex.Application.ActiveImage, "現在最前表示されているドキュメントの画像データを取得する"),
    (lumivex.app, "アプリケーションインスタンスの取得"),
]
for member, title in TITLES:
    doc = member.__doc__ or ""
    check(title in doc.split("\n"), "docstring title of %s" % member.__name__)

# Nothing open.
check(app.GetImageCount() == 0 and app.Documents() == [], "no documents")
check(app.ActiveDocument() is None and app.ActiveImage() is None, "nothing active")
check(app.Open("") is None, "an unreadable file gives None")

# Open and NewDocument take their arguments by position only.
check(raises(TypeError, lambda: app.Open(path="a.fts")), "Open by keyword refused")
values = np.arange(12, dtype=np.float32).reshape(3, 4)
src = lumivex.Image.fromarray(values)
check(raises(TypeError, lambda: app.NewDocument(img=src, title="t")), "NewDocument by keyword refused")
check(raises(TypeError, lambda: app.NewDocument(None, "t")), "NewDocument(None) refused")
check(app.GetImageCount() == 0, "nothing made by the refused calls")

opened = app.Open("/data/m31.fts")
check(repr(opened) == '<Document "/data/m31.fts">', "repr: %r" % repr(opened))
made = app.NewDocument(src, "made.fts")
check(app.GetImageCount() == 2 and [d.GetTitle() for d in app.Documents()] == ["/data/m31.fts", "made.fts"],
      "two documents in order")
check(app.ActiveDocument().GetTitle() == "made.fts", "the active document")

# The new document holds a copy of the image given.
lumivex.processing.inplace.add(src, 100)
check(np.array_equal(pixels(made.GetImage()), values), "NewDocument copies its image")
active = app.ActiveImage()
check(np.array_equal(pixels(active), values), "ActiveImage is the active image")

# GetImage and ActiveImage are copies; GetImageRef shares.
lumivex.processing.inplace.add(active, 1)
lumivex.processing.inplace.add(made.GetImage(), 2)
check(np.array_equal(pixels(made.GetImage()), values), "copies do not reach the document")
ref = made.GetImageRef()
lumivex.processing.inplace.add(ref, 1000)
check(np.array_equal(pixels(made.GetImage()), values + 1000), "the shared image is the document's")

# PutImage replaces the content; None is refused and changes nothing.
put = lumivex.Image.fromarray(np.full((5, 2), 7, dtype=np.float32))
check(raises(TypeError, lambda: made.PutImage(None)), "PutImage(None) refused")
made.PutImage(img=put)
got = made.GetImage()
check((got.GetWidth(), got.GetHeight()) == (2, 5) and (pixels(got) == 7).all(), "PutImage then GetImage")

# Keyword names and defaults of the other members.
made.SetTitle(title="renamed")
made.SetPathName(pathName="/data/renamed.fts")
check(made.GetTitle() == "renamed" and made.GetPathName() == "/data/renamed.fts", "title and path")
check(made.SaveAs("/data/copy.fts") and made.GetPathName() == "/data/renamed.fts", "SaveAs keeps the path")
check(made.SaveAs(filePath="/data/over.fts", overWrite=True) and made.GetPathName() == "/data/over.fts",
      "SaveAs with overWrite takes the path")
check(made.Save() is True, "Save")
# A path with an embedded NUL would name another file: refused as open()
# refuses it, and the document keeps its path.
check(raises(ValueError, lambda: made.SaveAs("/data/over.fts\0x", True)), "SaveAs refuses a NUL")
check(raises(ValueError, lambda: made.SetPathName("/data/s\0x.fts")), "SetPathName refuses a NUL")
check(made.GetPathName() == "/data/over.fts", "a refused path changes nothing")
check(raises(ValueError, lambda: app.Open("/data/m31.fts\0x")), "Open refuses a NUL")
check(raises(ValueError, lambda: lumivex.utils.run_path("/data/run.py\0x")), "run_path refuses a NUL")
made.ZoomUp()
made.ZoomUp()
made.ZoomDown()
made.UpdatePreview()

# A Document outlives its document only as a refusing handle.
other = app.Documents()[1]
check(pyhost.close_document("renamed") == (1, 1, True), "zoom, preview and modified reached the document")
check(app.GetImageCount() == 1, "one document after the close")
CALLS = [lambda d: repr(d), lambda d: d.Save(), lambda d: d.SaveAs("/x.fts", True), lambda d: d.GetTitle(),
         lambda d: d.SetTitle("x"), lambda d: d.GetPathName(), lambda d: d.SetPathName("/x.fts"),
         lambda d: d.GetImage(), lambda d: d.GetImageRef(), lambda d: d.PutImage(put), lambda d: d.PutImage(None),
         lambda d: d.ZoomUp(), lambda d: d.ZoomDown(), lambda d: d.UpdatePreview()]
for i, call in enumerate(CALLS):
    for handle in (made, other):
        check(raises(lumivex.LumivexException, lambda: call(handle)), "call %d on a closed document" % i)
# The shared image outlives its document.
check(ref.GetWidth() == 2 and (pixels(ref) == 7).all(), "the shared image stays alive")
check(opened.GetTitle() == "/data/m31.fts", "the other document is untouched")
pyhost.close_document("/data/m31.fts")
check(app.ActiveDocument() is None and app.ActiveImage() is None, "nothing active after the closes")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
