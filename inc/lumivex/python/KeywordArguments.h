// Keyword arguments of a script's operation call turned into what the
// operation registry runs with: the typed parameters of the operation and,
// for processing calls, a context that restricts the run to a selection.
//
// Neither conversion fills in defaults or checks required parameters (the
// registry does both when it runs; require_arguments names missing ones
// before the run). A value that does not convert raises the binding's cast
// error (RuntimeError); keywords that name no parameter of the chosen
// overload are dropped. Runs with the interpreter lock held.
#pragma once

#include "lumivex_python/Export.h"

#include "qorcim/ImageParameters.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcParameterSet.h"

#include <pybind11/pybind11.h>

#include <memory>
#include <string>

namespace lumivex {

// One entry per keyword that names a parameter of `set` (of the overload its
// keyword names choose) and converts; empty when no overload fits. None is
// the null value for a nullable parameter and a TypeError for any other; so
// is anything but a registered member of the parameter's own enum class for
// an enum, and a list of another length for one of fixed length
// (ImageProcParameterSet::fix_length). `function`, when given, names the
// call in the messages.
LUMIVEX_PYTHON_EXPORT ImageParameters parameters_from_kwargs(const ImageProcParameterSet& set,
                                                             const pybind11::kwargs& kwargs,
                                                             const std::string& function = {});

// Raises TypeError, naming them, when the keywords leave out parameters the
// operation requires (of every overload: those the nearest one lacks, with
// what the choices given need there): the registry would refuse the run,
// and a script must not read that as None.
// `function`: the name the message gives the call.
LUMIVEX_PYTHON_EXPORT void require_arguments(const std::string& function, const ImageProcParameterSet& set,
                                             const pybind11::kwargs& kwargs);

// Raises TypeError, naming them, when the parameters leave out what one of
// their choices needs (ImageProcParameterSet::need_with: a weight for a
// weighted mean), as for a required parameter; a keyword given is never
// named (the chosen overload may not take it), unless it was given as None.
LUMIVEX_PYTHON_EXPORT void require_chosen_arguments(const std::string& function, const ImageProcParameterSet& set,
                                                    const ImageParameters& params, const pybind11::kwargs& kwargs);

// A new context for one call from "selection", "selection_rect",
// "selection_reversed" and "selection_blur"; null without both of the first
// two, and whenever "mask" is given. An unblurred selection also sets the
// partial rectangle. None or a value of another kind for any of them is a
// TypeError naming the argument, and `function`, when given, the call (so is
// a rectangle without "selection" or beside "mask", which no selection would
// take); a rectangle of other than four items, or of no pixel, a ValueError.
LUMIVEX_PYTHON_EXPORT std::unique_ptr<ImageProcExecuteContext> execute_context_from_kwargs(
    const pybind11::kwargs& kwargs, const std::string& function = {});

}  // namespace lumivex
