// Little-endian integers inside file images (every dBASE and NDX integer is little-endian): the
// engine's names for those of platform/byte_order.h, kept until the engine's files take the
// tree's naming scheme.
//
// Layer: bytes and file I/O (dbengine/dbengine.h). Offers: little-endian integers in file images.
// May use: nothing of the engine.
#pragma once

#include "platform/byte_order.h"

inline uint16_t LeGet16(const uint8_t* p) { return pf::ReadLe16(p); }
inline uint32_t LeGet32(const uint8_t* p) { return pf::ReadLe32(p); }
inline void LePut16(uint8_t* p, uint16_t v) { pf::WriteLe16(p, v); }
inline void LePut32(uint8_t* p, uint32_t v) { pf::WriteLe32(p, v); }
