/*
 * Edits the development settings in one large dialog whose controls are addressed by number.
 * FromRecords gathers the caller's nested records into one flat DevSettings, Exchange carries it
 * to and from the controls, and ToRecords writes it back when the dialog is accepted. Build makes
 * the controls and their connections and must run before anything looks one up. Spin and slider
 * handlers save all the controls, change one value, then show everything again, with filling_
 * keeping the controls' signals quiet meanwhile. The model decides which controls are enabled and
 * visible.
 */
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "qorcst/qt/QorControls.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ImgBayerToRgb.h"
#include "qorpnl/qt/RawDevSettingsDlgs.h"

namespace lumivex::pnl {

namespace {

constexpr int kEditChars = 7;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// One number row of the dialog: its edit, spin and slider, the stored value
// it edits, how a spin step moves it and the bounds typing and stepping keep.
struct NumberRow {
    // The three control ids of the row. The edit's id is also the key ValueOf uses; a slider of 0
    // means the row has none.
    int edit, spin, slider;
    // In units of the stored value, not of the text shown: 0.01 moves the flat offset, stored as a
    // fraction, by one percent.
    double step, fineStep;  // the fine step while CTRL is held (0: none)
    double low, high;       // NaN: no bound
};

// NaN marks a missing bound, since no real limit can be mistaken for it. It has to be tested with
// isnan, because NaN does not even equal itself.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// The rows the generic handlers serve (the σ and level rows have their own).
constexpr NumberRow kRows[] = {
    {3517, 3518, 3516, 0.01, 0.0, 0.0, kNone},    // flat gamma: stops at 0
    {3521, 3522, 3520, 0.01, 0.0, kNone, kNone},  // flat offset (fraction)
    {3545, 3546, 3544, 0.01, 0.0, 0.0, 1.0},      // cool threshold
    {3587, 3588, 3586, 0.1, 0.01, 0.2, 5.0},      // white-balance curve
    {3595, 3596, 3594, 0.1, 0.01, 0.1, 3.0},      // manual red
    {3599, 3600, 3598, 0.1, 0.01, 0.1, 3.0},      // manual green
    {3603, 3604, 3602, 0.1, 0.01, 0.1, 3.0},      // manual blue
    {3610, 3611, 3609, 0.1, 0.01, 0.1, 5.0},      // gamma value
    {3556, 3557, 0, 0.1, 0.0, kNone, kNone},      // shadow
    {3560, 3561, 0, 0.1, 0.0, kNone, kNone},      // highlight
};

// Finds a row from its edit, spin or slider id. The extra test of r.slider keeps an id of 0 from
// matching the rows that have no slider. The pointer goes into the constant table and stays valid.
const NumberRow* RowOf(int id) {
    for (const NumberRow& r : kRows)
        if (r.edit == id || r.spin == id || (r.slider && r.slider == id)) return &r;
    return nullptr;
}

// Each side applies only if the row has it: -0.3 in flat gamma becomes 0, while 7 stays 7 for want
// of an upper bound.
double Bound(const NumberRow& r, double v) {
    if (!std::isnan(r.low)) v = std::max(v, r.low);
    if (!std::isnan(r.high)) v = std::min(v, r.high);
    return v;
}

// Hundredths, cut toward zero. The nudge of 1e-7 goes away from zero on either side, since 0.29 *
// 100 comes out just below 29 and would be cut to 28; -0.29 likewise gives -29. QSlider then holds
// the result to its range.
int SliderPos(double v) { return int(std::trunc(v * 100.0 + (v < 0.0 ? -1e-7 : 1e-7))); }

// The stored value a number row edits.
double* ValueOf(DevSettings& s, int edit) {
    // The result points into s, so a change made through it lands in the model directly. An id
    // without a case gives null, which the callers test.
    switch (edit) {
        case 3517: return &s.flatGamma;
        case 3521: return &s.flatOffset;
        case 3545: return &s.coolThreshold;
        case 3587: return &s.wbGainCurve;
        case 3595: return &s.wbManual[0];
        case 3599: return &s.wbManual[1];
        case 3603: return &s.wbManual[2];
        case 3610: return &s.gammaValue;
        // Shadow and highlight belong to the level method in force, so the pointer has to be
        // fetched after any save that may switch the method. The clamp keeps an odd stored method
        // inside the four slots.
        case 3556: return &s.levels[std::size_t(std::clamp(s.levelMethod, 0, 3))].min;
        case 3560: return &s.levels[std::size_t(std::clamp(s.levelMethod, 0, 3))].max;
        default: return nullptr;
    }
}

}  // namespace

template <class W>
W* CDlgRawDevDevSettings::Item(int id) const {
    // Null comes back both for an unknown id and for a control of another class, since
    // qobject_cast checks the type. The callers here use the result without a test, so an id
    // passed to Item must have been made in Build as that class.
    const auto it = items_.find(id);
    return it == items_.end() ? nullptr : qobject_cast<W*>(it->second);
}

CDlgRawDevDevSettings::CDlgRawDevDevSettings(QWidget* parent) : CQorDialog(kTemplate, parent) {
    setWindowTitle(Q("前処理・詳細設定"));
    // The defaults go into the records too, so model and records agree even if SetSettings is not
    // called before the dialog opens.
    model_.SetDefaults();
    ToRecords(model_.s, &settings_);
    Build();
}

// The mirror of ToRecords: a field added to one needs its line in the other, or accept would drop
// the change or write back a default.
DevSettings CDlgRawDevDevSettings::FromRecords(const RawDevSettings& r) {
    const CImgRawDevParam& d = r.defaultImgInfo.devParam;
    const tagImgRawToRgb_InterfaceDevParam& b = d.devParam;
    const CRawDevMakeCorrectSet& m = r.makeCorrectSet;
    // Both helpers fill their struct by position, so the order here must follow the member order
    // of Master and Output.
    auto master = [](const CRawDevMakeCorrectParam& p) {
        return DevSettings::Master{p.nMethod, p.dThreshold, p.bBufferAllForSortComposit};
    };
    auto output = [](const CRawDevImgInfo& w, const std::string& name, int format) {
        return DevSettings::Output{w.nOutIOType, name, format, w.bOverWrite};
    };
    DevSettings s;
    s.darkProtectedMinus = d.bDarkProtectedMinusCount;
    s.dark = master(m.darkMake);
    s.darkOut = output(m.darkWrite, m.strDarkFileName, m.nDarkFileType);
    s.flatGamma = d.dFlatGamma;
    s.flatOffset = d.dFlatOffset;
    s.flatDarkProtectedMinus = d.bFlatDarkProtectedMinusCount;
    s.flat = master(m.flatMake);
    s.flatDark = master(m.flatDarkMake);
    s.flatOut = output(m.flatWrite, m.strFlatFileName, m.nFlatFileType);
    s.coolThreshold = m.fCoolValue;
    s.coolOut = output(m.coolWrite, m.strCoolFileName, m.nCoolFileType);
    s.levelMethod = d.nManualLevelMethod;
    for (std::size_t i = 0; i < 4; ++i)
        s.levels[i] = {d.dManualLevelMin[i], d.dManualLevelMax[i], d.bManualLevelPlane[i]};
    s.autoWhiteBalanceMethod = d.nAutoWhiteBalanceMethod;
    s.cfaBayer = d.nCFABayer;
    s.cfaHoneycomb = d.nCFAHoneyComb;
    s.wbGain = b.WBGain;
    s.wbGainMethod = int(b.WBGainMethod);
    s.wbGainValue = int(b.WBGainValue);
    s.wbGainCurve = b.WBGainMethodCurve;
    s.wbManual = {b.WBGainValueR, b.WBGainValueG, b.WBGainValueB};
    s.subMinCountMethod = int(b.SubMinCountMethod);
    s.gamma = b.Gamma;
    s.gammaValue = b.GammaValue;
    s.outFormat = r.nDevOutFileType;
    s.outOverWrite = r.defaultImgInfo.bOverWrite;
    return s;
}

// Only the fields held in DevSettings are assigned. Everything else in *r stays, which is how
// settings without a control survive from SetSettings to accept.
void CDlgRawDevDevSettings::ToRecords(const DevSettings& s, RawDevSettings* r) {
    CImgRawDevParam& d = r->defaultImgInfo.devParam;
    tagImgRawToRgb_InterfaceDevParam& b = d.devParam;
    CRawDevMakeCorrectSet& m = r->makeCorrectSet;
    auto master = [](const DevSettings::Master& from, CRawDevMakeCorrectParam& p) {
        p.nMethod = from.method;
        p.dThreshold = from.sigma;
        p.bBufferAllForSortComposit = from.sortBuffer;
    };
    auto output = [](const DevSettings::Output& from, CRawDevImgInfo& w, std::string& name, int& format) {
        w.nOutIOType = from.ioType;
        w.bOverWrite = from.overWrite;
        name = from.fileName;
        format = from.format;
    };
    d.bDarkProtectedMinusCount = s.darkProtectedMinus;
    master(s.dark, m.darkMake);
    output(s.darkOut, m.darkWrite, m.strDarkFileName, m.nDarkFileType);
    d.dFlatGamma = s.flatGamma;
    d.dFlatOffset = s.flatOffset;
    d.bFlatDarkProtectedMinusCount = s.flatDarkProtectedMinus;
    master(s.flat, m.flatMake);
    master(s.flatDark, m.flatDarkMake);
    output(s.flatOut, m.flatWrite, m.strFlatFileName, m.nFlatFileType);
    m.fCoolValue = s.coolThreshold;
    output(s.coolOut, m.coolWrite, m.strCoolFileName, m.nCoolFileType);
    d.nManualLevelMethod = s.levelMethod;
    for (std::size_t i = 0; i < 4; ++i) {
        d.dManualLevelMin[i] = s.levels[i].min;
        d.dManualLevelMax[i] = s.levels[i].max;
        d.bManualLevelPlane[i] = s.levels[i].plane;
    }
    d.nAutoWhiteBalanceMethod = s.autoWhiteBalanceMethod;
    d.nCFABayer = s.cfaBayer;
    d.nCFAHoneyComb = s.cfaHoneycomb;
    b.WBGain = s.wbGain;
    b.WBGainMethod = eIMGRAWTORGB_WBGAIN_METHOD(s.wbGainMethod);
    b.WBGainValue = eIMGRAWTORGB_WBGAIN_VALUE(s.wbGainValue);
    b.WBGainMethodCurve = s.wbGainCurve;
    b.WBGainValueR = s.wbManual[0];
    b.WBGainValueG = s.wbManual[1];
    b.WBGainValueB = s.wbManual[2];
    b.SubMinCountMethod = eIMGRAWTORGB_SUBMINCOUNT_METHOD(s.subMinCountMethod);
    b.Gamma = s.gamma;
    b.GammaValue = s.gammaValue;
    r->nDevOutFileType = s.outFormat;
    r->defaultImgInfo.bOverWrite = s.outOverWrite;
}

void CDlgRawDevDevSettings::Build() {
    // Registers a control in two ways: the property carries its id on the widget, and items_ lets
    // Item find it. A control that skips keep is not reached by UpdateControls. Ids must be
    // unique, as a second use replaces the first entry.
    auto keep = [this](int id, QWidget* w) {
        w->setProperty(kControlIdProperty, id);
        items_[id] = w;
        return w;
    };
    auto label = [&](int id, const char* text, QWidget* parent) {
        return static_cast<QLabel*>(keep(id, new CQorStatic(Q(text), parent)));
    };
    auto check = [&](int id, const char* text, QWidget* parent) {
        auto* c = new CQorCheckBox(Q(text), parent);
        keep(id, c);
        return c;
    };
    auto edit = [&](int id, QWidget* parent) {
        auto* e = new CQorEdit(parent);
        e->setMaxLength(kEditChars);
        e->setMaximumWidth(70);
        keep(id, e);
        return e;
    };
    auto spin = [&](int id, QWidget* parent) {
        auto* s = new CDeltaSpin(parent);
        keep(id, s);
        return s;
    };
    auto slider = [&](int id, int low, int high, QWidget* parent) {
        auto* s = new CQorSlider(Qt::Horizontal, parent);
        s->setRange(low, high);
        s->setMinimumWidth(120);
        keep(id, s);
        return s;
    };
    auto combo = [&](int id, QWidget* parent) {
        auto* c = new CQorComboBox(parent);
        keep(id, c);
        return c;
    };
    auto radio = [&](int id, const char* text, QWidget* parent) {
        auto* r = new CQorRadioButton(Q(text), parent);
        // Qt treats the auto-exclusive radios of one parent as a single group. The level box holds
        // three independent choices and the RGB box two, so exclusion is switched off and done by
        // the click handlers further down.
        r->setAutoExclusive(false);
        // Room for the whole caption where the radios sit side by side.
        r->setMinimumWidth(r->sizeHint().width() + 8);
        keep(id, r);
        return r;
    };
    auto group = [&](int id, const char* title) {
        auto* g = new CQorGroupBox(Q(title), this);
        keep(id, g);
        return g;
    };

    auto* columns = new QHBoxLayout;
    auto* col0 = new QVBoxLayout;
    auto* col1 = new QVBoxLayout;
    auto* col2 = new QVBoxLayout;
    columns->addLayout(col0);
    columns->addLayout(col1);
    columns->addLayout(col2);
    // Kept for OnInitDialog, which moves the RGB group from the last column to the first in the
    // reduced form.
    firstColumn_ = col0;
    lastColumn_ = col2;

    // A row of the master-method combo and its σ.
    auto masterRow = [&](QGridLayout* grid, int row, QWidget* g, int base, const char* text) {
        // The ids run on from base: with 3502 the combo is 3503, the σ edit 3504, its spin 3505
        // and the unit 3506. Exchange and the event loops rely on these offsets.
        grid->addWidget(label(base, text, g), row, 0, 1, 2);
        grid->addWidget(combo(base + 1, g), row, 2, 1, 2);
        grid->addWidget(edit(base + 2, g), row + 1, 2);
        grid->addWidget(spin(base + 3, g), row + 1, 3);
        grid->addWidget(label(base + 4, "σ以上", g), row + 1, 4);
    };
    // The save block of a master frame: save box, file name, format, keep.
    auto saveBlock = [&](QGridLayout* grid, int row, QWidget* g, int base, const char* text) {
        grid->addWidget(label(base, text, g), row, 0, 1, 2);
        grid->addWidget(check(base + 1, "", g), row, 2);
        grid->addWidget(label(base + 2, "ファイル名：", g), row + 1, 1);
        grid->addWidget(edit(base + 3, g), row + 1, 2, 1, 3);
        Item<QLineEdit>(base + 3)->setMaxLength(32767);
        Item<QLineEdit>(base + 3)->setMaximumWidth(QWIDGETSIZE_MAX);
        grid->addWidget(label(base + 4, "保存形式：", g), row + 2, 1);
        grid->addWidget(combo(base + 5, g), row + 2, 2, 1, 3);
        grid->addWidget(check(base + 6, "すでにファイルが存在する場合は上書きしない", g), row + 3, 1, 1, 4);
    };
    auto numberRow = [&](QGridLayout* grid, int row, QWidget* g, int base, const char* text, int low, int high) {
        // Slider, edit and spin get base + 1, + 2 and + 3, which must agree with the row in kRows:
        // 3515 gives 3516, 3517 and 3518.
        grid->addWidget(label(base, text, g), row, 0, 1, 2);
        grid->addWidget(slider(base + 1, low, high, g), row, 2);
        grid->addWidget(edit(base + 2, g), row, 3);
        grid->addWidget(spin(base + 3, g), row, 4);
    };

    auto* dark = group(3500, "ダーク補正(&D)：");
    auto* dg = new QGridLayout(dark);
    dg->addWidget(check(3501, "マイナス輝度値を保護", dark), 0, 0, 1, 5);
    masterRow(dg, 1, dark, 3502, "コンポジット方式(&C)：");
    saveBlock(dg, 3, dark, 3507, "ダーク画像の保存(&S)：");
    col0->addWidget(dark);

    auto* flat = group(3514, "フラット補正(&F)：");
    auto* fg = new QGridLayout(flat);
    // Slider limits are hundredths of the stored value, here 0.50 to 1.50. The edit may go
    // further: at a gamma of 2.00 the slider rests at 150, and filling_ stops that 1.50 from
    // replacing the number.
    numberRow(fg, 0, flat, 3515, "ガンマ：", 50, 150);
    numberRow(fg, 1, flat, 3519, "オフセット：", -50, 150);
    fg->addWidget(label(3523, "%", flat), 1, 5);
    fg->addWidget(check(3524, "フラットのダーク補正時にマイナス輝度値を保護", flat), 2, 0, 1, 6);
    masterRow(fg, 3, flat, 3525, "フラットのコンポジット方式(&O)：");
    masterRow(fg, 5, flat, 3530, "フラット用ダークのコンポジット方式(&M)：");
    saveBlock(fg, 7, flat, 3535, "フラット画像の保存(&A)：");
    col0->addWidget(flat);
    col0->addStretch(1);

    auto* cool = group(3542, "クールファイル補正(&L)：");
    auto* cg = new QGridLayout(cool);
    numberRow(cg, 0, cool, 3543, "クールピクセルしきい値：", 0, 100);
    saveBlock(cg, 1, cool, 3547, "クール画像の保存(&V)：");
    col1->addWidget(cool);

    auto* level = group(3554, "自動レベル調整(&U)：");
    auto* lg = new QGridLayout(level);
    lg->addWidget(label(3555, "シャドウ：", level), 0, 0);
    lg->addWidget(edit(3556, level), 0, 1);
    lg->addWidget(spin(3557, level), 0, 2);
    lg->addWidget(label(3558, "", level), 0, 3);
    lg->addWidget(label(3559, "ハイライト：", level), 1, 0);
    lg->addWidget(edit(3560, level), 1, 1);
    lg->addWidget(spin(3561, level), 1, 2);
    lg->addWidget(label(3562, "", level), 1, 3);
    lg->addWidget(label(3563, "方法(&E)：", level), 2, 0);
    lg->addWidget(radio(3564, "ヒストグラム", level), 2, 1, 1, 3);
    lg->addWidget(radio(3565, "標準偏差 (中央値)", level), 3, 1, 1, 3);
    lg->addWidget(radio(3566, "割合", level), 4, 1, 1, 3);
    lg->addWidget(label(3567, "カラー画像(&R)：", level), 5, 0);
    lg->addWidget(radio(3568, "RGB各プレーンで調整", level), 5, 1, 1, 3);
    lg->addWidget(radio(3569, "輝度で調整", level), 6, 1, 1, 3);
    lg->addWidget(label(3570, "ホワイトバランス調整(&T)：", level), 7, 0);
    lg->addWidget(radio(3571, "しない", level), 7, 1, 1, 3);
    lg->addWidget(radio(3572, "最頻値", level), 8, 1, 1, 3);
    lg->addWidget(radio(3573, "平均値", level), 9, 1, 1, 3);
    col1->addWidget(level);
    col1->addStretch(1);

    auto* rgb = group(3574, "RGB変換：");
    auto* rg = new QGridLayout(rgb);
    auto* cfa = new CQorGroupBox(Q("カラーフィルタ(&I)："), rgb);
    keep(3575, cfa);
    auto* cfg = new QGridLayout(cfa);
    cfg->addWidget(label(3576, "ベイヤー配列画像：", cfa), 0, 0);
    cfg->addWidget(combo(3577, cfa), 0, 1);
    cfg->addWidget(label(3578, "ハニカム配列画像：", cfa), 1, 0);
    cfg->addWidget(combo(3579, cfa), 1, 1);
    rg->addWidget(cfa, 0, 0, 1, 6);
    rg->addWidget(label(3580, "ホワイトバランス調整(&W)：", rgb), 1, 0, 1, 2);
    rg->addWidget(check(3581, "", rgb), 1, 2);
    rg->addWidget(label(3582, "方式(&K)：", rgb), 2, 1);
    auto* methods = new QHBoxLayout;
    methods->addWidget(radio(3583, "線形", rgb));
    methods->addWidget(radio(3584, "曲線", rgb));
    methods->addStretch(1);
    rg->addLayout(methods, 2, 2, 1, 4);
    numberRow(rg, 3, rgb, 3585, "曲線調整：", 20, 500);
    rg->addWidget(label(3589, "値(&N)：", rgb), 4, 1);
    auto* values = new QHBoxLayout;
    values->addWidget(radio(3590, "撮影時", rgb));
    values->addWidget(radio(3591, "自動", rgb));
    values->addWidget(radio(3592, "手動", rgb));
    values->addStretch(1);
    rg->addLayout(values, 4, 2, 1, 4);
    numberRow(rg, 5, rgb, 3593, "赤：", 10, 300);
    numberRow(rg, 6, rgb, 3597, "緑：", 10, 300);
    numberRow(rg, 7, rgb, 3601, "青：", 10, 300);
    rg->addWidget(label(3605, "最小値減算(&B)：", rgb), 8, 0, 1, 2);
    rg->addWidget(combo(3606, rgb), 8, 2, 1, 3);
    rg->addWidget(label(3607, "", rgb), 8, 5);
    rg->addWidget(check(3608, "ガンマ調整(&G)：", rgb), 9, 0, 1, 2);
    rg->addWidget(slider(3609, 10, 500, rgb), 9, 2);
    rg->addWidget(edit(3610, rgb), 9, 3);
    rg->addWidget(spin(3611, rgb), 9, 4);
    col2->addWidget(rgb);

    auto* out = group(3612, "結果画像の保存(&X)：");
    auto* og = new QGridLayout(out);
    og->addWidget(label(3613, "保存形式：", out), 0, 0);
    og->addWidget(combo(3614, out), 0, 1);
    og->addWidget(check(3615, "すでにファイルが存在する場合は上書きしない", out), 1, 0, 1, 2);
    col2->addWidget(out);
    col2->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    auto* buttons = new QHBoxLayout;
    auto* defaults = new CQorButton(Q("デフォルト(&Z)"), this);
    keep(kDefault, defaults);
    buttons->addWidget(defaults);
    buttons->addStretch(1);
    buttons->addWidget(CreateButtonBox(true));
    layout->addLayout(buttons);

    // The combos' lists.
    for (int id : {3503, 3526, 3531})
        for (int i = 0; i < 4; ++i)
            Item<QComboBox>(id)->addItem(QString::fromStdString(DevSettingsModel::MasterMethodName(i)));
    for (int id : {3512, 3540, 3552, 3614})
        for (const char* text : OutFileTypeTexts()) Item<QComboBox>(id)->addItem(Q(text));
    // An item's position is used as the index into the pattern table in Exchange, so the texts
    // must keep the table's order.
    for (const char* text : {"自動判別", "RGGB", "GRBG", "BGGR", "GBRG"}) Item<QComboBox>(3577)->addItem(Q(text));
    for (const char* text : {"自動判別", "BGRG", "RGBG", "GBGR", "GRGB"}) Item<QComboBox>(3579)->addItem(Q(text));
    for (int i = 0; i < 4; ++i)
        Item<QComboBox>(3606)->addItem(QString::fromStdString(
            CImgRawToRgbBase::GetStringSubMinCountMethod(CImgRawToRgbBase::Interface2SubMinConutMethod(i))));

    // The events.
    auto refresh = [this] {
        // Filling the combos fires this as well; without the test, setting one would save the
        // rest, which still show old values, over the model.
        if (filling_) return;
        UpdateData(true);
        UpdateControls();
    };
    for (int id : {3503, 3526, 3531, 3577, 3579, 3606})
        connect(Item<QComboBox>(id), &QComboBox::currentIndexChanged, this, refresh);
    for (int id : {3508, 3536, 3548, 3581, 3608}) connect(Item<QCheckBox>(id), &QCheckBox::clicked, this, refresh);
    for (int id : {3568, 3569, 3571, 3572, 3573, 3583, 3584, 3590, 3591, 3592}) {
        auto* r = Item<QRadioButton>(id);
        connect(r, &QRadioButton::clicked, this, [this, id, refresh] {
            // Radios of one group: the clicked one alone is on.
            for (const auto& g : {std::array<int, 3>{3568, 3569, 0}, std::array<int, 3>{3571, 3572, 3573},
                                  std::array<int, 3>{3583, 3584, 0}, std::array<int, 3>{3590, 3591, 3592}})
                if (std::find(g.begin(), g.end(), id) != g.end())
                    for (int other : g)
                        if (other) Item<QRadioButton>(other)->setChecked(other == id);
            refresh();
        });
    }
    // These three go to onLevelMethod and not to refresh, because a new method brings other shadow
    // and highlight values that have to be shown. The radios are set first, since the save reads
    // the method from them.
    for (int id : {3564, 3565, 3566})
        connect(Item<QRadioButton>(id), &QRadioButton::clicked, this, [this, id] {
            for (int other : {3564, 3565, 3566}) Item<QRadioButton>(other)->setChecked(other == id);
            onLevelMethod();
        });
    // The σ fields have handlers of their own, as a typed value that is not above 0 is answered
    // with the previous one and not with a bound. The spin's id is the edit's plus 1.
    for (int id : {3504, 3527, 3532}) {
        connect(Item<QLineEdit>(id), &QLineEdit::textEdited, this, [this, id] { onSigmaEdit(id); });
        connect(Item<CDeltaSpin>(id + 1), &CDeltaSpin::deltaPos, this,
                [this, id](int delta, bool) { onSigmaSpin(id, delta); });
    }
    for (const NumberRow& r : kRows) {
        const int id = r.edit;
        connect(Item<QLineEdit>(id), &QLineEdit::textEdited, this, [this, id] { onNumberEdit(id); });
        connect(Item<CDeltaSpin>(r.spin), &CDeltaSpin::deltaPos, this, [this, id](int delta, bool) {
            onSpin(id, delta, QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier));
        });
        if (r.slider)
            connect(Item<QSlider>(r.slider), &QSlider::valueChanged, this, [this, r](int position) {
                if (!filling_) onSlider(r.slider, position);
            });
    }
    connect(defaults, &QPushButton::clicked, this, [this] { onDefault(); });
}

void CDlgRawDevDevSettings::SetSettings(const RawDevSettings& settings) {
    settings_ = settings;
    // Loads the model only; the controls follow in OnInitDialog, so this call belongs before the
    // dialog opens.
    model_.s = FromRecords(settings);
}

bool CDlgRawDevDevSettings::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    (void)AttachControls();
    if (model_.reduced) {
        // The colour-filter patterns move into the first column under the
        // flat group; the window closes up around what stays.
        QWidget* rgb = items_[3574];
        // The group leaves its old layout before it enters the new one, so that no two layouts
        // hold it. Its new place is counted from the flat group, which puts it ahead of the
        // closing stretch.
        lastColumn_->removeWidget(rgb);
        firstColumn_->insertWidget(firstColumn_->indexOf(items_[3514]) + 1, rgb);
    }
    // The values come first: UpdateControls copies the texts of the controls into tooltips and
    // would otherwise take the old ones.
    UpdateData(false);
    UpdateControls();
    // The groups hear of their hidden controls through posted layout
    // requests; once they are served the window closes up around what stays.
    adjustSize();
    QTimer::singleShot(0, this, [this] { adjustSize(); });
    return focus;
}

void CDlgRawDevDevSettings::Exchange(bool save) {
    // One list serves both directions: save reads the controls into the model, otherwise the model
    // is shown. The small helpers pair the two conversions for each kind of control, so that
    // reading and showing a field cannot drift apart.
    DevSettings& s = model_.s;
    auto checkBox = [&](int id, int& v) {
        if (save)
            v = Item<QCheckBox>(id)->isChecked() ? 1 : 0;
        else
            Item<QCheckBox>(id)->setChecked(v != 0);
    };
    // An empty edit reads as 0, so the exchange alone would leave a zero
    // unwritten: it starts from "0".
    auto filled = [&](int id) {
        auto* e = Item<QLineEdit>(id);
        if (!save && e->text().isEmpty()) e->setText(QStringLiteral("0"));
        return e;
    };
    auto number = [&](int id, double& v) { DDX_Double(save, filled(id), v, 0, kEditChars); };
    auto sigma = [&](int id, double& v) {
        double typed = v;
        DDX_Double(save, filled(id), typed, 0, kEditChars);
        if (save) v = DevSettingsModel::Sigma(v, typed);
    };
    auto master = [&](int id, int& method) {
        auto* c = Item<QComboBox>(id);
        if (save)
            method = DevSettingsModel::MasterFromIndex(c->currentIndex());
        else
            c->setCurrentIndex(DevSettingsModel::MasterIndex(method));
    };
    auto format = [&](int id, int& v) {
        auto* c = Item<QComboBox>(id);
        if (save) {
            v = c->currentIndex() >= 0 ? c->currentIndex() + 1 : 1;
        } else {
            // A stored format outside the list shows that of value 1.
            c->setCurrentIndex(v >= 1 && v <= 10 ? v - 1 : 0);
        }
    };
    auto fileSave = [&](int id, int& ioType) {
        // Zero means the file is saved. Other values show an unchecked box and come back as -1, so
        // a stored 2 would not survive a save.
        if (save)
            ioType = Item<QCheckBox>(id)->isChecked() ? 0 : -1;
        else
            Item<QCheckBox>(id)->setChecked(ioType == 0);
    };
    auto keepExisting = [&](int id, int& overWrite) {
        if (save)
            overWrite = Item<QCheckBox>(id)->isChecked() ? 0 : 1;
        else
            Item<QCheckBox>(id)->setChecked(overWrite == 0);
    };
    auto text = [&](int id, std::string& v) {
        if (save)
            v = Item<QLineEdit>(id)->text().toStdString();
        else
            Item<QLineEdit>(id)->setText(QString::fromStdString(v));
    };
    auto radios = [&](std::initializer_list<int> ids, int& index) {
        int i = 0;
        // The index is the position in ids, not an id: 1 in {3583, 3584} is 3584. With none
        // checked the save gives 0. An index outside the list leaves all unchecked, so the next
        // save turns it into 0.
        if (save) {
            index = 0;
            for (int id : ids) {
                if (Item<QRadioButton>(id)->isChecked()) index = i;
                ++i;
            }
        } else {
            for (int id : ids) Item<QRadioButton>(id)->setChecked(i++ == index);
        }
    };
    auto pattern = [&](int id, const std::array<int, 5>& table, int& v) {
        auto* c = Item<QComboBox>(id);
        if (save)
            v = c->currentIndex() >= 0 && c->currentIndex() < 5 ? table[std::size_t(c->currentIndex())] : 0;
        else
            c->setCurrentIndex(DevSettingsModel::PatternIndex(table, v));
    };
    auto sliderPos = [&](int id, double v) {
        // Sliders are outputs in this exchange. The edits hold the finer value, and a drag is
        // taken in by onSlider.
        if (!save) Item<QSlider>(id)->setValue(SliderPos(v));
    };

    // The dark block.
    checkBox(3501, s.darkProtectedMinus);
    master(3503, s.dark.method);
    sigma(3504, s.dark.sigma);
    fileSave(3508, s.darkOut.ioType);
    text(3510, s.darkOut.fileName);
    format(3512, s.darkOut.format);
    keepExisting(3513, s.darkOut.overWrite);
    // The flat block; the offset is shown in percent.
    number(3517, s.flatGamma);
    // DDX_Int works on whole percents, so a save reduces a finer stored fraction to a whole
    // percent.
    int percent = DevSettingsModel::OffsetPercent(s.flatOffset);
    DDX_Int(save, filled(3521), percent, 1, kEditChars);
    if (save) s.flatOffset = DevSettingsModel::OffsetFromPercent(percent);
    checkBox(3524, s.flatDarkProtectedMinus);
    master(3526, s.flat.method);
    sigma(3527, s.flat.sigma);
    master(3531, s.flatDark.method);
    sigma(3532, s.flatDark.sigma);
    fileSave(3536, s.flatOut.ioType);
    text(3538, s.flatOut.fileName);
    format(3540, s.flatOut.format);
    keepExisting(3541, s.flatOut.overWrite);
    sliderPos(3516, s.flatGamma);
    sliderPos(3520, s.flatOffset);
    // The cool block.
    number(3545, s.coolThreshold);
    fileSave(3548, s.coolOut.ioType);
    text(3550, s.coolOut.fileName);
    format(3552, s.coolOut.format);
    keepExisting(3553, s.coolOut.overWrite);
    sliderPos(3544, s.coolThreshold);
    // The level block: the values belong to the method stored now, which
    // changes only after they are kept.
    {
        // Works on copies: on a save the edits still hold the old method's numbers while the
        // radios may already show the new one, and SaveLevel needs both.
        DevSettings::Level shown = model_.ShownLevel();
        int levelRadio = DevSettingsModel::LevelRadio(s.levelMethod);
        int planeRadio = shown.plane ? 0 : 1;
        radios({3564, 3565, 3566}, levelRadio);
        number(3556, shown.min);
        number(3560, shown.max);
        radios({3568, 3569}, planeRadio);
        if (save) {
            const int was = s.levelMethod;
            model_.SaveLevel(shown.min, shown.max, planeRadio, levelRadio);
            // A method the radios do not show (the mean) turns into the one
            // they do: the edits then show that method's own values, or the
            // next save would put the mean's into the histogram's slots.
            if (s.levelMethod != was) {
                DevSettings::Level now = model_.ShownLevel();
                // Written with DDX_Double directly, because the number helper would read the edits
                // again during a save.
                DDX_Double(false, Item<QLineEdit>(3556), now.min, 0, kEditChars);
                DDX_Double(false, Item<QLineEdit>(3560), now.max, 0, kEditChars);
                Item<QRadioButton>(3568)->setChecked(now.plane != 0);
                Item<QRadioButton>(3569)->setChecked(now.plane == 0);
            }
        }
    }
    {
        int wb = s.autoWhiteBalanceMethod >= 0 && s.autoWhiteBalanceMethod <= 2 ? s.autoWhiteBalanceMethod : 0;
        radios({3571, 3572, 3573}, wb);
        if (save) s.autoWhiteBalanceMethod = wb;
    }
    // The RGB block.
    pattern(3577, DevSettingsModel::BayerPatterns(), s.cfaBayer);
    pattern(3579, DevSettingsModel::HoneycombPatterns(), s.cfaHoneycomb);
    checkBox(3581, s.wbGain);
    {
        // The enum value is turned into a radio position and back, which keeps the radios' order
        // independent of the enum's numbers.
        int method = CImgRawToRgbBase::WBGainMethod2Interface(eIMGRAWTORGB_WBGAIN_METHOD(s.wbGainMethod));
        radios({3583, 3584}, method);
        if (save) s.wbGainMethod = int(CImgRawToRgbBase::Interface2WBGainMethod(method));
    }
    number(3587, s.wbGainCurve);
    {
        int value = CImgRawToRgbBase::WBGainValue2Interface(eIMGRAWTORGB_WBGAIN_VALUE(s.wbGainValue));
        radios({3590, 3591, 3592}, value);
        if (save) s.wbGainValue = int(CImgRawToRgbBase::Interface2WBGainValue(value));
    }
    number(3595, s.wbManual[0]);
    number(3599, s.wbManual[1]);
    number(3603, s.wbManual[2]);
    {
        auto* c = Item<QComboBox>(3606);
        if (save)
            s.subMinCountMethod = int(CImgRawToRgbBase::Interface2SubMinConutMethod(std::max(0, c->currentIndex())));
        else
            c->setCurrentIndex(
                CImgRawToRgbBase::SubMinConutMethod2Interface(eIMGRAWTORGB_SUBMINCOUNT_METHOD(s.subMinCountMethod)));
    }
    checkBox(3608, s.gamma);
    number(3610, s.gammaValue);
    sliderPos(3586, s.wbGainCurve);
    sliderPos(3594, s.wbManual[0]);
    sliderPos(3598, s.wbManual[1]);
    sliderPos(3602, s.wbManual[2]);
    sliderPos(3609, s.gammaValue);
    // The output block.
    format(3614, s.outFormat);
    keepExisting(3615, s.outOverWrite);
}

void CDlgRawDevDevSettings::UpdateData(bool save) {
    // The old state is put back rather than false, so a call made while filling_ is already set
    // does not end it early. A save is guarded as well, because the level block may write to
    // controls during one.
    const bool was = filling_;
    filling_ = true;
    Exchange(save);
    filling_ = was;
}

void CDlgRawDevDevSettings::UpdateControls() {
    const QString unit = QString::fromStdString(DevSettingsModel::LevelUnit(model_.s.levelMethod));
    Item<QLabel>(3558)->setText(unit);
    Item<QLabel>(3562)->setText(unit);
    // The master combos and the file names show their text as the tooltip.
    for (int id : {3503, 3526, 3531}) Item<QComboBox>(id)->setToolTip(Item<QComboBox>(id)->currentText());
    for (int id : {3510, 3538, 3550}) Item<QLineEdit>(id)->setToolTip(Item<QLineEdit>(id)->text());
    for (const auto& [id, w] : items_) {
        if (id == kDefault) continue;
        w->setEnabled(model_.Enabled(id));
        // Hidden ones stay hidden until shown again by the full form.
        if (!model_.Visible(id))
            w->hide();
        else if (w->isHidden())
            w->show();
    }
}

void CDlgRawDevDevSettings::onDefault() {
    model_.SetDefaults();
    if (!model_.reduced) {
        // The development's further defaults (the engine's own for the two
        // honeycomb values).
        tagImgRawToRgb_InterfaceDevParam& b = settings_.defaultImgInfo.devParam.devParam;
        // The fields below have no control and no place in DevSettings, so they are written to the
        // records at once; ToRecords leaves them alone on accept. Only the last two come from the
        // engine's defaults.
        const tagImgRawToRgb_InterfaceDevParam def = CImgRawToRgbBase::DefaultDevParam();
        b.Monochrome = 0;
        b.SubMinCountStdRatio = 2.6;
        b.DisposeMethod = eBAYER_DISPOSEMETHOD::NORMAL;
        b.RoundUpMethod = eBAYER_ROUNDUPGMETHOD::AVERAGE;
        b.ThumbnailAdjust = 0;
        b.DynamicRange = def.DynamicRange;
        b.NoiseReduction = def.NoiseReduction;
    }
    UpdateData(false);
    UpdateControls();
}

void CDlgRawDevDevSettings::onNumberEdit(int edit) {
    // An emptied edit is left as it is, so that a new number can be typed into it; the model is
    // not changed here.
    if (filling_ || Item<QLineEdit>(edit)->text().isEmpty()) return;
    UpdateData(true);
    const NumberRow* row = RowOf(edit);
    double* v = ValueOf(model_.s, edit);
    if (!row || !v) return;
    // A typed value beyond a bound comes back as the bound (the cool
    // threshold's edit is not held).
    if (edit != 3545 && Bound(*row, *v) != *v) {
        *v = Bound(*row, *v);
        // Only this edit is rewritten, so 9 typed for the white-balance curve turns into 5. The
        // stored value is written as it is, which would put a fraction into the percent field; the
        // offset row has no bounds and so does not get here. A bound for it would need a
        // conversion.
        filling_ = true;
        DDX_Double(false, Item<QLineEdit>(edit), *v, 0, kEditChars);
        filling_ = false;
    }
    if (row->slider) {
        // setValue emits valueChanged, and onSlider would answer with the value cut to hundredths:
        // 1.234 would become 1.23.
        filling_ = true;
        Item<QSlider>(row->slider)->setValue(SliderPos(*v));
        filling_ = false;
    }
    UpdateControls();
}

void CDlgRawDevDevSettings::onSigmaEdit(int edit) {
    if (filling_ || Item<QLineEdit>(edit)->text().isEmpty()) return;
    DevSettings::Master& m = edit == 3504 ? model_.s.dark : edit == 3527 ? model_.s.flat : model_.s.flatDark;
    double typed = 0.0;
    // Reads this one edit instead of the whole dialog, so a refused value does not reach the
    // model.
    DDX_Double(true, Item<QLineEdit>(edit), typed, 0, kEditChars);
    if (typed > 0.0) {
        m.sigma = typed;
        return;
    }
    // Not above 0: the previous σ comes back.
    filling_ = true;
    DDX_Double(false, Item<QLineEdit>(edit), m.sigma, 0, kEditChars);
    filling_ = false;
}

void CDlgRawDevDevSettings::onSigmaSpin(int edit, int delta) {
    UpdateData(true);
    DevSettings::Master& m = edit == 3504 ? model_.s.dark : edit == 3527 ? model_.s.flat : model_.s.flatDark;
    // Up arrives as a delta of -1, hence the minus: 3.0 becomes 3.1. The candidate passes through
    // Sigma together with the current value, as a typed one does in Exchange.
    m.sigma = DevSettingsModel::Sigma(m.sigma, m.sigma - delta * 0.1);
    UpdateData(false);
}

void CDlgRawDevDevSettings::onSpin(int edit, int delta, bool ctrl) {
    const NumberRow* row = RowOf(edit);
    if (!row) return;
    // Saving first keeps what was typed in other edits, and may switch the level method, so
    // ValueOf is asked only afterwards.
    UpdateData(true);
    // With CTRL the white-balance curve moves by 0.01 and not 0.1; a row whose fine step is 0
    // keeps its normal step. A delta of -1 raises the value, and Bound stops it at the row's
    // limits.
    const double step = ctrl && row->fineStep > 0.0 ? row->fineStep : row->step;
    if (double* v = ValueOf(model_.s, row->edit)) *v = Bound(*row, *v - delta * step);
    UpdateData(false);
    UpdateControls();
}

void CDlgRawDevDevSettings::onSlider(int slider, int position) {
    const NumberRow* row = RowOf(slider);
    if (!row) return;
    // What was typed elsewhere is kept before the controls are refreshed.
    UpdateData(true);
    // The save has just read this row's edit, which still has the number from before the move, so
    // the slider's value has to be set after it: position 127 gives 1.27.
    if (double* v = ValueOf(model_.s, row->edit)) *v = position / 100.0;
    UpdateData(false);
    UpdateControls();
}

void CDlgRawDevDevSettings::onLevelMethod() {
    // The save puts the shown numbers into the old method's slot and then switches the method; the
    // second call shows the new method's own numbers. Swapped, the first call would set the radios
    // back to the old method.
    UpdateData(true);
    UpdateData(false);
    UpdateControls();
}

void CDlgRawDevDevSettings::accept() {
    // Made before the exchange, so that Refused can answer for the numbers read in it. After a
    // refusal the dialog stays open and the records are not written, though the model has already
    // been through the save.
    const NumberEntryCheck entries;
    UpdateData(true);
    if (entries.Refused()) return;
    ToRecords(model_.s, &settings_);
    CQorDialog::accept();
}

}  // namespace lumivex::pnl
