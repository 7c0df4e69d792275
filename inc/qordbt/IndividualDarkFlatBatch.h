// The batch dark and flat calibration with individual frames, without a user
// interface: a table of rows (image, dark, flat, output name), each light
// calibrated with its own frames and saved under the row's own output name
// and/or opened as a document (whose own file is the output written, or
// none when the result is not saved). Column 3 takes column 0's path when
// column 0 is set while column 3 is empty. No row's output may be a file a
// later row reads. The dark and flat cells persist in the settings as
// "DarkFlat%03d" values holding "%03d%03d%s" (row, column, path), at most
// 999 of them.
#pragma once

#include "qordbt_core/Export.h"

#include "qordbt/BatchFrame.h"
#include "qordbt/CellTable.h"

#include <memory>
#include <string>
#include <vector>

class CLumivexDocInterface;
class CVmManager;
class CZylImage;

namespace lumivex::bt {

// The dark and flat cells of the table under `section`, values `prefix` +
// "%03d" holding "%03d%03d%s" (row, column, path): at most kMaxStoredCells
// of them, from rows below kMaxStoredRows, as three digits allow.
constexpr int kMaxStoredCells = 999;
constexpr int kMaxStoredRows = 1000;
QORDBT_CORE_EXPORT void RegDarkFlat(CellTable& table, const std::string& section, const std::string& prefix, int save);

class QORDBT_CORE_EXPORT IndividualDarkFlatBatch {
public:
    static constexpr const char* kSection = "Dialog\\BatchIndiviDarkFlat";
    enum Method : int { kSaveOnly = 0, kSaveAndOpen = 1, kOpenOnly = 2 };

    explicit IndividualDarkFlatBatch(std::shared_ptr<CVmManager> manager);
    ~IndividualDarkFlatBatch();

    // The asker, pump, raw-settings confirmation, writer and main window.
    BatchFrame& Frame() noexcept { return frame_; }
    CellTable& Table() noexcept { return table_; }

    int m_nMethod = -1;
    std::string m_strDir;
    int m_bProtect = 0;
    int m_bError = 0;

    // Missing files, unwritable output formats, output folders, existing
    // outputs; true to go on.
    bool CheckValue();
    bool RenameUnsaveableFile();
    bool CheckDirectry(const std::string& path);
    // The run over the table; true when every row was visited.
    bool Run();
    void UpdateRegistry(int save);
    const std::vector<CLumivexDocInterface*>& OpenedDocuments() const noexcept { return opened_; }

private:
    std::shared_ptr<CZylImage> GetImage(const std::string& path, bool& cancelled, bool open,
                                        CLumivexDocInterface** document);
    void OfferClose();
    // Every row with an image: its image, dark and flat, and its output.
    std::vector<BatchRowFiles> Rows();
    // Row `row` writing `out`, then the rows after it.
    std::vector<BatchRowFiles> RowsFrom(int row, const std::string& out);

    std::shared_ptr<CVmManager> manager_;
    BatchFrame frame_;
    CellTable table_;
    std::vector<CLumivexDocInterface*> opened_;
};

}  // namespace lumivex::bt
