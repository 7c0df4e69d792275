/*
 * Fills the catalogue in one call: SetupSpec keeps the shared manager, passes it to the
 * specification manager, then runs the registrars in a fixed order. spec_vm_manager returns the
 * kept manager, which is null until SetupSpec stores one.
 */
#include "qorspi/Catalogue.h"

#include "catalogue/Registrars.h"

#include "qorimg/ImageProcRegistry.h"

#include "qorcim/EnumManager.h"

namespace lumivex {

namespace {
std::shared_ptr<CVmManager>& manager_slot() {
    // Local to the function, so it is constructed on first use whatever order other statics are
    // initialised in.
    static std::shared_ptr<CVmManager> manager;
    return manager;
}
}  // namespace

const std::shared_ptr<CVmManager>& spec_vm_manager() { return manager_slot(); }

}  // namespace lumivex

void SetupSpec(const std::shared_ptr<CVmManager>& manager) {
    using namespace lumivex::spi;
    lumivex::manager_slot() = manager;
    lumivex::ImageProcSpecificationManager::SetVmManager(manager);
    register_clone_spec();
    register_open_and_save_specs();
    register_processing_specs();
    (void)lumivex::EnumManager::Instance();
    register_easy_stacking_image_type_enum();
    install_migration_rules();
}
