// The replay corpus: one row per registered operation. Each row runs its
// operation through the registry on sources opened from the fixture files
// (so that their history roots are files), saves the result with save_fits,
// opens it again with open_fits and regenerates the head node of the
// history read back; the regenerated pixels and levels must equal the first
// run's bit for bit and the saved HISTORY block must parse as Python.
//
// Rows come from one function per group of operations; a group's file
// defines its function and lists its rows there (the test walks all of
// them, and fails on a registered operation without a row).
#pragma once

#include "qorcim/ImageParameters.h"
#include "qorcim/VmManager.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace spitest {

struct CorpusRow {
    // The operation's identifier.
    std::string operation;
    // Fixture files (in fixtures/) opened with open_fits as the sources, in
    // order; for an open operation, the one file it opens.
    std::vector<std::string> sources;
    // The parameters of the run (made on demand: enum defaults need the
    // registered types).
    std::function<lumivex::ImageParameters()> params = [] { return lumivex::ImageParameters{}; };
    // Runs in place on a copy of the first source instead of into a new
    // destination.
    bool in_place = false;
    // The operation records its own step (clone records none: the head of
    // its result's history is its source's).
    bool records_step = true;
    // The memory manager's allocation policy for the row's images (the
    // first run and the replay); the test's own when empty.
    std::optional<CVmManager::AllocationPolicy> policy;
};

inline void PrintTo(const CorpusRow& row, std::ostream* os) { *os << row.operation; }

// The rows of the opening, saving, level and small operations.
std::vector<CorpusRow> CatalogueCorpusRows();
// The rows of the brightness, colour, tone, geometry and composite
// operations.
std::vector<CorpusRow> AdjustCorpusRows();
// The rows of the calibration, development, blur and sharpening operations.
std::vector<CorpusRow> CalibrationCorpusRows();
// The rows of the flattening, easy adjustment, mask and drawing
// operations.
std::vector<CorpusRow> FinishCorpusRows();

}  // namespace spitest
