#pragma once

#include "model/LoopbackModelClient.h"
#include "platform/ModelServices.h"

#include <memory>

// The commands that brief or answer use the local model server as the browser does: for
// generation and, when the server offers it, for the sentence embeddings of the ranking. With
// no server on the loopback interface both are simply unavailable.
inline void installLocalModel() {
    auto client = std::make_shared<LoopbackModelClient>();
    ModelServices::setOnDeviceModel(client);
    ModelServices::setSentenceEmbedding(client);
}
