// The four settings dialogs of the RAW-development control bar, as the bar
// opens them: "前処理・詳細設定", "コンポジット・詳細設定", "メトカーフ設定"
// and "オートストレッチ設定". Each call runs its dialog modally over the
// parent and answers whether it was confirmed. The development, composite
// and auto-stretch dialogs edit copies of the panel's records and, when
// confirmed, write the copies back into them (the bar compares them with
// what it held before to tell the frame of a change); the moving-object
// dialog saves its own settings. The program's dialogs are
// RawDevSettingsDialogs (qorpnl/qt/RawDevSettingsDialogs.h).
#pragma once

class QWidget;

namespace lumivex::pnl {

class IRawDevSettingsDialogs {
public:
    virtual ~IRawDevSettingsDialogs() = default;
    // "前処理・詳細設定" (the preprocessing block's "詳細設定...").
    virtual bool DevSettings(QWidget* parent) = 0;
    // "コンポジット・詳細設定" (the composite block's "詳細設定...").
    virtual bool CmpSettings(QWidget* parent) = 0;
    // "メトカーフ設定" (the "設定..." beside the processing type).
    virtual bool Metcalf(QWidget* parent) = 0;
    // "オートストレッチ設定" (the "設定..." beside "オートストレッチを使う").
    virtual bool AutoStretch(QWidget* parent) = 0;
};

}  // namespace lumivex::pnl
