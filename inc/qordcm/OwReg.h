// Read-only settings of the maker's other products: whether a product of a
// version is installed and the values of one of its sections, below
// "Software\Orlenwick\<product>\<version>\" of the hive given (in the
// machine hive of a 64-bit process below "Software\Wow6432Node\...").
#pragma once

#include "qordcm_core/Export.h"
#include "qorreg/Registry.h"

#include <string>

class QORDCM_CORE_EXPORT COwReg {
public:
    COwReg() = default;

    void SetProduct(const std::string& product) { m_product = product; }
    void SetVersion(const std::string& version) { m_version = version; }

    // A text of at most 127 characters: 1 when a non-empty value was read,
    // else 0 and the default.
    int Read(lumivex::RegistryHive hive, const std::string& section, const std::string& name, const std::string& def,
             std::string& out) const;
    // Type 1 a decimal integer (its leading digits), any other type yes/no
    // ("YES", "TRUE", "ON", "1" in any case are 1, other texts 0).
    int Read(lumivex::RegistryHive hive, const std::string& section, const std::string& name, int def, int* out,
             int type) const;
    // 1 when the product's section "General" exists in the machine hive.
    int IsInstalled() const;

    // The key path of a section in the hive.
    std::string GetSubkey(lumivex::RegistryHive hive, const std::string& section) const;

private:
    std::string m_product;
    std::string m_version;
};
