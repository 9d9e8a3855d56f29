// The x87 at 53-bit precision, as HORIZON.EXE runs it (Linux starts a 32-bit
// program at 64 bits): the program's maths gives IEEE double results only so.
// Set before main, in the program and in the tests alike.
namespace {

[[gnu::constructor]] void DoublePrecision() {
  unsigned short cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  cw = static_cast<unsigned short>((cw & ~0x0300u) | 0x0200u);  // precision control: 53 bits
  asm volatile("fldcw %0" : : "m"(cw));
}

}  // namespace
