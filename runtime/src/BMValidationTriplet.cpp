/*
 * Maps a BMValidationTriplet to and from a Json object under nine fixed keys, one per field.
 * to_json writes them in field order, and from_json reads each by name with at(), so every key
 * must be present on input.
 */
#include "runtime/BMValidationTriplet.h"

void to_json(Json& j, const BMValidationTriplet& t) {
    j = Json{{"id", t.id},
             {"appID", t.appID},
             {"domain", t.domain},
             {"timestampISO", t.timestampISO},
             {"promptSummary", t.promptSummary},
             {"sourceExcerpt", t.sourceExcerpt},
             {"chosenOutput", t.chosenOutput},
             {"rejectedOutput", t.rejectedOutput},
             {"violationReasons", t.violationReasons}};
}

void from_json(const Json& j, BMValidationTriplet& t) {
    j.at("id").get_to(t.id);
    j.at("appID").get_to(t.appID);
    j.at("domain").get_to(t.domain);
    j.at("timestampISO").get_to(t.timestampISO);
    j.at("promptSummary").get_to(t.promptSummary);
    j.at("sourceExcerpt").get_to(t.sourceExcerpt);
    j.at("chosenOutput").get_to(t.chosenOutput);
    j.at("rejectedOutput").get_to(t.rejectedOutput);
    j.at("violationReasons").get_to(t.violationReasons);
}
