// @(#) VELMORAN VeDatMeasure.cpp 1.1 08/10/24
#include "VeDatMeasure.h"

#include "VeStcTools.h"

#include <unordered_map>
#include <vector>

[[maybe_unused]] static const char* const VeDatMeasure_sccsId = "@(#) VELMORAN VeDatMeasure.cpp 1.1 08/10/24";

namespace
{
// Every type text a measure was given, once, numbered in order of first use;
// number 0 is the empty text. The texts are the keys of the map, which never
// move, so references to them stay valid.
struct TypeTexts
{
    std::unordered_map<std::string, std::uint32_t> numbers;
    std::vector<const std::string*> texts;

    TypeTexts() { NumberOf(""); }

    std::uint32_t NumberOf(const std::string& text)
    {
        const auto known = numbers.emplace(text, static_cast<std::uint32_t>(texts.size()));
        if (known.second) texts.push_back(&known.first->first);
        return known.first->second;
    }
};

TypeTexts& Types()
{
    static TypeTexts types;
    return types;
}
}

VeDatMeasure::VeDatMeasure() {}

VeDatMeasure::VeDatMeasure(const std::string& t, double v, char q) : value(v), type(Types().NumberOf(t)), quality(q)
{
}

VeDatMeasure::~VeDatMeasure() {}

const std::string& VeDatMeasure::GetType() const { return *Types().texts[type]; }

void VeDatMeasure::SetType(const std::string& text) { type = Types().NumberOf(text); }

void VeDatMeasure::RoundValue(double step)
{
    if (step == 0.0 || value == VeDat_k_undefinedDouble) return;
    value = VeStcTools_Round(value, step);
}

bool VeDatMeasure::operator==(const VeDatMeasure& other) const
{
    return type == other.type && value == other.value && quality == other.quality;
}
