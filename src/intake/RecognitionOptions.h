#pragma once

#include "intake/ExternalOCRProcessor.h"
#include "model/Cancellation.h"

namespace orvu {

// What a text extraction carries down to page recognition: the caller's cancellation token and
// the command-line engines' configuration.
struct RecognitionOptions
{
    CancellationToken cancellation = CancellationToken::none();
    ExternalOCRProcessor::Configuration engines;
};

} // namespace orvu
