// CRC-32 (the polynomial of zip and PNG, reflected, 0xEDB88320) of a block of
// bytes: the check value of a picture in the frame logs, the same on every PC
// the program runs on (a DOS build has no zlib to ask).
//
// Crc32 is the reference, a byte a step. The others give the same value
// faster: eight bytes a step from eight 256-entry tables (8 KB); the same
// over the two halves of the block at once, whose table reads overlap where
// the CPU runs several at a time (twice as fast in wasm), the halves' CRCs
// combined at the end; or, where the program gives it the memory, from four
// tables indexed by 16 bits (1 MB), which take half the i486 instructions again.
#pragma once
#include <cstddef>
#include <cstdint>

#include "framework/forms.h"

namespace framework {

using Crc32Form = uint32_t(const void* data, size_t bytes);
// bytewise (the reference), sliced over two halves and sliced (Portable),
// 16-bit tables in i486 assembly (32-bit x86 builds) and in C (I386: where
// the DOS program gives them their memory; sliced until then), sliced in
// i486 assembly.
Forms<Crc32Form> Crc32Forms();
// By the form of them this build chooses.
uint32_t Crc32Chosen(const void* data, size_t bytes);

uint32_t Crc32(const void* data, size_t bytes);
// The same going on from `crc`, the CRC-32 of the bytes before.
uint32_t Crc32(const void* data, size_t bytes, uint32_t crc);
uint32_t Crc32Sliced(const void* data, size_t bytes);
uint32_t Crc32SlicedHalves(const void* data, size_t bytes);
// From the wide tables once UseCrc32WideTables has laid them out; Crc32Sliced until then.
uint32_t Crc32Wide(const void* data, size_t bytes);
#if HORIZON_FORMS_I386
// The same in i486 assembly; Crc32SlicedI386 until the tables are laid out.
uint32_t Crc32WideI386(const void* data, size_t bytes);
// Sliced in i486 assembly, from the small tables (8 KB, as a 486's cache).
uint32_t Crc32SlicedI386(const void* data, size_t bytes);
#endif

// Bytes the wide tables take.
inline constexpr uint32_t kCrc32WideTableBytes = 4 * 65536 * 4;
// Lays the wide tables out in `memory` (kCrc32WideTableBytes, 4-byte aligned)
// and has Crc32Wide use them from now on; null goes back to none.
void UseCrc32WideTables(void* memory);

}  // namespace framework
