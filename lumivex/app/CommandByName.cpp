/*
 * Turns a command string into a request to run a menu command or a named procedure, and looks up
 * menu names in a fixed table. ParseCommandString splits the string at its first colon, compares
 * the part before it without regard to case, and for a menu asks FindMenuCommand for the id.
 * Nothing is run or reported here: an unknown menu name shows as menuId 0, and the two text
 * functions build messages for such failures. The table is constant, so no call depends on an
 * earlier one.
 */
#include "lumivex/CommandByName.h"

#include <cctype>
#include <iterator>

namespace lumivex {

namespace {

// The menu commands that can be run by name, in the order they are looked up.
constexpr MenuCommandEntry kMenuCommands[] = {
    {"ID_FILE_NEW", 57600},
    {"ID_FILE_OPEN", 57601},
    {"ID_FILE_OPEN_TYPE", 23005},
    {"ID_PANEL_RAWDEV", 23402},
    {"ID_PANEL_PROC", 23403},
    {"ID_MOVIE_OPEN", 23019},
    {"ID_FILE_CLOSE", 57602},
    {"ID_FILE_ALL_CLOSE", 23017},
    {"ID_FILE_SAVE", 57603},
    {"ID_FILE_SAVE_AS", 57604},
    {"ID_RESUME", 22867},
    {"ID_FILE_SELECT_TWAIN", 22790},
    {"ID_FILE_IMPORT_TWAIN", 22791},
    {"ID_PCD_OPEN", 22946},
    {"ID_UNSIGNED_FITS_OPEN", 22947},
    {"ID_RAW_OPEN", 22948},
    {"ID_FILE_PRINT", 57607},
    {"ID_FILE_PRINT_PREVIEW", 57609},
    {"ID_FILE_PRINT_SETUP", 57606},
    {"ID_FILE_PRINTER_SETUP", 22993},
    {"ID_FILE_MRU_FILE1", 57616},
    {"ID_APP_EXIT", 57665},
    {"ID_EDIT_UNDO", 57643},
    {"ID_EDIT_COPY", 57634},
    {"ID_EDIT_CROP", 22999},
    {"ID_EDIT_PASTE", 57637},
    {"ID_GAMMA", 22836},
    {"ID_VIEW_STATUS_BAR", 59393},
    {"ID_SET_RIBBON_MAX", 24020},
    {"ID_SET_RIBBON_MIN", 24021},
    {"ID_SET_RIBBON_HIDE", 24022},
    {"ID_VIEW_TOOLBAR_MAIN", 22811},
    {"ID_VIEW_TOOLBAR_FILE", 22809},
    {"ID_VIEW_TOOLBAR_EDIT", 22820},
    {"ID_VIEW_TOOLBAR_IMAGE", 22824},
    {"ID_VIEW_TOOLBAR_COMPOSIT", 22988},
    {"ID_VIEW_TOOLBAR_TONE", 22837},
    {"ID_VIEW_TOOLBAR_FILTER", 22838},
    {"ID_VIEW_TOOLBAR_LEVEL", 22896},
    {"ID_FOLDER_TREE", 23020},
    {"ID_QABAR", 23049},
    {"ID_WORKFLOW", 23033},
    // The workflow bar's buttons and preview controls.
    {"ID_WKF_BTN_OPEN", 6221},
    {"ID_WKF_BTN_SAVE", 6222},
    {"ID_WKF_BTN_UP", 6223},
    {"ID_WKF_BTN_DOWN", 6224},
    {"ID_WKF_BTN_EDIT", 6225},
    {"ID_WKF_BTN_DELETE", 6226},
    {"ID_WKF_BTN_CLEAR", 6227},
    {"ID_WKF_BTN_REC", 6228},
    {"ID_WKF_BTN_OK", 6229},
    {"ID_WKF_BTN_BATCH", 6230},
    {"ID_WKF_CHK_PREVIEW", 233},
    {"ID_INTERPRETER", 24012},
    {"ID_FULLSCREEN", 22931},
    {"ID_ENVIRONMENT", 22932},
    {"ID_DARKFLAT2", 23076},
    {"ID_DARKLIBRARY", 23029},
    {"ID_FLATLIBRARY", 24030},
    {"ID_PIXELMAPPING", 24016},
    {"ID_PIXELMAPPINGLIBRARY", 24024},
    {"ID_CALCULATE", 22813},
    {"ID_RESOLUTION", 22793},
    {"ID_SIZE", 22796},
    {"ID_SOFT_BINNING", 22842},
    {"ID_MIRROR", 22798},
    {"ID_UPDOWN", 22799},
    {"ID_ROTATE_90C", 22831},
    {"ID_ROTATE_90R", 22829},
    {"ID_ROTATE_180", 22830},
    {"ID_ROTATE", 22797},
    {"ID_SCROLL", 22923},
    {"ID_COLOR_MODE", 22801},
    {"ID_GRAY_MODE", 22802},
    {"ID_BAYER_TO_RGB", 23025},
    {"ID_DUPLICATE", 22827},
    {"ID_INFORMATION", 22821},
    {"ID_COMPOSIT", 22775},
    {"ID_MOSAIC", 22859},
    {"ID_RGB", 22792},
    {"ID_CMY", 22858},
    {"ID_LRGB", 22795},
    {"ID_SEP_RGB", 22864},
    {"ID_SEP_CMY", 22865},
    {"ID_IMG_LVL", 22771},
    {"ID_IMG_LVL_CUT", 22844},
    {"ID_IMG_LVL_ZERO_CUT", 23308},
    {"ID_LEVEL_AUTO", 22832},
    {"ID_LEVEL_AUTO_GETTING", 22887},
    {"ID_LEVEL_AUTO_SETTING", 22833},
    {"ID_TONE_CURVE", 22808},
    {"ID_PINPOINT_TONE_CURVE", 23099},
    {"ID_BRIGHTNESS", 22804},
    {"ID_DIGITALDVLP", 22777},
    {"ID_FALSE_COLOR", 22807},
    {"ID_REDUCE_TONE", 22915},
    {"ID_AUTOSTRETCH", 23079},
    {"ID_COLOR_BALANCE", 22806},
    {"ID_COLOR_LEVEL_BALANCE", 24029},
    {"ID_LAB_CLR_ENHNC", 22843},
    {"ID_MTX_COLOR", 23027},
    {"ID_HUE_ADJUST", 23313},
    {"ID_HIST_EQL", 23012},
    {"ID_INVERT", 22810},
    {"ID_SELECT_ALL", 22839},
    {"ID_SELECT_CANCEL", 22840},
    {"ID_SELECT_SET", 23037},
    {"ID_SELECT_BORDER", 23042},
    {"ID_SELECT_COPY", 23038},
    {"ID_SELECT_PASTE", 23039},
    {"ID_SELECT_BLUR", 23040},
    {"ID_SELECT_REVERSE", 23041},
    {"ID_IMAGE_MASK_MAKE", 23087},
    {"ID_IMAGE_MASK_SELECT", 23043},
    {"ID_IMAGE_MASK_USE", 23044},
    {"ID_IMAGE_MASK_REVERSE", 23045},
    {"ID_BLUR", 23001},
    {"ID_COLORNOISECUT", 23305},
    {"ID_NL_MEANS_DENOISE", 23101},
    {"ID_BKGSMOOTH", 22779},
    {"ID_NEBULA_SMOOTH", 23007},
    {"ID_SHARP", 23004},
    {"ID_STAR_SHARP", 22990},
    {"ID_STAR_ENHANCE", 23006},
    {"ID_STAR_REMOVAL", 24017},
    {"ID_DUST_REMOVAL", 24028},
    {"ID_MULTIBAND_SHARP", 23028},
    {"ID_WAVELET", 23026},
    {"ID_SMART_MBUSM", 23311},
    {"ID_CUSTOMFILTER", 23013},
    {"ID_FALSECOLOR_CUT", 23089},
    {"ID_GUIDEERROR_CANCELLER", 23091},
    {"ID_FOURIER", 23069},
    {"ID_POC", 23070},
    {"ID_MINMAXFILTER", 22989},
    {"ID_NOISECUT", 22910},
    {"ID_DECONV", 23002},
    {"ID_CALC_PSF", 22936},
    {"ID_BTC_STACK", 23073},
    {"ID_BTC_BRIGHTER", 23074},
    {"ID_BTC_METCALF", 23075},
    {"ID_BTC_CUSTOM", 24013},
    {"ID_BTC_PIXELMAPPING", 24027},
    {"ID_BTC_WORKFLOW", 23034},
    {"ID_BTC_INTERPRETER", 23312},
    {"ID_BTC_POSITION", 23003},
    {"ID_BTC_NOISECUT", 23011},
    {"ID_BTC_INDIVI_DARKFLAT", 22911},
    {"ID_BTC_COMMON_DARKFLAT", 22857},
    {"ID_BTC_BAYERTORGB", 24031},
    {"ID_BLINK", 22860},
    {"ID_CONTOUR", 22997},
    {"ID_EDGE", 22913},
    {"ID_COLOR_SCROLL", 22862},
    {"ID_PLANET_EXPANSION", 22897},
    {"ID_HALPHA", 23098},
    {"ID_ROT_GRADIENT", 23014},
    {"ID_SELF_FLAT", 24010},
    {"ID_FLAT", 22869},
    {"ID_MAKEPIXELMAPPING", 24019},
    {"ID_BLURXTERMINATOR", 24034},
    {"ID_STARXTERMINATOR", 24035},
    {"ID_NOISEXTERMINATOR", 24036},
    {"ID_WINDOW_CASCADE", 57650},
    {"ID_WINDOW_TILE_VERT", 57652},
    {"ID_WINDOW_TILE_HORZ", 57651},
    {"ID_WINDOW_ARRANGE", 57649},
    {"ID_VIEW_CENTER", 23009},
    {"ID_ZOOM_UP", 22772},
    {"ID_ZOOM_DOWN", 22773},
    {"ID_ZOOM_X1_5", 23048},
    {"ID_ZOOM_X1_4", 23047},
    {"ID_ZOOM_X1_3", 22942},
    {"ID_ZOOM_X1_2", 22941},
    {"ID_ZOOM_X1", 22938},
    {"ID_ZOOM_X2", 22939},
    {"ID_ZOOM_X3", 22940},
    {"ID_ZOOM_X4", 23046},
    {"ID_HELP_CONTENTS", 23031},
    {"ID_HELP_HOMEPAGE", 23300},
    {"ID_HELP_FAQ", 23301},
    {"ID_HELP_ENQUIREFORM", 23303},
    {"ID_HELP_CHECK_FOR_UPDATE", 23304},
    {"ID_APP_ABOUT", 57664},
};

}  // namespace

// Hands out the table itself, not a copy; it lives as long as the program and must not be freed.
// It has no end marker, so a caller that walks it needs the count; one that does not may pass
// null.
const MenuCommandEntry* MenuCommandTable(std::size_t* count) {
    if (count) *count = std::size(kMenuCommands);
    return kMenuCommands;
}

// Gives the id of the first entry whose name matches exactly, or 0 when there is none. No entry
// has the id 0, so the result is unambiguous, and a new entry must not use it. Unlike the kind in
// front of the colon, the name is case-sensitive: "ID_GAMMA" gives 22836, "id_gamma" gives 0.
int FindMenuCommand(std::string_view name) {
    for (const MenuCommandEntry& e : kMenuCommands) {
        if (name == e.name) return e.id;
    }
    return 0;
}

namespace {

// Kinds are compared without regard to case.
bool SameKind(std::string_view a, std::string_view b) {
    // Different lengths cannot match, and ruling them out first keeps the index below within both
    // views.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // tolower takes an int that must be an unsigned char value or EOF, hence the casts; a
        // plain char above 127 may be negative.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

// Accepts "kind:name" or a bare name. "menu:ID_GAMMA" gives Menu with 22836, and "MENU:ID_GAMMA"
// does the same. Blanks are not trimmed, so " menu:ID_GAMMA" has an unknown kind and "menu:
// ID_GAMMA" finds no id.
CommandRequest ParseCommandString(std::string_view command) {
    CommandRequest r;
    const std::size_t colon = command.find(':');
    // A string without a colon is a procedure name, so an empty command becomes a Proc request
    // with an empty name. A leading colon is different: ":x" has an empty kind, which matches
    // neither of the two below.
    const std::string_view kind = colon == std::string_view::npos ? std::string_view("proc") : command.substr(0, colon);
    // Only the first colon separates, so "proc:a:b" keeps the name "a:b". A procedure name that
    // itself contains a colon therefore needs the "proc:" prefix, or its first part is taken as
    // the kind. With the colon at the very end, substr starts at the size, which is allowed and
    // gives an empty name.
    r.name = std::string(colon == std::string_view::npos ? command : command.substr(colon + 1));
    if (SameKind(kind, "menu")) {
        r.kind = CommandRequest::Menu;
        // The kind stays Menu even when the lookup gives 0, so a caller has to check menuId as
        // well before running anything.
        r.menuId = FindMenuCommand(r.name);
    } else if (SameKind(kind, "proc")) {
        // The name is not checked against anything here, and menuId keeps its initial value.
        r.kind = CommandRequest::Proc;
    }
    // For an unknown kind, as in "foo:x", the name is filled in but kind and menuId are still as
    // CommandRequest sets them up.
    return r;
}

// The message for a menu name that was not found, with the name on a second line. The view is made
// into a string first because a string literal and a string_view cannot be joined with plus.
std::string MenuNotFoundText(std::string_view name) {
    return "ERROR: 該当するメニューが見つかりません\r\n" + std::string(name);
}

// The message for a command that is itself malformed, in the same two-line form with CR LF between
// the lines; the name is appended unchanged.
std::string BadCommandText(std::string_view name) { return "ERROR: コマンドが間違っています\r\n" + std::string(name); }

}  // namespace lumivex
