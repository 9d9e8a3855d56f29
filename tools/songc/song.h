// The song's text form, compiled into an XM module.
//
//   song "Title"            tempo 125        speed 6        channels 13
//   restart 0               linear | amiga   channel 4 bass     (names a channel)
//   master 0-64             global volume, set on the song's first row
//
//   instrument NAME         a synthesis recipe (see synth.h), one setting a line:
//     title "Text"  like OTHER  rate HZ  root NOTE  length SECONDS  loop  bits 8|16
//     osc WAVE [level L] [ratio R] [freq HZ] [octave O] [detune CENTS] [voices N]
//         [spread CENTS] [width W] [decay S]
//     noise [level L] [decay S] [hp HZ] [lp HZ] [seed N]
//     filter lowpass|highpass|bandpass HZ [q Q] [to HZ] [time S]
//     pitch SEMITONES SECONDS   attack S   decay S   vibrato HZ CENTS   drive D
//     gain G   volume 0-64   pan 0-255   fadeout N
//     venv TICK:VALUE... [sustain I] [loop A B]      penv (the same, for panning)
//   end
//
//   clip NAME ROWS [INSTRUMENT] [fx=EFFECT] [vol=HEX]   rows of one channel
//     ROW [NOTE|off] [@INSTRUMENT|@-] [vVOLUME|v:HEX] [EFFECT]
//   end
//   NOTE is C-4, C#4 ...; EFFECT is written as trackers show it (A0F, 337,
//   E91); fx= and vol= fill every row of the clip that has none of its own.
//   A note gets the clip's instrument unless it is a tone portamento target.
//
//   pattern NAME [ROWS]
//     CHANNEL ITEM...       ITEM: _ROWS (a rest) or a clip with modifiers:
//                           +N/-N transpose, >N delay, %P volume in percent,
//                           *K repeat,
//                           @INSTRUMENT instead of the clip's
//   end
//   order NAME...           (several order lines add up)
#pragma once
#include <string>

#include "xm/xm_module.h"

namespace songc {

bool CompileSong(const std::string& text, const std::string& fileName, xm::Module& out, std::string& error);

}  // namespace songc
