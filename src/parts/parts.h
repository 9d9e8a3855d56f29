// The effect parts, run one after the other by DemoMain. Each takes no
// arguments and returns when its own end condition is met.
#pragma once

namespace parts {

void TitleTunnel();    // part 6
void WordTunnel();     // part 7
void FlowerTunnel();   // part 8
void StackedTunnel();  // parts 9 and 13
void TorusFlight();    // parts 10 and 15
void TwinTunnel();     // parts 11 and 20
void ReliefLight();    // parts 14 and 21
void Greetings();      // part 19

}  // namespace parts
