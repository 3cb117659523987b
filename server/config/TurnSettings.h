#pragma once

namespace lumivale::server {

// How long the interviewer's silence must last before their turn is over,
// chosen by what their words so far sound like.
struct TurnSettings {
    // The words form a complete question: answer soon.
    int questionMs = 350;
    // A complete sentence that is not a question, or words not yet known.
    int settledMs = 800;
    // The words stop on a conjunction, a filler or half a clause: they are
    // likely to go on.
    int trailingMs = 1200;
    // The words so far are transcribed once the pause has lasted this long:
    // sooner answers sooner, but pays for a transcription at more of the
    // short pauses inside a sentence.
    int transcribeAfterMs = 0;
};

} // namespace lumivale::server
