// The camera selection without a toolkit: makers and their models from the
// camera database in its own order, the flat index of a model (the earlier
// makers' counts plus the model's place), the constants of the camera last
// taken, and the AD gain and readout noise handed back at OK. A database
// that cannot be read leaves both lists empty and hands back the caller's
// values.
#pragma once

#include "qord01_core/Export.h"

#include "qordcm/Ccdlist.h"

#include <string>
#include <vector>

namespace lumivex::dlg {

class QORD01_CORE_EXPORT CameraSelectModel {
public:
    static constexpr const char* kSection = "Dialog\\Adu";

    int maker = -1;
    int model = 0;
    double adu = 1.0;
    double readout = 20.0;
    _CAM_CAMERA record;
    bool taken = false;

    // Reads the database (`path` empty: the program's list); 0 when it
    // cannot be read.
    int Open(const std::string& path = {});
    std::vector<std::string> Makers() const;
    // The display names of the maker's models; empty for a maker outside
    // the database.
    std::vector<std::string> Models(int vendor) const;
    int FirstIndex(int vendor) const;
    // The model list's selection becomes the model; its camera is taken
    // when the flat index exists.
    void TakeSelected(int selection);
    // A new maker: its first model is taken at once.
    void ChangeMaker(int selection);
    // The results at OK.
    void Accept();

private:
    CCcdlistDB db_;
};

}  // namespace lumivex::dlg
