/*
 * Describes two guided generation outputs, a single-page brief and an answer across tabs, as
 * GenerationSchemas: each gives a named field with its type and the guidance text for generation.
 * The matching from_json readers fill the structs back from JSON.
 */
#include "core/GuidedIntelligenceSchemas.h"

GenerationSchema GuidedBrowserPageBrief::generationSchema() {
    return GenerationSchema{
        "GuidedBrowserPageBrief",
        {
            {"headline", GenerationFieldType::string,
             "Crisp 4 to 8 word executive headline summarizing this page."},
            {"takeaways", GenerationFieldType::stringList,
             "Exactly 3 concise, factual bullet takeaways grounded strictly in the page text and "
             "figures."},
            {"verbatimQuotes", GenerationFieldType::stringList,
             "1 or 2 exact verbatim sentences copied word-for-word from the page text as "
             "evidence."},
        }};
}

GenerationSchema GuidedMultiTabResponse::generationSchema() {
    return GenerationSchema{
        "GuidedMultiTabResponse",
        {
            {"answer", GenerationFieldType::string,
             "Direct, concise 2 to 4 sentence answer grounded strictly in the provided tab "
             "excerpts."},
            {"supportingQuotes", GenerationFieldType::stringList,
             "1 or 2 exact verbatim quotes copied from the tab excerpts supporting the answer."},
        }};
}

// The keys must match the field names given in generationSchema. at() throws if one is missing,
// and get_to throws on a wrong type.
void from_json(const Json& j, GuidedBrowserPageBrief& brief) {
    j.at("headline").get_to(brief.headline);
    j.at("takeaways").get_to(brief.takeaways);
    j.at("verbatimQuotes").get_to(brief.verbatimQuotes);
}

void from_json(const Json& j, GuidedMultiTabResponse& response) {
    j.at("answer").get_to(response.answer);
    j.at("supportingQuotes").get_to(response.supportingQuotes);
}
