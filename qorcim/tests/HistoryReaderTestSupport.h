// Shared pieces of the history reader tests: a registry holding the
// enumerations that scripts name, and HISTORY cards made by hand.
#pragma once

#include "qorcim/EnumManager.h"
#include "qorcim/ImageProcessingContext.h"
#include "ParamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace readertest {

// SelectionType as the operation catalogue registers it, and the test
// enumerations of the parameter tests.
class ScriptEnums : public paramtest::RegisteredEnums {
protected:
    void SetUp() override {
        paramtest::RegisteredEnums::SetUp();
        lumivex::EnumManager::define<lumivex::SelectionType>("SelectionType")
            ->add("NONE", lumivex::SelectionType::NONE)
            .add("BOX", lumivex::SelectionType::BOX)
            .add("ELLIPSE", lumivex::SelectionType::ELLIPSE);
    }
};

// A HISTORY card of 80 characters: the keyword field, two blanks, the text.
inline std::string history_card(const std::string& text) {
    std::string card = "HISTORY   " + text;
    if (card.size() < 80) card.resize(80, ' ');
    return card;
}

// Any other card, padded the same way.
inline std::string card(const std::string& text) {
    std::string c = text;
    if (c.size() < 80) c.resize(80, ' ');
    return c;
}

}  // namespace readertest
