// Prints, one per line in hexadecimal (0x00BBGGRR), the 16 custom colours
// that a new colour picker of this process starts with.
#include "qordcm/qt/DlgQorColor.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    lumivex::CDlgQorColor dlg;
    for (lumivex::Colour c : dlg.CustomColors()) std::printf("%06X\n", static_cast<unsigned>(c));
    for (int i = 0; i < 16; ++i)
        std::printf("%06X\n", static_cast<unsigned>(lumivex::CDlgQorColor::FromQColor(QColorDialog::customColor(i))));
    return 0;
}
