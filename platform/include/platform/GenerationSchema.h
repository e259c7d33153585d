#pragma once

#include <string>
#include <vector>

// The shape of a schema-guided result: a flat object whose fields each carry a guide
// description that tells the model what to write there. This is all the generation schemas of
// the product need (texts, numbers, whole numbers, flags and lists of texts), so the seam stays
// small instead of modelling JSON Schema in full.
enum class GenerationFieldType {
    string,
    number,  // 64-bit floating point
    integer, // signed whole number
    boolean,
    stringList,
};

struct GenerationField {
    std::string name;
    GenerationFieldType type = GenerationFieldType::string;
    std::string description; // the guide description, empty for none

    bool operator==(const GenerationField&) const = default;
};

struct GenerationSchema {
    std::string name;                    // the type's name, e.g. "GuidedBrowserPageBrief"
    std::vector<GenerationField> fields; // in declaration order; every field is required

    bool operator==(const GenerationSchema&) const = default;
};
