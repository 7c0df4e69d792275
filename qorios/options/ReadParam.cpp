/*
 * Sets a read parameter's file type, keeping only types from three accepted ranges.
 */
#include "qorios/ReadParam.h"

#include "qorios/ZylImageIO.h"

// A type outside the ranges, gaps between them included, becomes kNone.
void CReadParam::SetFileTypeDefaulted(int type) noexcept {
    const bool byName = (type >= ImageFileType::kBmp && type <= ImageFileType::kPng) ||
                        (type >= ImageFileType::kNef && type <= ImageFileType::kDng) ||
                        (type >= ImageFileType::kAvi && type <= ImageFileType::kSer);
    file_type_ = byName ? type : ImageFileType::kNone;
}

void CReadParam::SetFileTypeDefaulted(std::string_view name) { SetFileTypeDefaulted(CZylImageIO::GetFileType(name)); }
