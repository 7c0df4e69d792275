// The reader of command-script lines: the one-line form in which every
// recorded processing step is kept, written by the dialogs' SetCmd and read
// back by their SetScriptParam, by the workflow recorder and runner and by
// the batch dialogs.
//
// A line is a command word, then its parameters: items key=value separated
// by blanks or tabs ("Flip Mode=Vertical ", "Blur Radius=2.5 File=\"a b.fts\" ").
// Keys are compared without regard to case; one blank directly before or
// after "=" is tolerated. A value holding blanks is written in double quotes,
// which the reader keeps in the value (callers trim them). A value cannot
// hold "*": the reader turns every "*" into a blank. Lists are
// comma-separated; booleans are "TRUE" or "FALSE". Numbers are read with the
// runtime's leading-number conversion in the "C" locale: a text without a
// leading number reads as 0, never as an error.
//
// The class holds no state; every text is passed by value.
#pragma once

#include "qordcm_core/Export.h"

#include <string>
#include <vector>

class QORDCM_CORE_EXPORT CScript {
public:
    CScript() = default;
    CScript(const CScript&) = default;
    CScript& operator=(const CScript&) = default;
    virtual ~CScript();

    // The unknown-kind answer of the integer form of Read.
    static constexpr int kUnknownKind = -99999999;

    // False for a line of blanks and tabs only (outputs untouched); the
    // parameters keep the separator that ends the command.
    [[nodiscard]] static int SplitCmd(std::string line, std::string& cmd, std::string& params);
    // Equal without regard to case.
    static int Same(std::string a, std::string b);
    // The value as text; empty when the key is missing.
    static std::string Read(std::string params, std::string key);
    // The value, or the default when the value is empty.
    static std::string Read(std::string params, std::string key, std::string def);
    // Kind 0: the leading integer of the value; kind 1: TRUE for "TRUE" (any
    // case), FALSE for any other non-empty value; the default for an empty
    // value; kUnknownKind for any other kind.
    static int Read(std::string params, std::string key, int def, int kind);
    // The leading real of the value, or the default when it is empty.
    static double Read(std::string params, std::string key, double def);
    // A list value's non-empty items, in order, replace the array's content;
    // 0 with the array untouched for an empty value or one without a comma.
    static int Read(std::string params, std::string key, std::vector<std::string>& items);
    // The same with at most `maximum` items.
    static int Read(std::string params, std::string key, std::vector<std::string>& items, int maximum);
    // The text holds the key directly followed by " =", a tab and "=", or
    // "=" (exact case).
    static int find(std::string text, std::string key);
};

namespace lumivex {

// The leading integer or real of a text in the "C" locale (blanks skipped,
// an optional sign, digits; 0 when there is none); integers saturate at the
// int range.
QORDCM_CORE_EXPORT int LeadingInt(const std::string& text) noexcept;
QORDCM_CORE_EXPORT double LeadingReal(const std::string& text) noexcept;

}  // namespace lumivex
