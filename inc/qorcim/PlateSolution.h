// The plate solution of an image's header (its FITS world coordinate cards)
// kept true to the pixels when an operation moves them.
//
// A solution ties each pixel to a sky position: CRPIXn gives the reference
// pixel, CDi_j (or PCi_j with CDELTi, or CDELTi with CROTA2) the linear part,
// the SIP cards (A_p_q, B_p_q, AP_p_q, BP_p_q with their orders) the
// distortion around the reference pixel. All of them are in pixel
// coordinates, so an operation that moves pixels must move them too; the
// cards in world coordinates (CRVAL, LONPOLE, LATPOLE, PV) stay as they are.
// The alternate descriptions (suffix A to Z) follow the same rules.
//
// Pixel coordinates: the FITS ones, the centre of the first pixel of the
// file at (1, 1), rows counted in the file's order. The image keeps its lines
// in the file's order unless they were read bottom-up from a FITS file
// (CHeader::GetFitsRowsBottomUp), or, for lines that were not read from one,
// the FITS files of this program are written bottom-up (setting
// "FitsBottomUp" of section "IO"); a ROWORDER card of TOP-DOWN cancels
// either. The image-coordinate forms below turn the move into FITS
// coordinates by that rule.
//
// A move that cannot be written as cards (pixels that wrap round the edges,
// a mapping that is not linear, cards that are not numbers) removes the
// solution: every card listed at IsSolutionKeyword goes and one HISTORY card
// says which operation removed it and why. A header without a solution is
// never changed. No function throws; one header, one thread.
#pragma once

#include "qorcim/Export.h"

#include <string_view>

class CHeader;

namespace lumivex::wcs {

// Where a pixel of the result takes its content from: the source position
// m (x, y) + t of the result's pixel (x, y).
struct PixelMap {
    double m[2][2] = {{1.0, 0.0}, {0.0, 1.0}};
    double t[2] = {0.0, 0.0};
};

enum class Follow {
    Unchanged,  // no solution, or a move that changes nothing
    Moved,      // the cards describe the moved pixels
    Removed,    // the cards are gone and a HISTORY card says why
};

// True for the keyword of a card that belongs to a plate solution: for the
// primary and each alternate description WCSAXES, WCSNAME, LONPOLE,
// LATPOLE, CTYPEi, CUNITi, CRVALi, CRPIXi, CDELTi, CRDERi, CSYERi (i = 1,
// 2), CDi_j and PCi_j (i or j 1 or 2), PVi_m and PSi_m (i = 1, 2); CROTA1
// and CROTA2; the SIP cards (A_ORDER, B_ORDER, AP_ORDER, BP_ORDER, A_DMAX,
// B_DMAX and the coefficients A_p_q, B_p_q, AP_p_q, BP_p_q); IMAGEW and
// IMAGEH; the distortion tables (CPDISj, CQDISi, DPj, DQi, D2IMDISj,
// D2IMERRj, D2IMEXT, AXISCORR); the IRAF WATn_nnn cards; and the DSS plate
// model (PLTRAH, PLTRAM, PLTRAS, PLTDECSN, PLTDECD, PLTDECM, PLTDECS,
// PLTSCALE, XPIXELSZ, YPIXELSZ, CNPIX1, CNPIX2, PPOn, AMDXn, AMDYn). The
// frame of the coordinates (RADESYS, EQUINOX, EPOCH) and the observation's
// cards stay: other cards of the file rely on them. `keyword` is the card's
// 8-character field or the keyword itself.
QORCIM_EXPORT bool IsSolutionKeyword(std::string_view keyword);

// True when the FITS files of this program hold the image's lines in the
// other order (see above).
QORCIM_EXPORT bool FileRowsBottomUp(const CHeader& header);

// The move in FITS coordinates of a move in image coordinates (x from 0 at
// the left, line 0 first in memory) between a source of `sourceHeight` lines
// and a result of `height` lines.
QORCIM_EXPORT PixelMap ToFitsPixels(const PixelMap& image, int sourceHeight, int height, bool bottomUp);

// Moves the solution by a map in FITS coordinates onto a result of
// width x height pixels: CRPIX, the linear part in the form the header uses
// (CD; PC with CDELT; CDELT with CROTA2, which becomes PC with CDELT when
// the moved pixels are no longer a turned grid), the SIP polynomials
// composed with the linear map, IMAGEW and IMAGEH. A DSS plate model cannot
// be moved and is removed with its HISTORY card; the other cards move.
// `operation` names the operation in the HISTORY card.
QORCIM_EXPORT Follow MoveSolution(CHeader& header, const PixelMap& fits, int width, int height,
                                  std::string_view operation);

// MoveSolution of a move in image coordinates, by the header's row order.
QORCIM_EXPORT Follow FollowPixels(CHeader& header, const PixelMap& image, int sourceHeight, int width, int height,
                                  std::string_view operation);

// Gives the result's header the solution of the source's before it is
// moved: an operation that runs again on the same result (a preview pass,
// then the final one) moves the source's solution once, not the last
// pass's result again. Nothing changes while the two hold the same
// solution cards, as a result copied from its source does.
QORCIM_EXPORT void TakeSolution(CHeader& header, const CHeader& source);

// True when the header holds a card of a solution.
QORCIM_EXPORT bool HasSolution(const CHeader& header);

// True when the two headers hold the same solution cards (or none).
QORCIM_EXPORT bool SameSolution(const CHeader& a, const CHeader& b);

// Removes the solution, with the HISTORY card "Plate solution removed
// (<operation>): <reason>" (cut to the card).
QORCIM_EXPORT Follow RemoveSolution(CHeader& header, std::string_view operation, std::string_view reason);

}  // namespace lumivex::wcs
