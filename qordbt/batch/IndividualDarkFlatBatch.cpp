/*
 * Calibrates a table of light frames, each row with its own dark and flat, and saves the results,
 * opens them as documents, or both. Columns 0 to 3 hold the light, the dark, the flat and the
 * output name, where an empty output stands for the source itself. CheckValue is meant to pass
 * before Run: it settles names, folders and overwriting, and may change column 3. Run then takes
 * the rows in order and keeps the documents it made in opened_, so that a run that stops early can
 * offer to close them. UpdateRegistry stores or restores the settings and the dark and flat
 * columns.
 */
#include "qordbt/IndividualDarkFlatBatch.h"

#include "qordbt/BatchText.h"

#include "qorcst/MessageBoxModel.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/PrcAutoLevel.h"
#include "qordcm/QorDoc.h"
#include "qorimg/ZylImage.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

namespace fs = std::filesystem;

namespace lumivex::bt {

namespace {

constexpr const char* kFolderNotCreated = "ディレクトリ %s を作成できませんでした。";

bool AllDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Numbered(const std::string& prefix, int n) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", n);
    return prefix + number;
}

}  // namespace

// Saves or restores columns 1 and 2 as numbered registry values, leaving out empty cells. Each
// value carries its own position, so the numbering need not match the rows.
void RegDarkFlat(CellTable& table, const std::string& section, const std::string& prefix, int save) {
    if (save) {
        int n = 0;
        for (int row = 0; row < table.GetCount() && row < kMaxStoredRows && n < kMaxStoredCells; ++row)
            for (int column : {1, 2}) {
                const std::string path = table.GetString(row, column);
                if (path.empty() || n >= kMaxStoredCells) continue;
                char head[24];
                // Row and column take three digits each: the dark of row 12 is stored as 012001
                // followed by its path. The reader splits at these fixed places, which is why rows
                // are limited by kMaxStoredRows.
                std::snprintf(head, sizeof head, "%03d%03d", row, column);
                (void)CRegistry::Write(section, Numbered(prefix, n++), std::string(head) + path);
            }
        // The empty value ends the list for the reader, so entries left over from a longer list
        // saved earlier are not picked up. A full list needs no end mark, as the reader stops at
        // kMaxStoredCells by itself.
        if (n < kMaxStoredCells) (void)CRegistry::Write(section, Numbered(prefix, n), std::string());
        return;
    }
    for (int n = 0; n < kMaxStoredCells; ++n) {
        std::string value;
        (void)CRegistry::Read(section, Numbered(prefix, n), std::string(), value);
        if (value.empty()) break;
        // A value that does not parse is skipped, never misread.
        if (value.size() < 7 || !AllDigits(value.substr(0, 6))) continue;
        const int row = std::stoi(value.substr(0, 3));
        const int column = std::stoi(value.substr(3, 3));
        // Only the dark and flat columns are stored, so another column number does not come from
        // the writer above.
        if (column != 1 && column != 2) continue;
        table.InsertString(row, column, value.substr(6));
        (void)table.SetCurSel(row, 0);
    }
}

// --- IndividualDarkFlatBatch ---

IndividualDarkFlatBatch::IndividualDarkFlatBatch(std::shared_ptr<CVmManager> manager)
    : manager_(manager), frame_(manager) {}

IndividualDarkFlatBatch::~IndividualDarkFlatBatch() = default;

// The order of the checks matters. Missing inputs are reported together first; then names are
// changed to a saveable type, since that can make two outputs equal or point them at existing
// files; only then are repeats, folders and existing files looked at. Any refusal returns false.
bool IndividualDarkFlatBatch::CheckValue() {
    std::string missing;
    for (int row = 0; row < table_.GetCount(); ++row)
        for (int column = 0; column < 3; ++column) {
            const std::string path = table_.GetString(row, column);
            if (!path.empty() && !CZylImageIO::IsFileExist(path)) missing += path + "\n";
        }
    if (!missing.empty()) {
        frame_.Ask(IDS_FILES_MISSING, missing, MB_OK | MB_ICONWARNING);
        return false;
    }
    // Without saving there are no outputs to check.
    if (m_nMethod == kOpenOnly) return true;
    if (!RenameUnsaveableFile()) return false;
    // Two rows writing one file would leave only the later result.
    std::vector<std::string> outputs;
    for (int row = 0; row < table_.GetCount(); ++row) {
        const std::string& source = table_.GetString(row, 0);
        if (source.empty()) continue;
        const std::string& out = table_.GetString(row, 3);
        outputs.push_back(out.empty() ? source : out);
    }
    if (!frame_.RefuseRepeatedOutputs(outputs) || !frame_.RefuseOutputsReadLater(Rows())) return false;
    for (int row = 0; row < table_.GetCount(); ++row) {
        if (table_.GetString(row, 0).empty()) continue;
        const std::string& out = table_.GetString(row, 3);
        if (!out.empty() && !CheckDirectry(out)) return false;
    }
    std::string existing;
    for (int row = 0; row < table_.GetCount(); ++row) {
        if (table_.GetString(row, 0).empty()) continue;
        const std::string& out = table_.GetString(row, 3);
        if (!out.empty() && CZylImageIO::IsFileExist(out)) existing += out + "\n";
    }
    // 保存ファイル名 may name the light frame itself: Return keeps the files,
    // as the file dialog's question does.
    if (!existing.empty() && frame_.Ask(IDS_FILES_EXIST, existing, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return false;
    // A row without an output goes back over its source.
    std::vector<std::string> overwritten;
    for (int row = 0; row < table_.GetCount(); ++row) {
        const std::string& source = table_.GetString(row, 0);
        std::error_code ec;
        const std::string& out = table_.GetString(row, 3);
        // fs::equivalent also recognises the source under another spelling or through a link. With
        // the error code it returns false instead of throwing when a path cannot be examined, such
        // as an output that does not exist yet.
        if (!source.empty() && (out.empty() || fs::equivalent(fs::path(source), fs::path(out), ec)))
            overwritten.push_back(source);
    }
    return frame_.AcceptOverwriteLosses(overwritten);
}

// Lists what each filled row reads and writes, with the source standing in for an empty output.
// Dark and flat may be empty strings in the list.
std::vector<BatchRowFiles> IndividualDarkFlatBatch::Rows() {
    std::vector<BatchRowFiles> rows;
    for (int row = 0; row < table_.GetCount(); ++row) {
        const std::string source = table_.GetString(row, 0);
        if (source.empty()) continue;
        const std::string out = table_.GetString(row, 3);
        rows.push_back({{source, table_.GetString(row, 1), table_.GetString(row, 2)}, out.empty() ? source : out});
    }
    return rows;
}

// Sets one output against the files still to be read: the first entry has only the output of this
// row, and the later entries have only inputs. This row's own inputs are left out because they
// have been read by the time Run asks, so writing back over the source is no conflict.
std::vector<BatchRowFiles> IndividualDarkFlatBatch::RowsFrom(int row, const std::string& out) {
    std::vector<BatchRowFiles> rows{{{}, out}};
    for (int n = row + 1; n < table_.GetCount(); ++n)
        if (!table_.GetString(n, 0).empty())
            rows.push_back({{table_.GetString(n, 0), table_.GetString(n, 1), table_.GetString(n, 2)}, {}});
    return rows;
}

// Gives outputs whose type cannot be saved the extension .fts, so that a.xyz becomes a.fts. The
// question is asked once and covers all rows; as it comes before the first rename, a No leaves the
// table unchanged.
bool IndividualDarkFlatBatch::RenameUnsaveableFile() {
    bool asked = false;
    for (int row = 0; row < table_.GetCount(); ++row) {
        const std::string out = table_.GetString(row, 3);
        if (out.empty() || CZylImageIO::IsFileFormatSaveable(CZylImageIO::GetFileType(out))) continue;
        if (!asked) {
            if (frame_.Ask(IDS_NOT_SAVEABLE_AS_FITS, {}, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
            asked = true;
        }
        table_.InsertString(row, 3, fs::path(out).replace_extension(".fts").string());
    }
    return true;
}

// Returns true if the output's folder exists or could be created after the user agreed. A bare
// file name has no folder to check. A No returns false without a further message, while a failed
// creation, or a path that exists but is no folder, is reported.
bool IndividualDarkFlatBatch::CheckDirectry(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    if (folder.empty()) return true;
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    const std::string shown = folder.string();
    if (!fs::exists(folder, ec)) {
        if (frame_.Ask(IDS_CREATE_FOLDER, shown, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
        fs::create_directories(folder, ec);
        // Creation is confirmed by looking at the folder again, not by the error code alone.
        if (!ec && fs::is_directory(folder, ec)) return true;
    }
    std::string text = kFolderNotCreated;
    text.replace(text.find("%s"), 2, shown);
    frame_.AskText(text, MB_OK | MB_ICONWARNING);
    return false;
}

// Reads one file, either through a new document or as a plain image of 32-bit reals. cancelled
// becomes true only when ConfirmRaw is declined; a null image with cancelled false means the read
// itself failed or memory ran out. Both outputs are reset first, so callers can reuse their
// variables from one call to the next.
std::shared_ptr<CZylImage> IndividualDarkFlatBatch::GetImage(const std::string& path, bool& cancelled, bool open,
                                                             CLumivexDocInterface** document) {
    cancelled = false;
    if (document) *document = nullptr;
    CReadParam param;
    param.SetFileTypeDefaulted(path);
    if (!frame_.ConfirmRaw(path)) {
        cancelled = true;
        return nullptr;
    }
    try {
        if (open) {
            std::shared_ptr<CZylImage> image;
            CLumivexDocInterface* made = nullptr;
            if (!CQorDoc::MakeNewDocument(manager_, path, QORDOC_IMAGEREAD_NORMAL, &param, &made, image) || !image)
                return nullptr;
            if (document) *document = made;
            return image;
        }
        auto image = std::make_shared<CZylImage>();
        int autoLevel = 0;
        if (CZylImageIO::ReadFile(manager_, image.get(), path, &param, DataTypeReal32, &autoLevel, 1, 0) != 1)
            return nullptr;
        // Levels are worked out only if the image has none of its own and the read left autoLevel
        // at 1.
        if (!image->HasOwnLevel() && autoLevel == 1) CPrcAutoLevel::Do(image.get(), nullptr, nullptr);
        return image;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The list is emptied whatever the answer, as closed documents must not be reached through it
// again. The pointers are not owned here.
void IndividualDarkFlatBatch::OfferClose() {
    if (!opened_.empty() && frame_.Ask(IDS_CLOSE_OPENED, {}, MB_YESNO | MB_ICONQUESTION) == IDYES)
        for (CLumivexDocInterface* doc : opened_) doc->OnCloseDocument();
    opened_.clear();
}

// Returns true when the loop got to the end of the table. A dark or flat that cannot be used sets
// m_bError and the row goes on without that step, whereas a light frame that cannot be read, a
// failed write or an abort ends the run.
bool IndividualDarkFlatBatch::Run() {
    const bool save = m_nMethod == kSaveOnly || m_nMethod == kSaveAndOpen;
    const bool open = m_nMethod == kSaveAndOpen || m_nMethod == kOpenOnly;
    m_bError = 0;
    opened_.clear();
    const bool done = frame_.RunOwnLoop([&] {
        for (int n = 0; n < table_.GetCount(); ++n) {
            table_.SetCurSel(n, 0);
            const std::string source = table_.GetString(n, 0);
            if (source.empty()) continue;
            bool cancelled = false;
            CLumivexDocInterface* document = nullptr;
            auto image = GetImage(source, cancelled, open, &document);
            if (cancelled) {
                // With no row after this one, or a blank one, there is nothing to ask about going
                // on, so the user is only told.
                if (n == table_.GetCount() - 1 || table_.GetString(n + 1, 0).empty()) {
                    frame_.Ask(IDS_RAW_CANCELLED_LAST, source, MB_OK | MB_ICONWARNING);
                    continue;
                }
                if (frame_.Ask(IDS_RAW_CANCELLED_GO_ON, source, MB_YESNO | MB_ICONQUESTION) == IDYES) continue;
                OfferClose();
                return false;
            }
            if (!image) {
                m_bError = 1;
                frame_.Ask(IDS_OUT_OF_MEMORY, {}, MB_OK | MB_ICONWARNING);
                return false;
            }
            // The document read from the source is the result, not that file:
            // it holds none (named by the row's output) until the result is
            // written.
            if (document) {
                const std::string named = table_.GetString(n, 3);
                // An empty output name, or one ending in a separator, has no file name; the
                // document is then named NewImage.fts in the source's folder.
                TakeNoFile(*document, *image,
                           fs::path(named).has_filename() ? named
                                                          : (fs::path(source).parent_path() / "NewImage.fts").string());
            }
            table_.SetCurSel(n, 1);
            if (const std::string darkPath = table_.GetString(n, 1); !darkPath.empty()) {
                auto dark = GetImage(darkPath, cancelled, false, nullptr);
                if (cancelled) {
                    m_bError = 1;
                    frame_.Ask(IDS_DARK_SETTINGS_CANCELLED, source, MB_OK | MB_ICONWARNING);
                } else if (!dark) {
                    m_bError = 1;
                    frame_.Ask(IDS_OUT_OF_MEMORY, {}, MB_OK | MB_ICONWARNING);
                } else if (dark->GetWidth() == image->GetWidth() && dark->GetHeight() == image->GetHeight()) {
                    image->DarkClbrtn(dark.get(), m_bProtect, 1);
                    const int planes = dark->GetPlanes();
                    for (int p = 0; p < image->GetPlanes() && planes > 0; ++p) {
                        // The display levels move down with the pixel values, so the picture keeps
                        // its look: levels 1000 to 3000 with a dark mean of 200 become 800 to
                        // 2800. A dark with fewer planes lends its last one, so a single-plane
                        // dark serves all three planes of a colour frame.
                        const double mean = dark->GetAvrGrayRaw(std::min(p, planes - 1));
                        (void)image->SetLevel(p, image->GetLevelMin(p) - mean, image->GetLevelMax(p) - mean);
                    }
                } else {
                    m_bError = 1;
                    frame_.Ask(IDS_DARK_SIZE_DIFFERS, {}, MB_OK | MB_ICONWARNING);
                }
            }
            table_.SetCurSel(n, 2);
            // The flat works on the frame as the dark step left it, so the two steps must not
            // change places. The levels are not moved here.
            if (const std::string flatPath = table_.GetString(n, 2); !flatPath.empty()) {
                auto flat = GetImage(flatPath, cancelled, false, nullptr);
                if (cancelled) {
                    m_bError = 1;
                    frame_.Ask(IDS_FLAT_SETTINGS_CANCELLED, source, MB_OK | MB_ICONWARNING);
                } else if (!flat) {
                    m_bError = 1;
                    frame_.Ask(IDS_OUT_OF_MEMORY, {}, MB_OK | MB_ICONWARNING);
                } else if (flat->GetWidth() == image->GetWidth() && flat->GetHeight() == image->GetHeight()) {
                    image->FlatClbrtn(flat.get(), nullptr, nullptr, 1);
                } else {
                    m_bError = 1;
                    frame_.Ask(IDS_FLAT_SIZE_DIFFERS, {}, MB_OK | MB_ICONWARNING);
                }
            }
            std::string out = table_.GetString(n, 3);
            if (save) {
                // From here on out is the file really written, which TakeWrittenFile below needs
                // as well.
                if (out.empty()) out = source;
                // The checks before the run refused such a row; a link made
                // since can still lead a later row's frame here.
                // The writer reports its own failure; the run stops here, and
                // the row's document, left with an unsaved result, holds no
                // file.
                if (!frame_.RefuseOutputsReadLater(RowsFrom(n, out)) || frame_.Write(*image, out) != 1) {
                    // After the user's No to a loss the end box names the
                    // rows left unwritten (any other failure its writer or
                    // check reported).
                    std::vector<std::string> unwritten;
                    // Starts at this row, since its own result was not written either.
                    for (int row = n; row < table_.GetCount(); ++row)
                        if (!table_.GetString(row, 0).empty()) unwritten.push_back(table_.GetString(row, 0));
                    (void)frame_.SayNotWrittenIfRefused(unwritten);
                    // Added before OfferClose so that the question covers this row's document too.
                    if (document) opened_.push_back(document);
                    OfferClose();
                    return false;
                }
            }
            if (open && document) {
                // A result not saved keeps the source as its image's file (its
                // scale and type for the first save), as a document of the
                // list-based batches does; the document itself holds none.
                if (m_nMethod == kSaveAndOpen) TakeWrittenFile(*document, *image, out);
                document->SetModifiedFlag(true);
                document->UpdateAllViews(0);
                opened_.push_back(document);
            }
            // Asked after the row is finished, so an abort never leaves a row half done.
            if (frame_.Abort()) {
                OfferClose();
                return false;
            }
        }
        return true;
    });
    // After a full run the documents stay open; only the list of them is dropped.
    opened_.clear();
    return done;
}

// One flag serves both directions: non-zero writes the settings, zero reads them back.
void IndividualDarkFlatBatch::UpdateRegistry(int save) {
    (void)CRegistry::UpdateReg(kSection, "Method", 0, m_nMethod, CRegistry::TYPE_INT, save);
    (void)CRegistry::UpdateReg(kSection, "Dir", std::string(), m_strDir, save);
    (void)CRegistry::UpdateReg(kSection, "DarkProtectedMinusCount", 1, m_bProtect, CRegistry::TYPE_BOOL, save);
    RegDarkFlat(table_, kSection, "DarkFlat", save);
}

}  // namespace lumivex::bt
