// The stored form of an integer FITS file and the copy of an image in it:
// a save back onto such a file writes the values in the file's own BITPIX,
// BSCALE and BZERO (its unsigned form included) whenever they lie on that
// grid, and in a real type that holds them otherwise. One in another
// integer type writes them on a grid of that type that holds them all (the
// file's BSCALE and BZERO where they scale it), or names the values that
// type would change before it writes.
#pragma once

#include "qorcim/Image.h"
#include "qorcst/MessageBoxModel.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumivex::write {

// A 32-bit real file with a BSCALE or BZERO is kept the same way: each
// value as a stored float that the file's scale gives it back from, and
// where some value has none, the real type that holds them, asked first.
//
// A FITS file's BITPIX (any of the five) and the scale that gives each
// stored value its physical one: stored x bscale + bzero.
struct FitsGrid {
    ImageDataType type = DataTypeNone;
    double bscale = 1.0;
    double bzero = 0.0;
};

// The grid of the FITS file at `path` when it is the file the image came
// from or was last saved to, read from its header now; nothing for any
// other target or a file whose header does not read.
std::optional<FitsGrid> OwnFitsGrid(const CImage* image, const std::string& path);

enum class GridCopyResult { kCopied, kOffGrid, kNoMemory };

// A copy of `image` as the stored values of `grid` (BITPIX 8, 16, 32 or
// -32) in `out`: each pixel's physical value v becomes the stored k within
// the type's range (for -32 a float) for which k x BSCALE + BZERO, in the
// precision the image holds (a float image the nearest float, any other the
// double), is v. The copy carries the grid's BSCALE and BZERO and
// everything else a raw conversion keeps; NaN pixels get a stored 0 for the
// BLANK marking to replace, or stay NaN in stored floats. kOffGrid, and
// `out` empty, when some value has no such k (between the grid's steps,
// beyond its range, infinite): writing it in that form would change it.
GridCopyResult GridCopy(CImage* image, const FitsGrid& grid, lumivex::msg::WindowHandle window,
                        std::unique_ptr<CImage>& out);

// The copy of `image` in the integer `type` that the conversion question's
// truncation writes where the raw conversion does not keep the values: the
// values in the window that conversion clips to (the whole shift that holds
// the most of them, lumivex::cim::FullestRawShift), in the unit it works
// in, those beyond it at the type's ends. In the
// image's own steps, moved by a whole number of them, so that an image of
// whole numbers keeps each value within the range exactly; an image whose
// steps are finer than one unit in whole units (BSCALE 1), each value within
// the range coming back within half a unit. kOffGrid for a type it does not
// make, or an image whose BSCALE gives no steps (0, not finite).
GridCopyResult TruncatedCopy(CImage* image, ImageDataType type, lumivex::msg::WindowHandle window,
                             std::unique_ptr<CImage>& out);

// The copy of `image` for a file that holds its stored values alone, with
// no scale or offset (SBIG, Mutoh), in the unsigned integer `type` (8 or 16
// bits) at `level`, in `out`. Such a file gives each stored value back as
// the value itself, so the copy carries BSCALE 1 and BZERO 0: a shift or a
// scale the conversion put in them would be dropped, and every value would
// come back moved by it. At Raw no value moves: each defined pixel's value
// goes as it is, its fraction dropped as the raw conversion drops it (cut,
// or rounded for steps finer than a unit), one beyond the range at the
// range's end; undefined pixels keep the conversion's value, the type's
// highest, which the save names before it writes (UndefinedPixelLosses).
// At the levels that spread the values (Cooked, CookedGmm, MinMax) the
// copy holds their rendering as it stands, which is what the file gives
// back, with its display window moved along. 0 or code 6.
int OffsetFreeCopy(CImage* image, ImageDataType type, ImageChangeBitsLevel level, lumivex::msg::WindowHandle window,
                   std::unique_ptr<CImage>& out);

// The narrowest real type that holds every physical value of the image
// exactly: 32-bit float unless some value needs a double.
ImageDataType ExactRealType(const CImage* image);

// Whether every value of `image` lies on `grid` as GridCopy takes it (no
// copy is made); false where some value would make GridCopy give kOffGrid,
// or its pixels cannot be had.
bool OnGrid(const CImage* image, const FitsGrid& grid);

// The grid on which a save of the integer `type` (8, 16 or 32), other than
// the BITPIX of the image's own FITS file of `file`, writes every value
// exactly: the first of the file's BSCALE and BZERO in `type` where they
// scale its values (not only mark its sign), the image's own where they
// do, `type` unscaled and `type` in its form of the other sign (BZERO -128
// for 8 bits, 2^15 and 2^31 for 16 and 32) that holds every value;
// nothing where none of them does.
std::optional<FitsGrid> OtherTypeGrid(const CImage* image, const FitsGrid& file, ImageDataType type);

// The same for a save of `type` to a file other than the image's own,
// which has no scale of its own: the scale of the FITS file the image came
// from or was last saved to (read from its header now) where it scales its
// values, the image's own, `type` unscaled, its other sign.
std::optional<FitsGrid> NewFileGrid(const CImage* image, ImageDataType type);

// Whether a save of BITPIX -32 onto a file of `grid` keeps its stored form
// through GridCopy: a 32-bit real file with a BSCALE or BZERO and an image
// of real values (one the user made integer is written as it is), or a
// plain 32-bit real file whose values the image holds as doubles.
bool KeepsRealGrid(const CImage* image, const FitsGrid& grid);

// What a save of `type` onto the image's own FITS file at `path` would
// change of the image's values or the file's form, as a loss question
// names it: for an integer type other than the file's BITPIX on no grid of
// OtherTypeGrid and whose samples do not go in raw, the values that type
// does not hold; for -32 over a file
// KeepsRealGrid keeps with some value off its grid, the scale folded into
// the values or the double type that holds them; empty for any other save.
std::vector<std::string> FitsTypeValueLosses(const CImage* image, const std::string& path, ImageDataType type);

// The FITS options' first type over the image's own file: the type the file
// holds where a save keeps its stored form (a real file, or every value on
// its integer grid), else the real type that holds the values, which is what
// that save writes; for any other target the remembered choice.
ImageDataType FirstFitsSaveType(const CImage* image, const std::string& path);

}  // namespace lumivex::write
