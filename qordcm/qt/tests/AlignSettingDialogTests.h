// The alignment settings dialogs on the offscreen platform.
#pragma once

#include <QObject>

class AlignSettingDialogTests : public QObject {
    Q_OBJECT
private slots:
    void init();
    void enablingFollowsTheGroupsAndTheReferenceBox();
    void spinsStepByOneOrTenAndClamp();
    void typedValuesAreClamped();
    void skyBoxWritesAtOnceAndCancelKeepsIt();
    void comboListsAndSizeConversion();
    void hooksRunTheDialogs();
};
