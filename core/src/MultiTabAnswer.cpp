/*
 * Converts a multi-tab answer to and from JSON; mathCheck is written only when it is set, and
 * every other key is required when reading.
 */
#include "core/MultiTabAnswer.h"

void to_json(Json& j, const MultiTabAnswer& answer) {
    j = Json{{"question", answer.question}, {"answer", answer.answer}};
    if (answer.mathCheck) {
        j["mathCheck"] = *answer.mathCheck;
    }
    j["citations"] = answer.citations;
    j["usedOnDeviceModel"] = answer.usedOnDeviceModel;
}

void from_json(const Json& j, MultiTabAnswer& answer) {
    j.at("question").get_to(answer.question);
    j.at("answer").get_to(answer.answer);
    // An absent mathCheck key reads back as nullopt, so an answer without one round-trips
    // unchanged.
    answer.mathCheck = j.contains("mathCheck") ? std::optional(j.at("mathCheck").get<std::string>())
                                               : std::nullopt;
    j.at("citations").get_to(answer.citations);
    j.at("usedOnDeviceModel").get_to(answer.usedOnDeviceModel);
}
