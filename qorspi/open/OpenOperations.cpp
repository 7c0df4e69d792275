// The opening, generating and saving operations: every open names the root
// of an image's history, so a replay reads the file again by the recorded
// identifier and parameters.
#include "catalogue/Registrars.h"
#include "open/OpenExecutors.h"
#include "qormov/SampleFrame.h"

#include "qorspi/Conventions.h"
#include "qorspi/Catalogue.h"

#include "qorios/ImageReaders.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include "qorfts/Fits.h"
#include "qorimg/ZylImage.h"

#include "platform/ImageBytes.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace lumivex::spi {

namespace {

// Converts a filled image to float with its scale and offset folded in.
Result Converted(CZylImage* image) {
    // Readers may fill the image in other sample types; this last step brings it to 32-bit float.
    // A failed conversion is reported with the same result as a failed read.
    return CZylImageIO::ChangeBits(image, DataTypeReal32, 0) ? Result::Success : Result::MemoryError;
}

// A read through the front's reader of `type` with the catalogue's manager,
// no window and no caption.
int ReadByType(int type, CZylImage* image, const std::filesystem::path& path, CReadParam& options) {
    // The lookup can yield an entry without a read function, so the pointer is tested before it is
    // called.
    const auto reader = ImageReaders::Get(type);
    if (!reader.read) return FileIoResult::kNotSupported;
    // The request carries the options by address, so they must outlive the read; callers keep them
    // as locals across the call.
    const ImageReadRequest request{spec_vm_manager(), image, path, &options, type, {}, nullptr};
    return reader.read(request);
}

// Options of the type's defaults (types the defaulting leaves unset are set
// as they are).
CReadParam OptionsOf(int type) {
    CReadParam options;
    options.SetFileTypeDefaulted(type);
    // Setting the type again only when the defaulting did not take it keeps the defaults of the
    // types it does know.
    if (options.GetFileType() != type) options.SetFileType(type);
    return options;
}

// The order matters: the conversion works on what the reader has filled in. Each nonzero reader
// code is folded into one result, so callers cannot tell an unsupported type from a damaged file.
Result ReadAndConvert(int type, CZylImage* image, const std::filesystem::path& path, CReadParam& options) {
    if (ReadByType(type, image, path, options) != 0) return Result::MemoryError;
    return Converted(image);
}

// The opens without parameters of one reader each.
template <int Type>
Result execute_plain_open(CZylImage* image, const std::filesystem::path& path, const ImageParameters& params,
                          ImageProcExecuteContext*) {
    if (!image) return Result::MemoryError;
    if (params.size() != 0) return Result::InvalidParameters;
    auto options = OptionsOf(Type);
    return ReadAndConvert(Type, image, path, options);
}

// These sources have no file, so the reader is given an empty path. Otherwise the steps are those
// of the plain opens, and the type is fixed at compile time so that one template serves each
// device.
template <int Type>
Result execute_device(CZylImage* image, const ImageParameters& params, ImageProcExecuteContext*) {
    if (!image) return Result::MemoryError;
    if (params.size() != 0) return Result::InvalidParameters;
    auto options = OptionsOf(Type);
    return ReadAndConvert(Type, image, std::filesystem::path(), options);
}

// The raw type of a camera file: the parameter's when it converts, else
// colour exactly when the colour flag is on.
RawReadType RawTypeOf(const ImageParameters& params, bool color) {
    // An explicit type wins over the flag: with color off and raw_type naming RAW_READ_COLOR, the
    // result is still RAW_READ_COLOR. The flag decides only when read_enum comes back empty.
    const auto type = read_enum<RawReadType>(params, "raw_type");
    return type ? *type : (color ? RAW_READ_COLOR : RAW_READ_RAW);
}

// One body serves the camera formats that have a reader of their own; the type is a template
// argument because the registry stores a plain function for each operation.
template <int Type>
Result execute_camera_raw(CZylImage* image, const std::filesystem::path& path, const ImageParameters& params,
                          ImageProcExecuteContext*) {
    if (!image) return Result::MemoryError;
    const bool color = params.get("color_info").get_bool();
    const RawReadType rawType = RawTypeOf(params, color);
    // The options below hold a bare pointer to the dark frame. This shared pointer keeps the frame
    // alive until the read has finished, so it must stay declared outside the if.
    std::shared_ptr<CZylImage> dark;
    // The dark frame is a node of an image history, not a finished image, so it is generated here
    // before the file is read. A null node means that no dark frame was asked for.
    if (const auto node = params.get("dark_image").get_node()) dark = lumivex::generate(node, nullptr);
    auto options = OptionsOf(Type);
    options.SetRawColorAuto(color ? 1 : 0);
    options.SetRawType(rawType);
    options.SetRawDarkImage(dark.get());
    // The flag follows the pointer, so the reader is not told to use a dark frame that does not
    // exist.
    options.SetRawDark(dark ? 1 : 0);
    return ReadAndConvert(Type, image, path, options);
}

// Fujifilm and Olympus files go through the file front (its helper reads).
Result execute_front_raw(CZylImage* image, const std::filesystem::path& path, const ImageParameters& params) {
    if (!image) return Result::MemoryError;
    const bool color = params.get("color_info").get_bool();
    const std::string text = path.string();
    // The resolved type, not the colour flag alone, picks the path: RAW_READ_RAW uses ReadFileRaw
    // with explicit options, and the other types use the general ReadFile.
    if (RawTypeOf(params, color) == RAW_READ_RAW) {
        // The file is read into a separate image and swapped in after success, so a failed read
        // leaves the caller's image as it was.
        auto read = std::make_unique<CZylImage>();
        CReadParam options;
        // The file type comes from the front's own detection, because this function serves more
        // than one camera make.
        options.SetFileTypeDefaulted(CZylImageIO::GetFileType(text));
        int autoLevel = 0;
        if (!CZylImageIO::ReadFileRaw(spec_vm_manager(), read.get(), text, &options, DataTypeReal32, &autoLevel, 0, 0))
            return Result::MemoryError;
        // After the swap the local image holds the caller's former contents and releases them when
        // it goes out of scope.
        image->Swap(read.get());
        return Result::Success;
    }
    int autoLevel = 0;
    // ReadFile returns a new image, or null on failure, so this path needs no image prepared
    // beforehand.
    const auto read = CZylImageIO::ReadFile(spec_vm_manager(), text, DataTypeReal32, &autoLevel, 1);
    if (!read) return Result::MemoryError;
    image->Swap(read.get());
    return Result::Success;
}

Result execute_open_fujifilm(CZylImage* image, const std::filesystem::path& path, const ImageParameters& params,
                             ImageProcExecuteContext*) {
    return execute_front_raw(image, path, params);
}

Result execute_open_olympus(CZylImage* image, const std::filesystem::path& path, const ImageParameters& params,
                            ImageProcExecuteContext*) {
    return execute_front_raw(image, path, params);
}

Result execute_open_photocd(CZylImage* image, const std::filesystem::path& path, const ImageParameters& params,
                            ImageProcExecuteContext*) {
    if (!image) return Result::MemoryError;
    auto options = OptionsOf(ImageFileType::kPhotoCd);
    // The resolution is handed on as given; no range is checked here.
    options.SetPcdResolution(params.get("resolution").get_int32());
    return ReadAndConvert(ImageFileType::kPhotoCd, image, path, options);
}

Result execute_open_bitran(CZylImage* image, const std::filesystem::path& path, const ImageParameters& params,
                           ImageProcExecuteContext*) {
    if (!image) return Result::MemoryError;
    if (params.size() != 0) return Result::InvalidParameters;
    // This format is read through its own set of functions instead of ReadByType, because the read
    // also fills a calibration that the later steps use. The steps run in a fixed order: read,
    // dark, flat, conversion, then float.
    const BitranFunctions bitran = ImageReaders::GetBitranFunctions();
    if (!bitran.read) return Result::MemoryError;
    // makeParam is optional; without it the read starts from a default calibration.
    BitranCalibration calibration = bitran.makeParam ? bitran.makeParam(path) : BitranCalibration{};
    auto options = OptionsOf(ImageFileType::kBitran);
    const ImageReadRequest request{spec_vm_manager(), image, path, &options, ImageFileType::kBitran, {}, nullptr};
    // The calibration is passed along with the request, and its dark and flat entries are looked
    // at only after this read.
    if (bitran.read(request, calibration) != 0) return Result::MemoryError;
    // The dark is applied before the flat. Its result is dropped on purpose by the cast, so a dark
    // that cannot be applied does not stop the open.
    if (!calibration.dark.empty())
        (void)CZylImageIO::BitranDarkClb(spec_vm_manager(), image, calibration.dark, calibration.darkOption, {},
                                         nullptr);
    // Whether the flat really took effect is remembered, because the level decision below depends
    // on it.
    bool flatApplied = false;
    if (!calibration.flat.empty())
        flatApplied = CZylImageIO::BitranFlatClb(spec_vm_manager(), image, calibration.flat, calibration.flatOption,
                                                 calibration.flatDark, calibration.flatDarkOption, {}, nullptr) != 0;
    // The conversion is optional as well; a missing one counts as 0, the same value as a
    // conversion that went through, so the level decision below still applies.
    const int converted = bitran.conversion ? bitran.conversion(image, calibration, {}, nullptr) : 0;
    // A flat-fielded frame's own levels no longer fit it: the display sets
    // them automatically when the setting asks.
    if (converted == 0 && flatApplied && CZylImageIO::GetAutoLevel()) image->SetOwnLevel(false);
    // The change to float comes last, after the calibration steps have worked on the samples as
    // they were read.
    return Converted(image);
}

// A preview is read straight into the caller's image, not into a separate one. The front is asked
// for 32-bit float directly, so there is no conversion step after it.
Result execute_open_preview(CZylImage* image, const std::filesystem::path& path, const ImageParameters& params,
                            ImageProcExecuteContext*) {
    if (!image) return Result::MemoryError;
    if (params.size() != 0) return Result::InvalidParameters;
    const std::string text = path.string();
    CReadParam options;
    options.SetFileTypeDefaulted(CZylImageIO::GetFileType(text));
    int autoLevel = 0;
    return CZylImageIO::ReadViewImage(spec_vm_manager(), image, text, &options, DataTypeReal32, &autoLevel, 0, 1, 0)
               ? Result::Success
               : Result::MemoryError;
}

}  // namespace

// The reader is chosen by the file front from the path alone, in contrast to the opens that are
// bound to one type.
Result execute_open(CZylImage* image, const std::filesystem::path& path, const ImageParameters& params,
                    ImageProcExecuteContext*) {
    if (!image) return Result::MemoryError;
    if (params.size() != 0) return Result::InvalidParameters;
    int autoLevel = 0;
    const auto read = CZylImageIO::ReadFile(spec_vm_manager(), path.string(), DataTypeReal32, &autoLevel, 1);
    // The conversion is done on the new image before the swap, so the caller's image changes only
    // when both steps have succeeded. The null test must come first because ChangeBits is given
    // the raw pointer.
    if (!read || !CZylImageIO::ChangeBits(read.get(), DataTypeReal32, 0)) return Result::MemoryError;
    image->Swap(read.get());
    return Result::Success;
}

Result execute_open_fits(CZylImage* image, const std::filesystem::path& path, const ImageParameters& params,
                         ImageProcExecuteContext*) {
    if (!image) return Result::MemoryError;
    // An empty value means that the name is not a registered one; it is answered as a parameter
    // error before the file is touched.
    const auto method = read_enum<FITS_ONEPLANEIMAGETYPE_METHOD>(params, "plane_method");
    if (!method) return Result::InvalidParameters;
    const int isSigned = params.get("signed").get_bool() ? 1 : 0;
    const int bottomUp = params.get("bottom_up").get_bool() ? 1 : 0;
    // CFits::Read answers 0 on success, the opposite sense of the CZylImageIO calls, where a
    // nonzero or non-null result is success.
    if (CFits::Read(spec_vm_manager(), image, path, isSigned, bottomUp, nullptr, *method, 1, {}, nullptr) != 0)
        return Result::MemoryError;
    return Converted(image);
}

// A raw file does not describe itself, so size, planes, sample type, byte order and header length
// all come from the parameters. They are checked first on their own, then against the length of
// the file.
Result execute_open_raw(CZylImage* image, const std::filesystem::path& path, const ImageParameters& params,
                        ImageProcExecuteContext*) {
    if (!image) return Result::MemoryError;
    const auto type = read_enum<ImageDataType>(params, "type");
    if (!type) return Result::InvalidParameters;
    const int width = params.get("width").get_int32();
    const int height = params.get("height").get_int32();
    const int planes = params.get("planes").get_int32();
    const int skip = params.get("skip").get_int32();
    if (width <= 0 || height <= 0 || (planes != 1 && planes != 3) || skip < 0) return Result::InvalidParameters;
    // The layout must lie inside the file before anything is allocated.
    std::error_code ec;
    // The error_code form reports a missing or unreadable file through ec instead of throwing, and
    // the open then ends as a failed read.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return Result::MemoryError;
    // The room for pixels is what remains after the header: a file of 1000 bytes with skip 200
    // offers 800. The subtraction is done in 64 bits, so files beyond the range of an int are
    // measured correctly.
    const auto bytes =
        CheckedImageBytes(width, height, planes, CImage::BytesPerPixel(*type), std::int64_t(size) - std::int64_t(skip));
    if (!bytes.fits()) return Result::MemoryError;
    // The checked layout is copied into the options, which is how the byte image reader learns it;
    // the reader's request has no other place for it.
    auto options = OptionsOf(ImageFileType::kByteImage);
    options.SetBitsPixel(*type);
    options.SetWidth(width);
    options.SetHeight(height);
    options.SetPlanes(planes);
    options.SetHeaderSize(skip);
    options.SetByteOrder(params.get("big_endian").get_bool() ? 1 : 0);
    options.SetSigned(params.get("signed").get_bool() ? 1 : 0);
    return ReadAndConvert(ImageFileType::kByteImage, image, path, options);
}

Result execute_movie_frame(CZylImage* image, const std::filesystem::path& path, const ImageParameters& params,
                           ImageProcExecuteContext*) {
    if (!image) return Result::MemoryError;
    const int frame = params.get("frame").get_int32();
    // The rectangle starts out empty and is passed on like that when no usable crop is given,
    // which stands for the whole frame. For example, {10, 10, 5, 20} has its right edge left of
    // its left edge and is therefore ignored.
    lumivex::Rect crop;
    const auto c = params.get("crop").get_int32_array();
    // (left, top, right, bottom), taken only when it spans an area.
    if (c.size() == 4 && c[0] < c[2] && c[1] < c[3]) crop = lumivex::Rect{c[0], c[1], c[2], c[3]};
    // The frame number is handed on unchecked; a null result covers each way in which the read can
    // fail.
    const auto read = SampleFrame(spec_vm_manager(), path, frame, crop);
    if (!read) return Result::MemoryError;
    image->Swap(read.get());
    return Result::Success;
}

Result execute_save_fits(CZylImage* image, const std::filesystem::path& path) {
    // Saving reports a missing image as Failed, where the opens above answer MemoryError.
    if (!image) return Result::Failed;
    return CZylImageIO::WriteFitsFile(static_cast<CImage*>(image), path.string(), 0) ? Result::Success : Result::Failed;
}

namespace {

// The camera opens share this set, so a change here reaches each of them. Its names must match
// those that execute_camera_raw, execute_front_raw and RawTypeOf look up.
ImageProcParameterSet CameraRawParameters() {
    ImageProcParameterSet set;
    set.def("color_info", Type::Bool, false);
    def_enum<RawReadType>(set, "raw_type", make_raw_read_type_default());
    // The dark frame is nullable, so a call may leave it out, and execute_camera_raw then reads
    // without one.
    set.def_nullable("dark_image", Type::Node);
    return set;
}

}  // namespace

void register_open_fits_spec() {
    ImageProcParameterSet set;
    set.def("signed", Type::Bool, true);
    set.def("bottom_up", Type::Bool, false);
    // The default makes the method optional for callers, although the executor refuses a value it
    // cannot convert.
    def_enum<FITS_ONEPLANEIMAGETYPE_METHOD>(set, "plane_method", make_fits_plane_method_default());
    registry().add_open_image("open_fits", set, OpenImageFunction(execute_open_fits));
}

// The registered name and the template's file type are tied together only here, and the same holds
// for the other camera formats below.
void register_open_canon_spec() {
    registry().add_open_image("open_canon", CameraRawParameters(),
                              OpenImageFunction(execute_camera_raw<ImageFileType::kCrw>));
}
void register_open_nikon_spec() {
    registry().add_open_image("open_nikon", CameraRawParameters(),
                              OpenImageFunction(execute_camera_raw<ImageFileType::kNef>));
}
void register_open_fujifilm_spec() {
    // This works on its own copy of the shared set, so the added parameter does not appear on the
    // other camera formats.
    auto set = CameraRawParameters();
    def_enum<eHONEYCOMB_DIRECT>(set, "options", make_honeycomb_direction_default());
    registry().add_open_image("open_fujifilm", set, OpenImageFunction(execute_open_fujifilm));
}
void register_open_olympus_spec() {
    registry().add_open_image("open_olympus", CameraRawParameters(), OpenImageFunction(execute_open_olympus));
}
void register_open_pentax_spec() {
    registry().add_open_image("open_pentax", CameraRawParameters(),
                              OpenImageFunction(execute_camera_raw<ImageFileType::kPef>));
}
void register_open_minolta_spec() {
    registry().add_open_image("open_minolta", CameraRawParameters(),
                              OpenImageFunction(execute_camera_raw<ImageFileType::kMrw>));
}
void register_open_sony_spec() {
    registry().add_open_image("open_sony", CameraRawParameters(),
                              OpenImageFunction(execute_camera_raw<ImageFileType::kArw>));
}
void register_open_dng_spec() {
    registry().add_open_image("open_dng", CameraRawParameters(),
                              OpenImageFunction(execute_camera_raw<ImageFileType::kDng>));
}
void register_open_photocd_spec() {
    ImageProcParameterSet set;
    set.def("resolution", Type::Int32);
    registry().add_open_image("open_photocd", set, OpenImageFunction(execute_open_photocd));
}
void register_open_raw_spec() {
    ImageProcParameterSet set;
    set.def("width", Type::Int32);
    set.def("height", Type::Int32);
    set.def("planes", Type::Int32);
    // The sample type has no default, just like the size and the planes: the executor cannot
    // derive any of them from the file. Sign, byte order and header length do have defaults.
    def_enum<ImageDataType>(set, "type");
    set.def("signed", Type::Bool, true);
    set.def("big_endian", Type::Bool, false);
    set.def("skip", Type::Int32, 0);
    registry().add_open_image("open_raw", set, OpenImageFunction(execute_open_raw));
}
void register_movie_frame_spec() {
    ImageProcParameterSet set;
    set.def("frame", Type::Int32);
    // (left, top, right, bottom); a list of another length would read the
    // whole frame unasked.
    set.def_nullable("crop", Type::Int32Array).fix_length("crop", 4);
    registry().add_open_image("movie_frame", set, OpenImageFunction(execute_movie_frame));
}

// This is the one entry point for the group: it registers the opens directly or through the
// functions above. The operation names are what a recorded history refers to, so renaming one
// breaks the replay of histories that hold it.
void register_open_and_save_specs() {
    (void)EnumManager::Instance();
    // The plane method's enum is registered ahead of register_open_fits_spec, whose parameter set
    // declares a value of that type; keep this order.
    register_fits_plane_method_enum();
    // One empty set is shared by the operations without parameters, whose executors refuse a call
    // that brings any.
    const ImageProcParameterSet none;
    auto& r = registry();
    r.add_open_image("open", none, OpenImageFunction(execute_open));
    register_open_fits_spec();
    r.add_open_image("open_mutoh", none, OpenImageFunction(execute_plain_open<ImageFileType::kMutohMtf>));
    r.add_open_image("open_sbig", none, OpenImageFunction(execute_plain_open<ImageFileType::kSbig>));
    register_open_canon_spec();
    r.add_open_image("open_tiff", none, OpenImageFunction(execute_plain_open<ImageFileType::kTiff>));
    r.add_open_image("open_jpeg", none, OpenImageFunction(execute_plain_open<ImageFileType::kJpeg>));
    r.add_open_image("open_bmp", none, OpenImageFunction(execute_plain_open<ImageFileType::kBmp>));
    r.add_open_image("open_png", none, OpenImageFunction(execute_plain_open<ImageFileType::kPng>));
    register_open_nikon_spec();
    register_open_fujifilm_spec();
    register_open_olympus_spec();
    register_open_pentax_spec();
    register_open_minolta_spec();
    register_open_sony_spec();
    register_open_dng_spec();
    r.add_open_image("open_gif", none, OpenImageFunction(execute_plain_open<ImageFileType::kGif>));
    register_open_photocd_spec();
    register_open_raw_spec();
    r.add_open_image("open_bitran", none, OpenImageFunction(execute_open_bitran));
    // These two are registered as generators because they have no path to read from; their
    // executors take the image, the parameters and the context.
    r.add_generate_image("from_twain", none, GenerateImageFunction(execute_device<ImageFileType::kTwain>));
    r.add_generate_image("from_clipboard", none, GenerateImageFunction(execute_device<ImageFileType::kClipboard>));
    r.add_open_image("open_preview", none, OpenImageFunction(execute_open_preview));
    register_movie_frame_spec();
    // Saving is registered without a parameter set, and its executor takes just the image and the
    // path.
    r.add_save_image("save_fits", SaveImageFunction(execute_save_fits));
}

}  // namespace lumivex::spi
