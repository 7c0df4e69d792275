#include "qorcim/ImageLogging.h"

#include "platform/CLocaleText.h"
#include "qorcim/Image.h"
#include "LogFiles.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cxxabi.h>
#include <fcntl.h>
#include <typeinfo>
#include <unistd.h>
#include <utility>

namespace lumivex::image::logging {
namespace {

constexpr const char* kPageHead =
    "<!DOCTYPE html><html><head><style>img { width: 100vw; margin: 0.5em; border: dashed: red; }</style>"
    "</head><body><div>\n";
constexpr const char* kPageTail = "</div></body></html>\n";

std::string TypeName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name ? name : type.name();
    std::free(name);
    return text;
}

template <class T>
bool IntegerText(const std::any& value, std::string& out) {
    const T* v = std::any_cast<T>(&value);
    if (!v) return false;
    char text[24];
    const auto r = std::to_chars(text, text + sizeof text, *v);
    out.assign(text, r.ptr);
    return true;
}

template <class... T>
bool AnyIntegerText(const std::any& value, std::string& out) {
    return (IntegerText<T>(value, out) || ...);
}

}  // namespace

std::string ParameterValueText(const std::any& value) {
    if (const auto* s = std::any_cast<const char*>(&value)) return *s ? *s : "";
    if (const auto* s = std::any_cast<std::string>(&value)) return *s;
    std::string text;
    // long and long long are both 64-bit here; either may carry a 64-bit value.
    if (AnyIntegerText<signed char, short, int, long, long long, unsigned char, unsigned short, unsigned int,
                       unsigned long, unsigned long long>(value, text))
        return text;
    if (const auto* f = std::any_cast<float>(&value)) return text::format_c("%f", static_cast<double>(*f));
    if (const auto* d = std::any_cast<double>(&value)) return text::format_c("%f", *d);
    return "[ERROR: unsupported:" + TypeName(value.type()) + "]";
}

std::string EscapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c; break;
        }
    }
    return out;
}

HtmlLogWriter::HtmlLogWriter(const std::filesystem::path& page) : page_(page) {
    const std::filesystem::path folder = page.has_parent_path() ? page.parent_path() : std::filesystem::path(".");
    folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fd = files::CreateFreshFile(folder_, page.filename().string());
    if (fd >= 0) {
        stream_.reset(fdopen(fd, "w"));
        if (!stream_) ::close(fd);
    }
    if (!stream_) {
        // Nothing is written for a page that does not exist, pictures included.
        if (folder_ >= 0) ::close(folder_);
        folder_ = -1;
        return;
    }
    put(kPageHead);
}

HtmlLogWriter::~HtmlLogWriter() {
    put(kPageTail);
    stream_.reset();
    if (folder_ >= 0) ::close(folder_);
}

void HtmlLogWriter::put(const std::string& text) {
    if (stream_) std::fwrite(text.data(), 1, text.size(), stream_.get());
}

void HtmlLogWriter::write(const ParameterList& params) {
    std::string text = "<dl>\n";
    for (const auto& [key, value] : params)
        text += "<dt>" + EscapeHtml(key) + "</dt><dd>" + EscapeHtml(ParameterValueText(value)) + "</dd>\n";
    text += "</dl>\n";
    put(text);
}

void HtmlLogWriter::begin_record(const char* level, const std::string& message) {
    const std::string levelText = level ? level : "";
    put("<div class=\"log-item log-" + levelText + "\">");
    put("<div class=\"log-info\">");
    write(ParameterList{{"at", MakeTimestampText()}, {"level", levelText}, {"message", message}});
    put("</div>");
    put("<div class=\"log-params\">");
}

void HtmlLogWriter::write(const char* level, const std::string& message, const ParameterList& params) {
    begin_record(level, message);
    write(params);
    put("</div></div>");
}

void HtmlLogWriter::write(const char* level, const std::string& message, const CImage* image) {
    begin_record(level, message);
    try {
        if (image) write_image_block(*image);
    } catch (...) {
        // The record stays whole, so later records do not land inside it.
        put("</div></div>");
        throw;
    }
    put("</div></div>");
}

void HtmlLogWriter::write_image_block(const CImage& image) {
    const std::string jpeg = "img_" + std::to_string(next_number()) + ".jpg";
    if (files::HasWritablePixels(image)) files::WriteImageJpeg(folder_, jpeg, image);
    put("<img src=\"" + jpeg + "\"/>");
    files::WriteImageFits(folder_, jpeg + ".fts", image);
}

void HtmlLogWriter::dump(const double* values, int width, int height) {
    files::WriteArrayFits(folder_, "img_" + std::to_string(next_number()) + ".fts", values, width, height);
}

void HtmlLogWriter::dump(const float* values, int width, int height) {
    files::WriteArrayFits(folder_, "img_" + std::to_string(next_number()) + ".fts", values, width, height);
}

bool Logger::open(const std::filesystem::path& page) {
    std::unique_ptr<LogWriterInterface> next = std::make_unique<HtmlLogWriter>(page);
    std::unique_ptr<LogWriterInterface> previous = std::exchange(writer_, std::move(next));
    previous.reset();  // closes the previous page once the new one exists
    return writer_ != nullptr;
}

}  // namespace lumivex::image::logging
