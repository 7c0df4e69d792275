// The processing log: a diagnosis trail that an operation writes while it
// runs, when its caller hands it an opened logger.
//
// An operation calls the Logger unconditionally; a logger without a writer
// (never opened, or an empty shared pointer on the caller's side) accepts
// every call and does nothing. The one writer, HtmlLogWriter, writes an HTML
// page with one block per record, and beside the page, in the page's folder:
//
//   img_<n>.jpg       a logged image as an 8-bit JPEG (quality 90), shown in
//                     the page;
//   img_<n>.jpg.fts   the same image's pixels as FITS;
//   img_<n>.fts       a logged array as FITS;
//
// n counts the image records and array dumps of one page from 0. Files are
// always created anew in that folder (a link or file left under one of these
// names is replaced, never written through).
//
// FITS files hold one primary array: NAXIS 2, or 3 with NAXIS3 = planes for
// an image of several planes; rows bottom-up (FITS row 1 is the image's last
// row); unsigned 16- and 32-bit pixels are stored signed with the usual
// offset in BZERO; BSCALE and BZERO are written so that they read back
// exactly.
//
// One thread at a time uses a logger and its writer.
#pragma once

#include "qorcim/Export.h"

#include <any>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CImage;

namespace lumivex::image::logging {

// Named values of a record, in the order given. Values of the types
// const char*, std::string, the signed and unsigned integers (char excluded),
// float and double are written as text; any other type is written as
// "[ERROR: unsupported:<type name>]".
using ParameterList = std::vector<std::pair<std::string, std::any>>;

// The text a value is written as (before HTML escaping).
QORCIM_EXPORT std::string ParameterValueText(const std::any& value);

// "&", "<" and ">" as HTML entities; quotes stay.
QORCIM_EXPORT std::string EscapeHtml(const std::string& text);

class QORCIM_EXPORT LogWriterInterface {
public:
    LogWriterInterface() = default;
    LogWriterInterface(const LogWriterInterface&) = default;
    LogWriterInterface& operator=(const LogWriterInterface&) = default;
    virtual ~LogWriterInterface() = default;

    // A record of `level` ("DEBUG", "INFO", "WARNING", "ERROR") showing an
    // image.
    virtual void write(const char* level, const std::string& message, const CImage* image) = 0;
    // A record of `level` with named values.
    virtual void write(const char* level, const std::string& message, const ParameterList& params) = 0;
    // A list of named values on its own.
    virtual void write(const ParameterList& params) = 0;
    // A width x height array (row after row) as a FITS file.
    virtual void dump(const double* values, int width, int height) = 0;
    virtual void dump(const float* values, int width, int height) = 0;
};

class QORCIM_EXPORT HtmlLogWriter : public LogWriterInterface {
public:
    // Creates the page (replacing a file or link of that name) and writes its
    // head. A page that cannot be created is not reported: the writer then
    // writes nothing and creates no files.
    explicit HtmlLogWriter(const std::filesystem::path& page);
    HtmlLogWriter(const HtmlLogWriter&) = delete;
    HtmlLogWriter& operator=(const HtmlLogWriter&) = delete;
    // Writes the page's tail and closes it.
    ~HtmlLogWriter() override;

    // Besides the record, writes img_<n>.jpg and img_<n>.jpg.fts. A JPEG that
    // cannot be made leaves no JPEG file (the page keeps the image tag). An
    // image without a supported pixel type or without pixels throws
    // lumivex::CUnsupportedDataTypeError once its record is complete and
    // makes no FITS file. A null image gives a record without an image.
    void write(const char* level, const std::string& message, const CImage* image) override;
    void write(const char* level, const std::string& message, const ParameterList& params) override;
    void write(const ParameterList& params) override;
    // Writes img_<n>.fts; a null array of a positive size or a negative size
    // makes no file (its number is used up all the same).
    void dump(const double* values, int width, int height) override;
    void dump(const float* values, int width, int height) override;

    const std::filesystem::path& page() const noexcept { return page_; }
    // Whether the page could be created.
    bool is_open() const noexcept { return stream_ != nullptr; }

private:
    struct FileCloser {
        void operator()(std::FILE* f) const noexcept { std::fclose(f); }
    };

    void put(const std::string& text);
    void begin_record(const char* level, const std::string& message);
    void write_image_block(const CImage& image);
    int next_number() noexcept { return counter_++; }

    std::filesystem::path page_;
    std::unique_ptr<std::FILE, FileCloser> stream_;
    int counter_ = 0;
    int folder_ = -1;  // the page's folder, held open so that every file lands in it
};

class QORCIM_EXPORT Logger {
public:
    using ParameterList = logging::ParameterList;

    Logger() = default;
    explicit Logger(std::unique_ptr<LogWriterInterface>&& writer) noexcept : writer_(std::move(writer)) {}
    Logger(Logger&&) noexcept = default;
    Logger& operator=(Logger&&) noexcept = default;
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;
    ~Logger() = default;

    // A logger without a writer.
    static std::shared_ptr<Logger> create() { return std::make_shared<Logger>(); }

    // Starts a new page at `page` with an HtmlLogWriter, then closes the
    // previous page. True when the logger has a writer afterwards (also when
    // the page could not be created: the writer then writes nothing).
    [[nodiscard]] bool open(const std::filesystem::path& page);

    bool has_writer() const noexcept { return writer_ != nullptr; }
    LogWriterInterface* writer() const noexcept { return writer_.get(); }

    void debug(const std::string& message, const ParameterList& params) { record("DEBUG", message, params); }
    void info(const std::string& message, const ParameterList& params) { record("INFO", message, params); }
    void warning(const std::string& message, const ParameterList& params) { record("WARNING", message, params); }
    void error(const std::string& message, const ParameterList& params) { record("ERROR", message, params); }

    void debug(const std::string& message, const CImage* image) { record("DEBUG", message, image); }
    void info(const std::string& message, const CImage* image) { record("INFO", message, image); }
    void warning(const std::string& message, const CImage* image) { record("WARNING", message, image); }
    void error(const std::string& message, const CImage* image) { record("ERROR", message, image); }

    void dump(const float* values, int width, int height) {
        if (writer_) writer_->dump(values, width, height);
    }
    void dump(const double* values, int width, int height) {
        if (writer_) writer_->dump(values, width, height);
    }

private:
    void record(const char* level, const std::string& message, const ParameterList& params) {
        if (writer_) writer_->write(level, message, params);
    }
    void record(const char* level, const std::string& message, const CImage* image) {
        if (writer_) writer_->write(level, message, image);
    }

    std::unique_ptr<LogWriterInterface> writer_;
};

}  // namespace lumivex::image::logging
