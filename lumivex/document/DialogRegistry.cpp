#include "lumivex/DialogRegistry.h"

#include <map>
#include <utility>

namespace lumivex {

IDocumentDialog::~IDocumentDialog() = default;

namespace {

std::map<std::string, DialogRegistry::Maker>& Makers() {
    static std::map<std::string, DialogRegistry::Maker> makers;
    return makers;
}

}  // namespace

void DialogRegistry::RegisterMaker(const std::string& dialogClass, Maker make) {
    if (make) {
        Makers()[dialogClass] = std::move(make);
    } else {
        Makers().erase(dialogClass);
    }
}

void DialogRegistry::Remove(const std::string& dialogClass) { Makers().erase(dialogClass); }

bool DialogRegistry::Has(const std::string& dialogClass) { return Makers().count(dialogClass) != 0; }

std::unique_ptr<IDocumentDialog> DialogRegistry::MakeAny(const std::string& dialogClass) {
    const auto it = Makers().find(dialogClass);
    if (it == Makers().end()) {
        return nullptr;
    }
    // A copy, so that a dialog that registers another while it is made
    // does not pull the maker from under its own call.
    const Maker make = it->second;
    return make();
}

}  // namespace lumivex
