/*
 * Lists makers and models from a camera database and hands the chosen camera's values to the
 * dialog. Open comes first; ChangeMaker and TakeSelected then keep the choice in maker, model and
 * record, and Accept copies from record once one has been taken.
 */
#include "qord01/CameraSelectModel.h"

namespace lumivex::dlg {

int CameraSelectModel::Open(const std::string& path) { return db_.Init(path); }

std::vector<std::string> CameraSelectModel::Makers() const {
    std::vector<std::string> names;
    for (int i = 0; i < db_.GetVendorNum(); ++i) names.push_back(db_.GetVendor(i).name);
    return names;
}

int CameraSelectModel::FirstIndex(int vendor) const {
    int first = 0;
    // Cameras are stored maker after maker, so the counts before a maker add up to its first
    // index: with counts 3, 5 and 2, maker 2 starts at 8.
    for (int i = 0; i < vendor && i < db_.GetVendorNum(); ++i) first += db_.GetVendor(i).count;
    return first;
}

std::vector<std::string> CameraSelectModel::Models(int vendor) const {
    std::vector<std::string> names;
    if (vendor < 0 || vendor >= db_.GetVendorNum()) return names;
    const int first = FirstIndex(vendor), n = db_.GetVendor(vendor).count;
    for (int i = 0; i < n; ++i) names.push_back(db_.GetCamera(first + i).display);
    return names;
}

void CameraSelectModel::TakeSelected(int selection) {
    model = selection;
    const int index = db_.GetCameraIndex(maker, model);
    if (index == -1) return;
    record = db_.GetCamera(index);
    taken = true;
}

void CameraSelectModel::ChangeMaker(int selection) {
    maker = selection;
    model = 0;
    TakeSelected(Models(maker).empty() ? -1 : 0);
}

void CameraSelectModel::Accept() {
    if (!taken) return;
    adu = record.adu;
    readout = record.noise;
}

}  // namespace lumivex::dlg
