// rules/CaseMapping.h
#pragma once

#include <functional>
#include <string>

// Upper-cases one word or sentence. The refinement side compares its words
// with the engine's output through such a function, so that the engine's
// wrapper can hand it the engine's own upper-casing (in UTF-8 mode, one that
// knows accented letters) without the rule model depending on the engine.
using CaseMapping = std::function<std::string(const std::string&)>;

// Each byte upper-cased with the C library under the current locale; no
// multi-byte handling. The mapping used where no other is given.
std::string ByteUpperCase(std::string text);
