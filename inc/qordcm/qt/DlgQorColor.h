// CDlgQorColor, the program's colour picker: the toolkit's colour dialog
// (never the platform's, so that it looks and behaves alike everywhere)
// whose 16 custom colours persist in the settings store (CustomColours)
// and whose position is kept in "Dialog\SetColor". The custom colours are
// written only when the user confirms with OK.
#pragma once

#include "qordcm/Export.h"

#include "platform/WinTypes.h"

#include <QColorDialog>

#include <array>
#include <string>

namespace lumivex {

class QORDCM_EXPORT CDlgQorColor : public QColorDialog {
    Q_OBJECT
public:
    static constexpr const char* kPositionSection = "Dialog\\SetColor";

    // The initial colour is 0x00BBGGRR; the custom colours are read now.
    explicit CDlgQorColor(Colour initial = 0, QWidget* parent = nullptr);
    ~CDlgQorColor() override;

    // Becomes the window title when not empty.
    void SetCaption(const std::string& caption) { caption_ = caption; }
    // The chosen colour, 0x00BBGGRR.
    Colour GetColor() const;
    const std::array<Colour, 16>& CustomColors() const noexcept { return custom_; }

    void done(int result) override;

    static QColor ToQColor(Colour c);
    static Colour FromQColor(const QColor& c);

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::array<Colour, 16> custom_{};
    std::string caption_;
};

}  // namespace lumivex

using lumivex::CDlgQorColor;
