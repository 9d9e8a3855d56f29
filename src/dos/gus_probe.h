// Whether a Gravis UltraSound answers at the port its ULTRASND variable
// names. The demo itself trusts the variable; on a real PC a variable left
// over from another card would give a silent show, so the program sees the
// variable only where a card answers.
#pragma once
#include <cstdint>

namespace dos {

// A byte written to the card's sample memory reads back.
bool GusAnswers(uint16_t port);
// The linear address of the environment block the demo is handed: the DOS
// one, or a copy without ULTRASND when no card answers at its port.
uint32_t DemoEnvironment();

}  // namespace dos
