// @(#) VELMORAN VeDatMeasure.cpp 1.1 08/10/24
#include "VeDatMeasure.h"

#include "VeStcTools.h"

#include <unordered_map>
#include <vector>

[[maybe_unused]] static const char* const VeDatMeasure_sccsId = "@(#) VELMORAN VeDatMeasure.cpp 1.1 08/10/24";

namespace
{
// Every type text a measure was given, once, numbered in order of first use.
// The texts are the keys of the map, which never move.
struct TypeTexts
{
    std::unordered_map<std::string, std::uint32_t> numbers;
    // Each pointer points at a key of the map; unordered_map nodes stay put when the map rehashes,
    // so these pointers stay valid as texts are added.
    std::vector<const std::string*> texts;

    TypeTexts() { texts.push_back(&numbers.emplace(std::string(), 0).first->first); }
};

TypeTexts& Types()
{
    // Built on first use, so a measure made during another file's static initialisation still
    // finds the table.
    static TypeTexts types;
    return types;
}
}

const std::string* const* VeDatMeasure::typeTexts = nullptr;

std::uint32_t VeDatMeasure::NumberOf(const std::string& text)
{
    TypeTexts& types = Types();
    auto known = types.numbers.find(text);
    if (known == types.numbers.end()) {
        known = types.numbers.emplace(text, static_cast<std::uint32_t>(types.texts.size())).first;
        types.texts.push_back(&known->first);
    }
    // Pushing can reallocate the vector, so the shared typeTexts pointer is refreshed on every
    // call, not only when a text is new.
    typeTexts = types.texts.data();
    return known->second;
}

VeDatMeasure::VeDatMeasure() : type(NumberOf(VeDat_k_undefinedString)) {}

VeDatMeasure::VeDatMeasure(const std::string& t, double v, char q) : value(v), type(NumberOf(t)), quality(q)
{
}

void VeDatMeasure::SetType(const std::string& text) { type = NumberOf(text); }

void VeDatMeasure::RoundValue(double step)
{
    if (step == 0.0 || value == VeDat_k_undefinedDouble) return;
    value = VeStcTools_Round(value, step);
}

bool VeDatMeasure::operator==(const VeDatMeasure& other) const
{
    // Types compare by number, which is enough because each text gets exactly one number.
    return type == other.type && value == other.value && quality == other.quality;
}
